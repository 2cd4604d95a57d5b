#pragma once

#include <QObject>

namespace quorril {

// Whether the meditation holds or awaits the chat socket; the reminder
// fetcher holds its own socket back while it does.
class MeditationActivityState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isUsingWebSocket READ isUsingWebSocket NOTIFY isUsingWebSocketChanged)
public:
    using QObject::QObject;
    static MeditationActivityState &shared();

    bool isUsingWebSocket() const { return m_isUsingWebSocket; }
    // Notifies on every assignment, also of the value it already holds.
    void setUsingWebSocket(bool value);

Q_SIGNALS:
    void isUsingWebSocketChanged();

private:
    bool m_isUsingWebSocket = false;
};

} // namespace quorril
