// Edge docking: a pet dropped near the left or right edge of a screen slides
// out of sight and leaves a narrow door at the edge; the pointer on the door
// brings it back, and it slides out again once the pointer has left it.
#include "DraggableHostingView.h"
#include "PanelMoveAnimation.h"
#include "PetHitTestState.h"
#include "PetPanel.h"
#include "PetWindowController.h"
#include "PetWindowGeometry.h"
#include "foundation/Clock.h"
#include "platform/x11/PointerSource.h"
#include "platform/x11/ScreenList.h"

#include <QQuickItem>

namespace quorril {

namespace G = PetWindowGeometry;

// Leaves no docked field set, which is what the guards of revealDockedPet, hideDockedPet,
// refreshDockLayout and updateDockedMouseRouting test, so any of them called afterwards does
// nothing. The routing timer stops because it serves only a docked pet.
void PetWindowController::clearDocking()
{
    ++m_panelAnimationGeneration;
    m_moveAnimation->stop();
    m_isPerformingDockMovement = false;
    m_dockedEdge.reset();
    m_dockedScreen.reset();
    m_dockedVisibleFrame.reset();
    m_dockedCharacterScale.reset();
    m_isDockedPetRevealed = false;
    m_suppressRevealUntilIndicatorExit = false;
    m_dockHideDeadline.reset();
    m_mouseRoutingTimer->stop();
    // The indicator panel may never have been made, so the field can still be null here.
    if (m_edgeIndicatorPanel)
        m_edgeIndicatorPanel->hide();
    // Undocked, the input region alone decides where the panel takes the pointer.
    m_panel->setIgnoresMouseEvents(false);
}

bool PetWindowController::canDock(PetScreenEdge edge, const ScreenInfo &screen, const QRectF &windowFrame) const
{
    return G::canDock(edge, screen, m_env.screens->screens(), windowFrame, scale());
}

// Already docked, the pet keeps its edge and only its place is saved. Otherwise the screen holding
// most of the panel proposes an edge, which is refused when another screen continues beyond it.
// Each path saves once; dock does so because persist is true.
void PetWindowController::dockIfNearScreenEdge()
{
    if (m_dockedEdge) {
        savePosition();
        return;
    }
    const QRectF frame = m_panel->frame();
    if (const auto screen = screenContainingMostOf(frame)) {
        const auto edge = G::edgeDockCandidate(frame, screen->visibleFrame, scale());
        if (edge && canDock(*edge, *screen, frame)) {
            // Reveal is suppressed because the pointer that dropped the pet may already lie on the
            // door.
            dock(*edge, *screen, true, true, true);
            return;
        }
    }
    savePosition();
}

// Passes edge and scale to the indicator's QML root once it has loaded, then places the door.
// m_dockedVisibleFrame must already be set, as dock and refreshDockLayout ensure.
void PetWindowController::layoutIndicator(PetScreenEdge edge, const ScreenInfo &screen, double s)
{
    PetPanel &indicator = edgeIndicator();
    if (QQuickItem *root = indicator.rootObject()) {
        root->setProperty("edge", toString(edge));
        root->setProperty("characterScale", s);
    }
    indicator.setFrame(G::indicatorFrame(edge, screen.visibleFrame, *m_dockedVisibleFrame, s));
}

void PetWindowController::dock(PetScreenEdge edge, const ScreenInfo &screen, bool animated, bool persist,
                               bool suppressImmediateReveal)
{
    const double s = scale();
    // Kept within the screen's vertical range: after a screen change the
    // panel's height may lie beyond the screen it now docks on.
    const QRectF frame = G::constrainedFrame(m_panel->frame(), screen, s);
    // Only x differs from the constrained frame: revealedX puts the footprint edgeInset inside the
    // visible edge.
    const QRectF revealed(G::revealedX(edge, screen.visibleFrame, frame.width(), s), frame.y(), frame.width(),
                          frame.height());
    m_dockedEdge = edge;
    m_dockedScreen = screen;
    m_dockedVisibleFrame = revealed;
    m_dockedCharacterScale = s;
    m_isDockedPetRevealed = false;
    m_suppressRevealUntilIndicatorExit = suppressImmediateReveal;
    m_dockHideDeadline.reset();

    // Comes after the state above, since layoutIndicator reads m_dockedVisibleFrame.
    layoutIndicator(edge, screen, s);
    if (persist)
        savePosition();
    if (m_isPresentationEnabled) {
        m_panel->raise();
        edgeIndicator().show();
        edgeIndicator().raise();
    }
    m_panel->setIgnoresMouseEvents(true);
    // The pet always starts hidden, with the panel past the screen's full frame.
    movePanel(G::hiddenOrigin(edge, screen.frame, revealed), animated);
    // The pointer is watched only while docked: the door and the pet's
    // surroundings are outside the panel's input region.
    m_mouseRoutingTimer->start(std::chrono::milliseconds(routingIntervalMs));
}

// Runs every routingIntervalMs while docked. A scale change relays out and ends the tick, so the
// door test below always uses a door laid out at the current scale.
void PetWindowController::updateDockedMouseRouting()
{
    if (!m_dockedEdge || !m_dockedScreen) {
        m_mouseRoutingTimer->stop();
        return;
    }
    if (!m_isPresentationEnabled) {
        m_panel->setIgnoresMouseEvents(true);
        return;
    }
    if (!m_dockedCharacterScale || *m_dockedCharacterScale != scale()) {
        refreshDockLayout();
        return;
    }
    const QPointF pointer = m_env.pointer->position();
    const bool onDoor = G::containsPoint(edgeIndicator().frame(), pointer);
    const QDateTime now = m_env.clock->now();
    // Revealed, the pet stays while the pointer is on the door, where the hosting view wants it,
    // or while dragging. Otherwise the first tick away sets a deadline dockHideDelayMs ahead.
    // Leaving at 0 ms and returning at 300 ms clears it; staying away hides the pet at the first
    // tick from 520 ms.
    if (m_isDockedPetRevealed) {
        const bool receive = m_hostingView->shouldReceiveMouse(pointer);
        m_panel->setIgnoresMouseEvents(false);
        if (onDoor || receive || m_hostingView->isDraggingCharacter())
            m_dockHideDeadline.reset();
        else if (m_dockHideDeadline && now >= *m_dockHideDeadline)
            hideDockedPet();
        else if (!m_dockHideDeadline)
            m_dockHideDeadline = now.addMSecs(dockHideDelayMs);
        return;
    }
    m_panel->setIgnoresMouseEvents(true);
    m_dockHideDeadline.reset();
    // Suppression ends on the first tick with the pointer off the door and never reveals in that
    // tick, so the pointer must come back onto the door.
    if (m_suppressRevealUntilIndicatorExit) {
        if (!onDoor)
            m_suppressRevealUntilIndicatorExit = false;
    } else if (onDoor) {
        revealDockedPet();
    }
}

void PetWindowController::revealDockedPet()
{
    if (!m_dockedVisibleFrame || !m_dockedEdge || !m_dockedScreen)
        return;
    QRectF revealed = *m_dockedVisibleFrame;
    // Recomputed because revealedX depends on the current scale; y and width stay as stored.
    revealed.moveLeft(G::revealedX(*m_dockedEdge, m_dockedScreen->visibleFrame, revealed.width(), scale()));
    m_dockedVisibleFrame = revealed;
    m_isDockedPetRevealed = true;
    m_dockHideDeadline.reset();
    m_panel->raise();
    movePanel(revealed.topLeft(), true);
}

void PetWindowController::hideDockedPet()
{
    if (!m_dockedVisibleFrame || !m_dockedEdge || !m_dockedScreen)
        return;
    m_isDockedPetRevealed = false;
    m_dockHideDeadline.reset();
    // Set before the slide so the panel takes no pointer on its way out.
    m_panel->setIgnoresMouseEvents(true);
    movePanel(G::hiddenOrigin(*m_dockedEdge, m_dockedScreen->frame, *m_dockedVisibleFrame), true);
}

// Recording the new scale makes the next routing tick compare equal. The panel then jumps,
// unanimated, to wherever its reveal state puts it.
void PetWindowController::refreshDockLayout()
{
    if (!m_dockedVisibleFrame || !m_dockedEdge || !m_dockedScreen)
        return;
    const double s = scale();
    QRectF revealed = *m_dockedVisibleFrame;
    revealed.moveLeft(G::revealedX(*m_dockedEdge, m_dockedScreen->visibleFrame, revealed.width(), s));
    m_dockedVisibleFrame = revealed;
    m_dockedCharacterScale = s;
    layoutIndicator(*m_dockedEdge, *m_dockedScreen, s);
    savePosition();
    const QPointF target = m_isDockedPetRevealed
        ? revealed.topLeft()
        : G::hiddenOrigin(*m_dockedEdge, m_dockedScreen->frame, revealed);
    movePanel(target, false);
}

// The screen whose full frame overlaps the old docked screen's frame most takes over the dock when
// nothing continues past the edge there. The redock is unanimated, saved and unsuppressed, so a
// pointer already on the door reveals the pet at once.
void PetWindowController::handleScreenParametersChanged()
{
    if (!m_dockedEdge || !m_dockedScreen)
        return;
    const PetScreenEdge edge = *m_dockedEdge;
    const auto best = G::screenOverlappingFrameMost(m_env.screens->screens(), m_dockedScreen->frame);
    if (best && m_dockedVisibleFrame && canDock(edge, *best, *m_dockedVisibleFrame)) {
        dock(edge, *best, false, true, false);
        return;
    }
    // Read before clearDocking resets m_dockedVisibleFrame, so the pet undocks at its last
    // revealed place, or at the default place when there is none.
    const QPointF origin = m_dockedVisibleFrame
        ? m_dockedVisibleFrame->topLeft()
        : G::defaultOrigin(m_env.screens->mainScreen(), m_env.screens->screens(), G::panelSize, G::defaultPadding);
    clearDocking();
    // Raised only across setPetOrigin, so isPerformingDockMovement() is true just while this move
    // runs.
    m_isPerformingDockMovement = true;
    m_panel->setPetOrigin(origin);
    m_isPerformingDockMovement = false;
    savePosition();
}

} // namespace quorril
