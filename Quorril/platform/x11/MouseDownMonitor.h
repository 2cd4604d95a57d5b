#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QPointer>

class QWindow;
class QTimer;

namespace quorril {

// Reports left and right mouse-downs: those delivered to one of this
// program's windows (localMouseDown, with the window) and those that go to
// other applications (globalMouseDown). The latter come from XInput2 raw
// button events on the root window; a raw press whose X timestamp matches no
// press delivered to us within a short grace period went elsewhere.
class MouseDownMonitor final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit MouseDownMonitor(QObject *parent = nullptr);
    ~MouseDownMonitor() override;

    bool isObservingOtherApplications() const { return m_xinputOpcode != 0; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void localMouseDown(QWindow *window);
    void globalMouseDown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectRawEvents();
    void settle();

    uint8_t m_xinputOpcode = 0;
    QList<quint32> m_pendingRaw;
    QList<quint32> m_localTimes;
    QTimer *m_settle = nullptr;
};

} // namespace quorril
