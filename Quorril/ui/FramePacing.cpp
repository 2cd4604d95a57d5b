/*
 * Attached to a Quick item, it follows the item's visibility, its window's visibility and the
 * parent item's attached FramePacing. Any of these calls `update()`, which recomputes `held` (its
 * own hold or any ancestor's) and then `running`. Each object listens to its parent's
 * `heldChanged`, so a hold high up reaches every item below it down the chain.
 */
#include "FramePacing.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqml.h>

namespace quorril {

FramePacing::FramePacing(QObject *attachee)
    : QObject(attachee)
    , m_item(qobject_cast<QQuickItem *>(attachee))
{
    // Attached to something that is not an item: always running, and `update()` never changes
    // that.
    if (!m_item) {
        m_running = true;
        return;
    }
    connect(m_item, &QQuickItem::visibleChanged, this, &FramePacing::update);
    // Reparenting moves the item under another chain of holds, so the link to the old parent's
    // object is swapped first.
    connect(m_item, &QQuickItem::parentChanged, this, [this] {
        followParent();
        update();
    });
    connect(m_item, &QQuickItem::windowChanged, this, [this] {
        followWindow();
        update();
    });
    followParent();
    followWindow();
    update();
}

FramePacing *FramePacing::qmlAttachedProperties(QObject *object) { return new FramePacing(object); }

FramePacing *FramePacing::of(QQuickItem *item)
{
    return qobject_cast<FramePacing *>(qmlAttachedPropertiesObject<FramePacing>(item, true));
}

void FramePacing::setHold(bool hold)
{
    if (hold == m_hold)
        return;
    m_hold = hold;
    Q_EMIT holdChanged();
    update();
}

void FramePacing::followParent()
{
    disconnect(m_parentConnection);
    QQuickItem *parent = m_item->parentItem();
    // `of()` creates the parent's attached object when it has none, so the chain reaches the root
    // item.
    m_parent = parent ? of(parent) : nullptr;
    if (m_parent)
        m_parentConnection = connect(m_parent, &FramePacing::heldChanged, this, &FramePacing::update);
}

void FramePacing::followWindow()
{
    disconnect(m_windowConnection);
    m_window = m_item->window();
    if (m_window)
        m_windowConnection = connect(m_window, &QWindow::visibilityChanged, this, &FramePacing::update);
}

void FramePacing::update()
{
    if (!m_item)
        return;
    // Example: a view with `hold: true` makes every descendant held, even those whose own `hold`
    // is false.
    const bool held = m_hold || (m_parent && m_parent->isHeld());
    if (held != m_held) {
        m_held = held;
        Q_EMIT heldChanged();
    }
    // An item in no window counts as hidden and does not run.
    const QWindow::Visibility visibility = m_window ? m_window->visibility() : QWindow::Hidden;
    const bool running = !held && m_item->isVisible() && visibility != QWindow::Hidden
        && visibility != QWindow::Minimized;
    if (running != m_running) {
        m_running = running;
        Q_EMIT runningChanged();
    }
}

} // namespace quorril
