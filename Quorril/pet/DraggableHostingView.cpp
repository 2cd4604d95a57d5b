/*
 * Hit-tests presses on the transparent pet panel in priority order. The order is reminder buttons,
 * then the reminder bubble, then the interaction card, then opaque pixels of the character. A
 * press that lands on the character becomes a drag of the panel or, if it never moves, a
 * primary-click notification carrying its click count. Every outcome leaves this object as
 * notifications; drags also invoke the two callbacks. The same geometry yields the panel's input
 * region: a cached, row-scanned region of the resting character plus the visible overlays, or the
 * whole panel while a drag or overlay is active. acceptanceChanged is emitted on every state
 * change that can move that region.
 */
#include "DraggableHostingView.h"

#include "PetAlphaMask.h"
#include "PetHitTestState.h"
#include "PetPanel.h"
#include "common/NotificationNames.h"
#include "foundation/NotificationCenter.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <cmath>
#include <numbers>

namespace quorril {

namespace {
// In pixels along each axis; a move of (2, 2) stays a click, while (4, 0) starts a drag.
constexpr qreal dragThreshold = 3;
// Seconds from 1970 to the reference date 2001-01-01 of the breathing phase.
constexpr qint64 referenceDateOffset = 978307200;

using namespace NotificationNames;

void post(const char *name, const QVariantMap &userInfo = {})
{
    NotificationCenter::defaultCenter().post(QLatin1String(name), {}, userInfo);
}

bool contains(const QRectF &frame, const QPointF &point)
{
    // A null frame means the control is absent and never matches.
    return !frame.isNull() && frame.contains(point);
}
} // namespace

DraggableHostingView::DraggableHostingView(PetPanel *panel, Clock &clock)
    : QObject(panel)
    , m_panel(panel)
    , m_clock(clock)
{
}

void DraggableHostingView::setHitTestState(PetHitTestState *state)
{
    // Drops the old state's connection so it cannot keep signalling after being replaced.
    if (m_hitTestState)
        disconnect(m_hitTestState, nullptr, this, nullptr);
    m_hitTestState = state;
    if (state)
        connect(state, &PetHitTestState::changed, this, &DraggableHostingView::acceptanceChanged);
    Q_EMIT acceptanceChanged();
}

QString DraggableHostingView::artworkName() const
{
    return m_artworkName ? m_artworkName() : QString();
}

bool DraggableHostingView::isPositionLocked() const
{
    return m_hitTestState && m_hitTestState->isPositionLocked();
}

double DraggableHostingView::characterScale() const
{
    return m_hitTestState ? m_hitTestState->characterScale() : 1.0;
}

QRectF DraggableHostingView::bounds() const
{
    return m_panel ? QRectF(QPointF(0, 0), m_panel->frame().size()) : QRectF();
}

QRectF DraggableHostingView::measuredInteractionCardRect() const
{
    if (m_hitTestState && !m_hitTestState->interactionCardFrame().isNull())
        return m_hitTestState->interactionCardFrame();
    const QRectF b = bounds();
    // Used until the card reports its frame: 294 x 165 centred at y 346. A 500-wide panel gives x
    // 103.
    return {b.center().x() - 147, 346, 294, 165};
}

QRectF DraggableHostingView::measuredQuickActionsRect() const
{
    if (m_hitTestState && !m_hitTestState->quickActionsFrame().isNull())
        return m_hitTestState->quickActionsFrame();
    const QRectF b = bounds();
    // The fallback is 240 x 58 centred, with its top 63 from the bottom (a 5-pixel gap). For a
    // height of 600, y is 537.
    return {b.center().x() - 120, b.bottom() - 63, 240, 58};
}

bool DraggableHostingView::handleReminderActionMouseDown(const QPointF &p)
{
    if (!m_hitTestState || !m_hitTestState->isReminderBubbleVisible())
        return false;
    if (contains(m_hitTestState->reminderCloseButtonFrame(), p)) {
        post(quorrilDismissReminderBubble);
        return true;
    }
    // Not consumed, so the press falls through to the pet view.
    if (contains(m_hitTestState->reminderCaptionToggleFrame(), p))
        return false; // the pet view's own toggle button acts
    if (contains(m_hitTestState->reminderImageButtonFrame(), p)) {
        post(quorrilOpenReminderImage);
        return true;
    }
    return false;
}

bool DraggableHostingView::handleReminderBubbleMouseDown(const QPointF &p)
{
    // The bubble's own controls act through the pet view.
    Q_UNUSED(p);
    return false;
}

bool DraggableHostingView::handleInteractionCardMouseDown(const QPointF &p)
{
    if (contains(m_hitTestState->interactionCardCloseButtonFrame(), p)) {
        post(quorrilDismissInteractionCard);
        return true;
    }
    const QString action = m_hitTestState->interactionCardActionAt(p);
    if (!action.isEmpty()) {
        post(quorrilPerformInteractionCardAction, {{QLatin1String(interactionCardActionIDKey), action}});
        return true;
    }
    // Inside the card but on no control, the press goes to the card's content. A press anywhere
    // outside the card dismisses it and is consumed.
    if (measuredInteractionCardRect().contains(p))
        return false; // the card's own content
    post(quorrilDismissInteractionCard);
    return true;
}

int DraggableHostingView::clickCount(const QPointF &globalPosition, quint64 timestamp)
{
    const QStyleHints *hints = QGuiApplication::styleHints();
    // A press continues a series only within the style-hint interval and Manhattan distance of the
    // last press. A timestamp earlier than the last press resets the count. For example, presses
    // at 1000 and 1200 ms at the same spot give 2 if the interval is at least 200.
    const bool continues = m_lastClickCount > 0 && timestamp >= m_lastPressTime
        && timestamp - m_lastPressTime <= quint64(hints->mouseDoubleClickInterval())
        && (globalPosition - m_lastPressPosition).manhattanLength() <= hints->mouseDoubleClickDistance();
    m_lastClickCount = continues ? m_lastClickCount + 1 : 1;
    m_lastPressTime = timestamp;
    m_lastPressPosition = globalPosition;
    return m_lastClickCount;
}

bool DraggableHostingView::mouseDown(const QPointF &position, const QPointF &globalPosition, quint64 timestamp)
{
    // Counted before any early return, so presses on overlays still affect the next click's count.
    const int count = clickCount(globalPosition, timestamp);
    if (m_hitTestState) {
        if (m_hitTestState->isReminderBubbleVisible()) {
            // Close, caption toggle and picture win over the bubble, the card and the character.
            if (contains(m_hitTestState->reminderCloseButtonFrame(), position)
                || contains(m_hitTestState->reminderCaptionToggleFrame(), position)
                || contains(m_hitTestState->reminderImageButtonFrame(), position))
                return handleReminderActionMouseDown(position);
            if (contains(m_hitTestState->reminderBubbleFrame(), position))
                return handleReminderBubbleMouseDown(position);
        }
        if (m_hitTestState->isInteractionCardVisible())
            return handleInteractionCardMouseDown(position);
    }
    if (!m_panel)
        return false;
    if (!isOpaqueCharacterPixel(position))
        return false;

    // The press start and the panel origin are both kept in global coordinates, so the drag moves
    // the panel by the pointer's global delta.
    m_pressStart = globalPosition;
    m_windowOriginAtPress = m_panel->frame().topLeft();
    m_movedInPress = false;
    m_dragStartReported = false;
    m_pressClickCount = count;
    m_isDraggingCharacter = true;
    Q_EMIT acceptanceChanged();
    return true;
}

bool DraggableHostingView::mouseDragged(const QPointF &globalPosition)
{
    if (!m_isDraggingCharacter)
        return false;
    // A locked position still consumes the drag but never moves the panel.
    if (isPositionLocked() || !m_panel)
        return true;
    const QPointF delta = globalPosition - m_pressStart;
    if (std::abs(delta.x()) > dragThreshold || std::abs(delta.y()) > dragThreshold) {
        if (!m_dragStartReported) {
            m_dragStartReported = true;
            if (onCharacterDragStarted)
                onCharacterDragStarted();
        }
    } else if (!m_movedInPress) {
        return true;
    }
    m_panel->setPetOrigin(m_windowOriginAtPress + delta);
    m_movedInPress = true;
    return true;
}

bool DraggableHostingView::mouseUp(const QPointF &globalPosition)
{
    Q_UNUSED(globalPosition);
    if (!m_isDraggingCharacter)
        return false;
    m_isDraggingCharacter = false;
    if (m_movedInPress) {
        if (onCharacterDragEnded)
            onCharacterDragEnded();
    } else {
        // Reports the click count taken at press time, not at release.
        post(quorrilPrimaryClick, {{QLatin1String(clickCountKey), m_pressClickCount}});
    }
    Q_EMIT acceptanceChanged();
    return true;
}

bool DraggableHostingView::isOpaqueCharacterPixel(const QPointF &position)
{
    const qreal seconds = m_clock.now().toMSecsSinceEpoch() / 1000.0 - referenceDateOffset;
    // The breathing phase repeats every 6.4 s; at 1.6 s past a cycle start, phi is 1. Hit tests
    // use the live size, unlike the cached region.
    const qreal phi = std::sin(2 * std::numbers::pi * seconds / 6.4);
    const QRectF rect = petCharacterRect(bounds().size(), characterScale(), phi);
    if (!rect.contains(position))
        return false;
    // u and v are the press position normalized to 0–1 within the character rect, which is how the
    // alpha mask is sampled.
    const qreal u = (position.x() - rect.x()) / rect.width();
    const qreal v = (position.y() - rect.y()) / rect.height();
    return PetAlphaMask::shared().isOpaque(artworkName(), u, v);
}

bool DraggableHostingView::shouldReceiveMouse(const QPointF &globalPosition)
{
    if (!m_panel)
        return false;
    // During a drag the panel keeps the pointer even outside its bounds.
    if (m_isDraggingCharacter)
        return true;
    // Converts the desktop point into panel coordinates through the panel's top-left.
    const QPointF p = globalPosition - m_panel->frame().topLeft();
    if (!bounds().contains(p))
        return false;
    if (m_hitTestState) {
        if (m_hitTestState->areQuickActionsVisible() && measuredQuickActionsRect().contains(p))
            return true;
        // An open card or bubble takes the whole panel, so an outside press can dismiss the card.
        if (m_hitTestState->isInteractionCardVisible() || m_hitTestState->isReminderBubbleVisible())
            return true;
    }
    return isOpaqueCharacterPixel(p);
}

QRegion DraggableHostingView::acceptanceRegion()
{
    const QRectF b = bounds();
    if (b.isEmpty())
        return {};
    if (m_isDraggingCharacter
        || (m_hitTestState
            && (m_hitTestState->isInteractionCardVisible() || m_hitTestState->isReminderBubbleVisible())))
        return QRegion(b.toAlignedRect());

    QRegion region = characterRegion(b);
    if (m_hitTestState && m_hitTestState->areQuickActionsVisible())
        region += measuredQuickActionsRect().toAlignedRect();
    return region;
}

QRegion DraggableHostingView::characterRegion(const QRectF &b)
{
    const QImage alpha = PetAlphaMask::shared().bitmap(artworkName());
    const double scale = characterScale();
    // Reused only when the bitmap, the scale and the panel size are all unchanged.
    if (m_characterRegion && !alpha.isNull() && m_characterRegion->bitmapKey == alpha.cacheKey()
        && m_characterRegion->scale == scale && m_characterRegion->bounds == b.size())
        return m_characterRegion->region;

    // The character at rest (the breathing changes its size by at most 1.5 %).
    const QRectF rect = petCharacterRect(b.size(), scale, 0);
    const QRect pixels = rect.toAlignedRect().intersected(b.toAlignedRect());
    QList<QRect> spans;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const qreal v = (y + 0.5 - rect.y()) / rect.height();
        int runStart = -1;
        // Runs one column past the right edge so a run that reaches the edge is still closed.
        // Opaque columns 10–14 become QRect(10, y, 5, 1).
        for (int x = pixels.left(); x <= pixels.right() + 1; ++x) {
            const bool opaque = x <= pixels.right() && rect.contains(QPointF(x + 0.5, y + 0.5))
                && PetAlphaMask::isOpaque(alpha, (x + 0.5 - rect.x()) / rect.width(), v);
            if (opaque && runStart < 0)
                runStart = x;
            if (!opaque && runStart >= 0) {
                spans.append(QRect(runStart, y, x - runStart, 1));
                runStart = -1;
            }
        }
    }
    QRegion region;
    region.setRects(spans.constData(), int(spans.size()));
    // Artwork that is not there yet may still arrive: only a real mask is kept.
    if (!alpha.isNull())
        m_characterRegion = CharacterRegion{alpha.cacheKey(), scale, b.size(), region};
    return region;
}

} // namespace quorril
