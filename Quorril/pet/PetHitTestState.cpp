/*
 * Each setter stores an overlay's flag or frame and emits changed() only when the stored value
 * differs, so the window side recomputes the input region only on real changes. The screen area
 * has its own signal instead. Hiding the interaction card and clearing the reminder frames each
 * reset several fields and then emit one changed() for the whole batch. interactionCardActionAt
 * maps a point to the identifier of the card action whose frame holds it.
 */
#include "PetHitTestState.h"

namespace quorril {

template <typename T>
void PetHitTestState::assign(T &field, const T &value)
{
    // Equal values return early, so reporting the same frame on every layout pass costs no signal.
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
}

void PetHitTestState::setAreQuickActionsVisible(bool visible) { assign(m_areQuickActionsVisible, visible); }
void PetHitTestState::setQuickActionsFrame(const QRectF &frame) { assign(m_quickActionsFrame, frame); }

void PetHitTestState::setInteractionCardVisible(bool visible)
{
    if (!visible) {
        const QSignalBlocker blocker(this);
        // These fields are written directly, bypassing assign(), so the single changed() below
        // covers the cleared frames and the flag together.
        m_interactionCardFrame = QRectF();
        m_interactionCardCloseButtonFrame = QRectF();
        m_interactionCardActionFrames.clear();
    }
    // Always notify: the frames may have changed even when the flag did not.
    m_isInteractionCardVisible = visible;
    Q_EMIT changed();
}

void PetHitTestState::setInteractionCardFrame(const QRectF &frame) { assign(m_interactionCardFrame, frame); }
void PetHitTestState::setInteractionCardCloseButtonFrame(const QRectF &frame)
{
    assign(m_interactionCardCloseButtonFrame, frame);
}
void PetHitTestState::setInteractionCardActionFrames(const QVariantMap &frames)
{
    assign(m_interactionCardActionFrames, frames);
}
void PetHitTestState::setReminderBubbleVisible(bool visible) { assign(m_isReminderBubbleVisible, visible); }
void PetHitTestState::setReminderBubbleFrame(const QRectF &frame) { assign(m_reminderBubbleFrame, frame); }
void PetHitTestState::setReminderCloseButtonFrame(const QRectF &frame) { assign(m_reminderCloseButtonFrame, frame); }
void PetHitTestState::setReminderCaptionToggleFrame(const QRectF &frame)
{
    assign(m_reminderCaptionToggleFrame, frame);
}
void PetHitTestState::setReminderImageButtonFrame(const QRectF &frame) { assign(m_reminderImageButtonFrame, frame); }

void PetHitTestState::clearReminderFrames()
{
    // Only the frames are reset: the bubble's visibility flag and caption state keep their values,
    // and changed() is emitted even when all four were already null.
    m_reminderBubbleFrame = QRectF();
    m_reminderCloseButtonFrame = QRectF();
    m_reminderCaptionToggleFrame = QRectF();
    m_reminderImageButtonFrame = QRectF();
    Q_EMIT changed();
}

void PetHitTestState::setReminderCaptionExpanded(bool expanded) { assign(m_isReminderCaptionExpanded, expanded); }
void PetHitTestState::setPositionLocked(bool locked) { assign(m_isPositionLocked, locked); }
void PetHitTestState::setCharacterScale(double scale) { assign(m_characterScale, scale); }

void PetHitTestState::setScreenArea(const QRectF &area)
{
    if (area == m_screenArea)
        return;
    m_screenArea = area;
    // Only screenAreaChanged() fires here, not changed(), so listeners to the input region are not
    // woken by a move.
    Q_EMIT screenAreaChanged();
}

QString PetHitTestState::interactionCardActionAt(const QPointF &point) const
{
    // QVariantMap iterates in key order, so when frames overlap, the action with the smallest
    // identifier wins.
    for (auto it = m_interactionCardActionFrames.cbegin(); it != m_interactionCardActionFrames.cend(); ++it) {
        const QRectF frame = it.value().toRectF();
        // A value that is not a rectangle converts to a null QRectF and is skipped.
        if (!frame.isNull() && frame.contains(point))
            return it.key();
    }
    return {};
}

} // namespace quorril
