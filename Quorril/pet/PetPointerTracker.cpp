/*
 * Watches a window's events through an event filter to learn where the pointer hovers over this
 * item when no button is held. It reports hover positions and the end of a hover to PetActions.
 * The window followed is whatever scene the item joins, through itemChange, and each switch clears
 * the hover state.
 */
#include "PetPointerTracker.h"

#include "PetActions.h"

#include <QMouseEvent>
#include <QQuickWindow>

namespace quorril {

PetPointerTracker::PetPointerTracker(QQuickItem *parent)
    : QQuickItem(parent)
{
}

PetPointerTracker::~PetPointerTracker()
{
    // m_window is a QPointer, so a window already destroyed is skipped.
    if (m_window)
        m_window->removeEventFilter(this);
}

void PetPointerTracker::setActions(PetActions *actions)
{
    if (m_actions == actions)
        return;
    m_actions = actions;
    Q_EMIT actionsChanged();
}

void PetPointerTracker::itemChange(ItemChange change, const ItemChangeData &data)
{
    // Moving into another window, or out of any window, moves the filter with the item.
    if (change == ItemSceneChange)
        watch(data.window);
    QQuickItem::itemChange(change, data);
}

void PetPointerTracker::watch(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    // Changing windows ends any hover, so the actions hear handleHoverEnded.
    setHovered(false);
}

void PetPointerTracker::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    Q_EMIT hoveredChanged();
    // Only the change to not hovered notifies the actions; entering is reported through
    // handleHover.
    if (!hovered && m_actions)
        m_actions->handleHoverEnded();
}

bool PetPointerTracker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *move = static_cast<QMouseEvent *>(event);
        // Moves with a button held, such as drags, leave the hover state as it is.
        if (move->buttons() != Qt::NoButton || !isVisible())
            break;
        // The position is mapped to item coordinates, so contains() and handleHover both work in
        // the item's own space.
        const QPointF p = mapFromScene(move->scenePosition());
        if (!contains(p)) {
            setHovered(false);
            break;
        }
        setHovered(true);
        if (m_actions)
            m_actions->handleHover(p.x(), p.y());
        break;
    }
    case QEvent::Leave:
        setHovered(false);
        break;
    default:
        break;
    }
    // The filter never consumes an event, so the window handles each one as usual.
    return false;
}

} // namespace quorril
