/*
 * Drives the pet's floating panel and the edge indicator next to it. The constructor creates the
 * hit-test state, panel, hosting view, position store, move animation and routing timer, then
 * configures, loads views, wires drags, restores the position and only then starts listening for
 * moves. m_isPerformingDockMovement marks programmatic moves so the move handler does not save
 * them; drags save when they end. The edge indicator is created on first use and deleted with the
 * panel in the destructor. A device IMEI change swaps the appearance and position sets and
 * restores the position.
 */
#include "PetWindowController.h"

#include "DraggableHostingView.h"
#include "PanelMoveAnimation.h"
#include "PetAlphaMask.h"
#include "PetAssets.h"
#include "PetAppearancePreferences.h"
#include "PetHitTestState.h"
#include "PetLog.h"
#include "PetPanel.h"
#include "PetPlaceholderArtwork.h"
#include "PetPositionStore.h"
#include "PetWindowGeometry.h"
#include "common/NotificationNames.h"
#include "characters/PetCharacter.h"
#include "characters/PetCharacterPlugin.h"
#include "characters/PetCharacterSkin.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "platform/x11/MouseDownMonitor.h"
#include "platform/x11/PointerSource.h"
#include "platform/x11/ScreenAdapter.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>

namespace quorril {

namespace {
const QUrl placeholderPetView(QStringLiteral("qrc:/Quorril/Pet/PetWindowPlaceholder.qml"));
const QUrl placeholderIndicatorView(QStringLiteral("qrc:/Quorril/Pet/PetEdgeIndicatorPlaceholder.qml"));
const QUrl petView(QStringLiteral("qrc:/Quorril/Pet/PetView.qml"));
const QUrl indicatorView(QStringLiteral("qrc:/Quorril/Pet/PetEdgeDockIndicatorView.qml"));

// Checks the resource file behind a qrc URL: the path "/Quorril/Pet/PetView.qml" is looked up as
// ":/Quorril/Pet/PetView.qml", and the fallback is used when that file is not in the resources.
QUrl existingOr(const QUrl &wanted, const QUrl &fallback)
{
    return QFile::exists(QLatin1Char(':') + wanted.path()) ? wanted : fallback;
}

// The screen adapter and the engine are handed to the controller once it exists.
PetWindowController::Environment systemEnvironment()
{
    // Screens and engine are created here without a parent; the delegating constructor parents
    // them to the controller.
    PetWindowController::Environment env;
    env.screens = new ScreenAdapter;
    env.pointer = &PointerSource::system();
    env.clock = &Clock::system();
    env.defaults = &Preferences::standard();
    env.appearance = &PetAppearancePreferences::shared();
    // The artwork decodes on worker threads while the engine starts.
    const PetCharacterSkin skin = PetCharacter::selected(*env.defaults).plugin().skin();
    // Only the selected character's idle and closed-eye images are prefetched.
    PetAssets::shared().prefetch({skin.idleResourceName, skin.closedEyeProfile.resourceName});
    PetAlphaMask::shared().prefetch(skin.idleResourceName);
    env.engine = new QQmlEngine;
    return env;
}
} // namespace

// Runs after the main constructor has finished, so the parenting happens once the controller is
// fully built.
PetWindowController::PetWindowController(QObject *parent)
    : PetWindowController(systemEnvironment(), parent)
{
    m_env.screens->setParent(this);
    m_env.engine->setParent(this);
}

// Fills in what the environment leaves out: an engine owned by the controller, and view URLs
// chosen from resources with placeholder fallbacks.
PetWindowController::PetWindowController(Environment environment, QObject *parent)
    : QObject(parent)
    , m_env(environment)
{
    if (!m_env.engine)
        m_env.engine = new QQmlEngine(this);
    m_env.engine->addImportPath(QStringLiteral("qrc:/")); // where static modules keep their qmldir
    if (m_env.petViewUrl.isEmpty())
        m_env.petViewUrl = existingOr(petView, placeholderPetView);
    if (m_env.indicatorViewUrl.isEmpty())
        m_env.indicatorViewUrl = existingOr(indicatorView, placeholderIndicatorView);
    // Installed before any view is loaded, so the placeholder artwork is available to the first
    // view.
    PetPlaceholderArtwork::install(m_env.engine);

    m_hitTestState = new PetHitTestState(this);
    // The scale is read from appearance at call time, so panels and the store follow scale changes
    // without being told.
    const PetPanel::ScaleSource scaleSource = characterScaleSource();
    // The panel has no parent object; the destructor deletes it.
    m_panel = new PetPanel(m_env.engine, *m_env.screens, scaleSource, PetWindowGeometry::panelSize.toSize());
    m_hostingView = new DraggableHostingView(m_panel, *m_env.clock);
    m_positionStore = std::make_unique<PetPositionStore>(*m_env.defaults, *m_env.screens, scaleSource);
    m_moveAnimation = new PanelMoveAnimation(m_panel, *m_env.clock, this);
    // Each timeout calls updateDockedMouseRouting; isMouseRoutingActive() reports whether this
    // timer runs.
    m_mouseRoutingTimer = m_env.clock->createTimer(this);
    connect(m_mouseRoutingTimer, &ClockTimer::timeout, this, &PetWindowController::updateDockedMouseRouting);

    // Order matters: the hosting view and hit-test state are attached before the view loads, and
    // restorePosition() runs before the move-save handler is connected.
    configurePanel();
    loadViews();
    configureDragCallbacks();
    restorePosition();
    updateScreenArea();
    connect(m_panel, &PetPanel::moved, this, &PetWindowController::updateScreenArea);
    connect(m_env.screens, &ScreenList::screensChanged, this, &PetWindowController::updateScreenArea);
    // A drag saves once, when it ends (dockIfNearScreenEdge), not at every step.
    connect(m_panel, &PetPanel::moved, this, [this] {
        if (!m_isPerformingDockMovement && !m_hostingView->isDraggingCharacter())
            savePosition();
    });
    observeScreenParameters();
    observeOutsideClicks();
}

PetWindowController::~PetWindowController()
{
    // Both panels are unparented windows; deleting a null indicator, when the pet never docked, is
    // harmless.
    delete m_edgeIndicatorPanel;
    delete m_panel;
}

void PetWindowController::configurePanel()
{
    m_panel->setTitle(QStringLiteral("Hushwend"));
    m_hostingView->setHitTestState(m_hitTestState);
    // The hosting view asks for the artwork name whenever it needs it, so it sees the current
    // character.
    m_hostingView->setArtworkName([this] { return artworkName(); });
    m_panel->setHostingView(m_hostingView);
    // The artwork follows the selected character.
    connect(m_env.defaults, &Preferences::valueChanged, m_panel, [this](const QString &key) {
        if (key == QLatin1String(PetCharacter::preferenceKey))
            m_panel->updateInputRegion();
    });
}

void PetWindowController::loadViews()
{
    // Set before setSource so the root object gets hitTestState when it is created.
    m_panel->setInitialProperties({{QStringLiteral("hitTestState"), QVariant::fromValue<QObject *>(m_hitTestState)}});
    m_panel->setSource(m_env.petViewUrl);
    // A failed load is only logged; the panel stays up without a working view.
    if (m_panel->status() == QQuickView::Error)
        qCWarning(lcPet) << "pet view failed to load:" << m_panel->errors();
}

PetPanel::ScaleSource PetWindowController::characterScaleSource() const
{
    // Captures the appearance pointer by value, so it has to outlive every panel that holds this
    // source.
    return [appearance = m_env.appearance] { return appearance->characterScale(); };
}

// The door beside a docked pet, made when the pet first docks.
PetPanel &PetWindowController::edgeIndicator()
{
    // Created on first use with the character's height and the indicator width.
    if (!m_edgeIndicatorPanel) {
        m_edgeIndicatorPanel = new PetPanel(m_env.engine, *m_env.screens, characterScaleSource(),
                                            QSize(int(PetWindowGeometry::indicatorWidth),
                                                  qRound(PetWindowGeometry::characterHeight)));
        m_edgeIndicatorPanel->setMinimumSize(QSize(1, 1));
        // Lifts any maximum so the indicator can be resized freely.
        m_edgeIndicatorPanel->setMaximumSize(QSize((1 << 24) - 1, (1 << 24) - 1));
        m_edgeIndicatorPanel->setSource(m_env.indicatorViewUrl);
    }
    return *m_edgeIndicatorPanel;
}

QString PetWindowController::artworkName() const
{
    const QString name = PetCharacter::selected(*m_env.defaults).plugin().skin().idleResourceName;
    // The placeholder view draws the placeholder figure, whatever is selected.
    if (m_env.petViewUrl != placeholderPetView && !PetAlphaMask::shared().bitmap(name).isNull())
        return name;
    PetPlaceholderArtwork::registerMask();
    return QLatin1String(PetPlaceholderArtwork::artworkName);
}

double PetWindowController::scale() const
{
    // Taken from the hit-test state, the mirror kept in step by selectDeviceIMEI() and the view
    // model.
    return m_hitTestState->characterScale();
}

std::optional<ScreenInfo> PetWindowController::screenContainingMostOf(const QRectF &frame) const
{
    return PetWindowGeometry::screenContainingMostOf(m_env.screens->screens(), frame);
}

void PetWindowController::configureDragCallbacks()
{
    QPointer<PetWindowController> self(this);
    // Starting a drag on a docked, revealed pet undocks it, lets it take mouse events again and
    // saves the undocked frame. A docked pet that is not revealed, or a pet that is not docked, is
    // left as it is.
    m_hostingView->onCharacterDragStarted = [self] {
        if (!self || !self->m_dockedEdge || !self->m_isDockedPetRevealed)
            return;
        self->clearDocking();
        self->m_panel->setIgnoresMouseEvents(false);
        self->savePosition();
    };
    // Every drag ends with an attempt to dock at a nearby screen edge.
    m_hostingView->onCharacterDragEnded = [self] {
        if (self)
            self->dockIfNearScreenEdge();
    };
}

void PetWindowController::restorePosition()
{
    // Docking is cleared first, so an undocked restore leaves no old edge behind.
    clearDocking();
    const QSizeF size = PetWindowGeometry::panelSize;
    const QPointF origin = m_positionStore->restoredOrigin(size).value_or(
        m_positionStore->defaultOrigin(size, PetWindowGeometry::defaultPadding));
    // Restoring does not save.
    m_isPerformingDockMovement = true;
    m_panel->setPetOrigin(origin);
    m_isPerformingDockMovement = false;
    const auto stored = m_positionStore->restoredPosition();
    // Re-docks only when the stored position has an edge and canDock() accepts it on the screen
    // holding most of the restored frame.
    if (stored && stored->dockedEdge) {
        const auto screen = screenContainingMostOf(m_panel->frame());
        if (screen && canDock(*stored->dockedEdge, *screen, m_panel->frame()))
            dock(*stored->dockedEdge, *screen, false, false, false);
    }
}

void PetWindowController::selectDeviceIMEI(const std::optional<QString> &imei)
{
    // The value is normalized before comparing, so two spellings of one device count as no change.
    const auto normalized = PetAppearancePreferences::normalizedIMEI(imei);
    if (normalized == m_deviceIMEI)
        return;
    m_deviceIMEI = normalized;
    // Appearance and the store switch to the new device before the mirrors are refreshed and
    // restorePosition() reads the new device's saved origin.
    m_env.appearance->selectDeviceIMEI(normalized);
    m_positionStore->selectDeviceIMEI(normalized);
    m_hitTestState->setPositionLocked(m_env.appearance->isPositionLocked());
    m_hitTestState->setCharacterScale(m_env.appearance->characterScale());
    restorePosition();
}

void PetWindowController::savePosition()
{
    // A docked pet saves its visible frame with the edge; any other pet saves the panel frame with
    // no edge.
    if (m_dockedEdge && m_dockedVisibleFrame)
        m_positionStore->save(*m_dockedVisibleFrame, m_dockedEdge);
    else
        m_positionStore->save(m_panel->frame(), std::nullopt);
}

std::optional<QRectF> PetWindowController::petFrame() const
{
    // Always has a value: the panel's current frame.
    return m_panel->frame();
}

void PetWindowController::updateScreenArea()
{
    const QRectF frame = m_panel->frame();
    // The screen is chosen by the character's frame at the current scale, not by the whole panel.
    // Its visible area is moved into panel coordinates and clipped to the panel. Example: a panel
    // at (100, 50) sized 300×200 on a 1920×1080 screen at the origin gives (−100, −50, 1920,
    // 1080), clipped to (0, 0, 300, 200). With no screen the area is empty.
    const auto screen = screenContainingMostOf(PetWindowGeometry::characterFrame(frame, scale()));
    const QRectF panelArea(QPointF(), frame.size());
    m_hitTestState->setScreenArea(screen ? screen->visibleFrame.translated(-frame.topLeft()).intersected(panelArea)
                                         : QRectF());
}

bool PetWindowController::isPetOffEveryScreen() const
{
    // A docked pet is never counted as off every screen.
    if (m_dockedEdge)
        return false;
    return PetWindowGeometry::isOffEveryScreen(m_env.screens->screens(), m_panel->frame(), scale());
}

void PetWindowController::show()
{
    m_isPresentationEnabled = true;
    m_panel->show();
    m_panel->raise();
    // The indicator is shown, and created if needed, only while docked.
    if (m_dockedEdge) {
        edgeIndicator().show();
        edgeIndicator().raise();
    }
}

void PetWindowController::hide()
{
    // Saved before hiding, so the last place survives the pet being hidden.
    savePosition();
    m_isPresentationEnabled = false;
    if (m_edgeIndicatorPanel)
        m_edgeIndicatorPanel->hide();
    m_panel->hide();
}

void PetWindowController::moveToDefaultPosition()
{
    // Clears docking, moves without saving along the way, then saves the default origin once.
    clearDocking();
    m_isPerformingDockMovement = true;
    m_panel->setPetOrigin(m_positionStore->defaultOrigin(PetWindowGeometry::panelSize, PetWindowGeometry::defaultPadding));
    m_isPerformingDockMovement = false;
    savePosition();
}

void PetWindowController::movePanel(const QPointF &origin, bool animated)
{
    // Only the newest move may clear the flag. If call A has generation 5 and call B has 6, A's
    // completion sees 6 and leaves the flag set until B's finishes.
    const int generation = ++m_panelAnimationGeneration;
    m_isPerformingDockMovement = true;
    if (!animated) {
        m_moveAnimation->stop();
        m_panel->setFrame(QRectF(origin, m_panel->frame().size()));
        m_isPerformingDockMovement = false;
        return;
    }
    QPointer<PetWindowController> self(this);
    m_moveAnimation->start(origin, [self, generation] {
        if (self && self->m_panelAnimationGeneration == generation)
            self->m_isPerformingDockMovement = false;
    });
}

void PetWindowController::observeScreenParameters()
{
    // Connected after updateScreenArea to the same signal, so the hit-test area is already updated
    // when this handler runs.
    connect(m_env.screens, &ScreenList::screensChanged, this, &PetWindowController::handleScreenParametersChanged);
}

void PetWindowController::observeOutsideClicks()
{
    m_mouseDownMonitor = new MouseDownMonitor(this);
    // A click in another window of this program while the card is visible posts the dismissal at
    // once; clicks on the panel itself keep the card.
    connect(m_mouseDownMonitor, &MouseDownMonitor::localMouseDown, this, [this](QWindow *window) {
        if (m_hitTestState->isInteractionCardVisible() && window != m_panel)
            NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::quorrilDismissInteractionCard));
    });
    // A click outside the program always posts the dismissal asynchronously, whether or not a card
    // is visible.
    connect(m_mouseDownMonitor, &MouseDownMonitor::globalMouseDown, this, [] {
        NotificationCenter::defaultCenter().postAsync(
            QLatin1String(NotificationNames::quorrilDismissInteractionCard));
    });
}

bool PetWindowController::isMouseRoutingActive() const
{
    // Routing counts as active exactly while the routing timer is running.
    return m_mouseRoutingTimer->isActive();
}

} // namespace quorril
