#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace quorril {

// Tells an endless animation when it may run: `FramePacing.running` is true
// while its item is shown, its window is shown and not minimised, and no item
// above it holds its animations (`FramePacing.hold: true`, as a view does for
// what the meditation lock covers). Anything that moves on its own binds its
// `running` to it, so that nothing draws where nobody can see it.
class FramePacing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FramePacing is an attached property")
    // Named in full: Qt 6.4's type registrar does not look inside the namespace.
    QML_ATTACHED(quorril::FramePacing)
    Q_PROPERTY(bool hold READ hold WRITE setHold NOTIFY holdChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
public:
    explicit FramePacing(QObject *attachee);

    static FramePacing *qmlAttachedProperties(QObject *object);
    // The attached object of `item`, made when first asked for.
    static FramePacing *of(QQuickItem *item);

    bool hold() const { return m_hold; }
    void setHold(bool hold);
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void holdChanged();
    void runningChanged();
    // This item or one above it holds.
    void heldChanged();

private:
    bool isHeld() const { return m_held; }
    void followParent();
    void followWindow();
    void update();

    QQuickItem *m_item = nullptr;
    QPointer<FramePacing> m_parent;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_parentConnection;
    QMetaObject::Connection m_windowConnection;
    bool m_hold = false;
    bool m_held = false;
    bool m_running = false;
};

} // namespace quorril
