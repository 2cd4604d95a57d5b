#pragma once

#include "platform/audio/AudioStreamError.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quorril {

// Downloads headerless PCM and hands each event to its owner: the accepted
// response's length, each piece of the body, and the end (with an error
// unless it succeeded). A cancelled download reports nothing.
class PCMStreamDownloader final : public QObject {
    Q_OBJECT
public:
    PCMStreamDownloader(const QUrl &sourceURL, std::function<void(qint64)> onResponse,
                        std::function<void(const QByteArray &)> onData,
                        std::function<void(std::optional<AudioStreamError>)> onCompletion, QObject *parent = nullptr);
    ~PCMStreamDownloader() override;

    void start();
    void cancel();

private:
    void checkResponse();
    void receiveData();
    void complete();
    void end(std::optional<AudioStreamError> error);

    QUrl m_sourceURL;
    std::function<void(qint64)> m_onResponse;
    std::function<void(const QByteArray &)> m_onData;
    std::function<void(std::optional<AudioStreamError>)> m_onCompletion;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    bool m_responseIsValid = false;
};

} // namespace quorril
