#pragma once

#include "TextChatSocketEvent.h"
#include "foundation/CancellationToken.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace quorril {

// Receives each event of a request on the main thread; the request waits for
// it to return before it reads the next frame.
using TextChatEventHandler = std::function<void(const TextChatSocketEvent &event)>;

// The chat requests of one feature (conversation, meditation, reminders each
// hold their own). A request returns after `drained` was delivered; otherwise
// it throws TextChatSocketException, or TextChatCancelled once `token` fired.
class TextChatServing {
public:
    virtual ~TextChatServing() = default;

    virtual QCoro::Task<void> sendText(QString text, QString deviceIMEI, TextChatEventHandler onEvent,
                                       CancellationToken token = {}) = 0;
    virtual QCoro::Task<void> sendVoice(QByteArray recording, QString deviceIMEI, TextChatEventHandler onEvent,
                                        CancellationToken token = {}) = 0;

    // Asks the service to stop the reply in progress; failures are ignored and
    // nothing is sent once the reply has finished.
    virtual QCoro::Task<void> abortActiveRequest() = 0;
    // Closes every socket of this client (1001); streaming requests fail,
    // draining ones end with `drained`.
    virtual void cancelActiveRequest() = 0;
    // Closes only the socket whose reply has not finished yet (1001).
    virtual void cancelCurrentRequest() = 0;
};

// Gives the device identity for a chat request (the account manager).
class TextChatIdentityProviding {
public:
    virtual ~TextChatIdentityProviding() = default;
    virtual QCoro::Task<std::optional<QString>> currentDeviceIMEI() = 0;
};

} // namespace quorril
