#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// The conversation's busy flags for features that do not hold the store:
// the pet, the fortune forms and the reminder fetcher (which waits while the
// conversation uses the chat socket). Only the conversation store writes it.
class ConversationActivityState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Shared by the conversation store.")
    Q_PROPERTY(bool isReplying READ isReplying NOTIFY isReplyingChanged)
    Q_PROPERTY(bool isUsingWebSocket READ isUsingWebSocket NOTIFY isUsingWebSocketChanged)
public:
    static ConversationActivityState &shared();

    bool isReplying() const { return m_isReplying; }
    bool isUsingWebSocket() const { return m_isUsingWebSocket; }

    void setReplying(bool replying);
    void setUsingWebSocket(bool using_);

Q_SIGNALS:
    void isReplyingChanged();
    void isUsingWebSocketChanged();

private:
    using QObject::QObject;
    bool m_isReplying = false;
    bool m_isUsingWebSocket = false;
};

} // namespace quorril
