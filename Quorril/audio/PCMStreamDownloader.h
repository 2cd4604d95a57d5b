#pragma once

#include "platform/audio/AudioStreamError.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

namespace quorril {

class AudioTransfer;

// Downloads headerless PCM and hands each event to its owner: the accepted
// response's length, each piece of the body, and the end (with an error
// unless it succeeded). A cancelled download reports nothing. While held, no
// more of the body is handed over and the server waits.
class PCMStreamDownloader final : public QObject {
    Q_OBJECT
public:
    PCMStreamDownloader(const QUrl &sourceURL, std::function<void(qint64)> onResponse,
                        std::function<void(const QByteArray &)> onData,
                        std::function<void(std::optional<AudioStreamError>)> onCompletion, QObject *parent = nullptr);
    ~PCMStreamDownloader() override;

    void start();
    void cancel();
    void setHeld(bool held);
    bool isHeld() const { return m_held; }

private:
    void deliver();

    QUrl m_sourceURL;
    std::function<void(qint64)> m_onResponse;
    std::function<void(const QByteArray &)> m_onData;
    std::function<void(std::optional<AudioStreamError>)> m_onCompletion;
    QPointer<AudioTransfer> m_transfer;
    bool m_held = false;
};

} // namespace quorril
