#pragma once

#include <QObject>

namespace quorril {

// Shared by the sign-in window and its view: each showing of the window raises
// the counter, on which the view returns to its e-mail step and focuses the field.
class LoginFocusCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(int emailRequestID READ emailRequestID NOTIFY emailRequestIDChanged)
public:
    using QObject::QObject;

    int emailRequestID() const { return m_emailRequestID; }
    void requestEmailFocus()
    {
        ++m_emailRequestID;
        Q_EMIT emailRequestIDChanged();
    }

Q_SIGNALS:
    void emailRequestIDChanged();

private:
    int m_emailRequestID = 0;
};

} // namespace quorril
