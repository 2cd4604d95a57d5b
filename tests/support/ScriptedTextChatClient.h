#pragma once

#include "conversation/TextChatServing.h"

#include <QList>
#include <QObject>

#include <optional>

namespace hushwend::test {

// A chat client whose requests the test drives by hand: it records each
// request, hands the test's events to the request's handler, and ends the
// request when told, normally or with an error.
class ScriptedTextChatClient : public QObject, public quorril::TextChatServing {
    Q_OBJECT
public:
    enum class Outcome { open, drained, failed, cancelled };
    struct Request {
        QString text;
        QByteArray recording;
        QString deviceIMEI;
        quorril::TextChatEventHandler onEvent;
        Outcome outcome = Outcome::open;
        quorril::TextChatSocketError error = quorril::TextChatSocketError::connectionFailed;
    };

    QCoro::Task<void> sendText(QString text, QString deviceIMEI, quorril::TextChatEventHandler onEvent,
                               quorril::CancellationToken token = {}) override;
    QCoro::Task<void> sendVoice(QByteArray recording, QString deviceIMEI, quorril::TextChatEventHandler onEvent,
                                quorril::CancellationToken token = {}) override;
    QCoro::Task<void> abortActiveRequest() override;
    void cancelActiveRequest() override { ++cancelActiveCount; }
    void cancelCurrentRequest() override { ++cancelCurrentCount; }

    // Delivers events to the latest request (or `request`).
    void deliver(const QList<quorril::TextChatSocketEvent> &events, int request = -1);
    // Ends a request: a drained event, then a normal return.
    void drain(int request = -1);
    void fail(quorril::TextChatSocketError error, int request = -1);
    void cancel(int request = -1);

    QList<Request> requests;
    int abortCount = 0;
    int cancelActiveCount = 0;
    int cancelCurrentCount = 0;

Q_SIGNALS:
    void requestEnded(int request);

private:
    QCoro::Task<void> run(int index, quorril::CancellationToken token);
    int resolve(int request) const { return request < 0 ? int(requests.size()) - 1 : request; }
};

} // namespace hushwend::test
