/*
 * Drives the single conversation window from first show to hide. The constructor builds the view
 * model and the three single-shot timers, but the window itself is made only on first use. The
 * view's QML is loaded only on the first show, or compiled ahead by prepareView. showConversation
 * brings the store's conversation up to date, places the window once, then shows it and restores
 * full screen if the user last left it so. Geometry signals restart debounce timers that save the
 * frame, but only while no program-set frame is settling and the window is visible and not full
 * screen. Hiding pauses speech, clears the activity flag and tells the view model the view is
 * gone.
 */
#include "ConversationWindowController.h"

#include "ConversationAccountGate.h"
#include "ConversationUiLog.h"
#include "ConversationWindowPlacement.h"
#include "FullConversationViewModel.h"
#include "common/AppFeatureActivity.h"
#include "l10n/L10n.h"
#include "audio/VoiceInputRecorder.h"
#include "characters/PetCharacterPlugin.h"
#include "conversation/ConversationStore.h"
#include "foundation/BackgroundTask.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "platform/x11/ScreenList.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

namespace quorril {

namespace {

const char *const kLegacyFrameNames[] = {"NSWindow Frame Vantelle.ConversationWindow",
                                         "NSWindow Frame Vantelle.ConversationWindow.v2"};

} // namespace

QUrl ConversationWindowController::defaultViewSource()
{
    return QUrl(QStringLiteral("qrc:/Quorril/ConversationUi/FullConversationView.qml"));
}

ConversationWindowController::ConversationWindowController(
    Environment environment, std::function<std::optional<QString>()> deviceIMEIProvider,
    std::unique_ptr<VoiceInputRecorder> recorder, QUrl viewSource, QQmlEngine *engine, QObject *parent)
    : QObject(parent)
    , m_env(environment)
    , m_deviceIMEIProvider(std::move(deviceIMEIProvider))
    , m_recorder(recorder ? std::move(recorder) : std::make_unique<VoiceInputRecorder>())
    , m_window([this](QQuickView &window) { configureConversationWindow(window); }, engine)
    , m_shouldUseFullScreen(environment.preferences.boolean(QString::fromLatin1(fullScreenKey)))
{
    // Without a provider, the device IMEI is read from the gate each time it is needed, so it
    // follows the gate's current state.
    if (!m_deviceIMEIProvider) {
        ConversationAccountGate *gate = &m_env.gate;
        m_deviceIMEIProvider = [gate] { return gate->currentDeviceIMEI(); };
    }
    m_viewModel = new FullConversationViewModel(m_env.store, m_env.gate, *m_recorder, m_env.preferences,
                                                m_env.activity, m_env.center, m_env.clock, this);
    m_viewSource = viewSource;

    m_moveSaveTimer = m_env.clock.createTimer(this);
    m_resizeSaveTimer = m_env.clock.createTimer(this);
    m_guardTimer = m_env.clock.createTimer(this);
    // Single-shot, so restarting a timer pushes its timeout back: that is how a run of moves or
    // resizes becomes one save.
    for (ClockTimer *timer : {m_moveSaveTimer, m_resizeSaveTimer, m_guardTimer})
        timer->setSingleShot(true);
    connect(m_moveSaveTimer, &ClockTimer::timeout, this, &ConversationWindowController::saveUserAdjustedFrame);
    connect(m_resizeSaveTimer, &ClockTimer::timeout, this, &ConversationWindowController::saveUserAdjustedFrame);
    connect(m_guardTimer, &ClockTimer::timeout, this, [this] { m_isApplyingProgrammaticFrame = false; });
    // These preference keys are removed each time a controller is built.
    for (const char *name : kLegacyFrameNames)
        m_env.preferences.remove(QString::fromLatin1(name));
    // The title names the character the window talks to, also while it is shown.
    connect(&m_env.preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        // The title is only updated on a window that already exists, so a preference change never
        // makes the window just to set its title.
        if (key == QLatin1String(PetCharacter::preferenceKey) && m_window.ifMade())
            updateTitle();
    });
}

ConversationWindowController::~ConversationWindowController()
{
    // The pending send is cancelled before the window is torn down, so no send continues against a
    // controller being destroyed.
    m_pendingSend.cancel();
    m_window.reset();
}

void ConversationWindowController::configureConversationWindow(QQuickView &window)
{
    window.setResizeMode(QQuickView::SizeRootObjectToView);
    window.setColor(Qt::white);
    window.resize(ConversationWindowPlacement::preferredWidth, ConversationWindowPlacement::preferredHeight);
    window.setMinimumSize(QSize(ConversationWindowPlacement::minimumWidth, ConversationWindowPlacement::minimumHeight));
    updateTitle();

    // Every geometry change arrives here, including the program's own. The save handlers tell the
    // two apart through m_isApplyingProgrammaticFrame.
    connect(&window, &QWindow::xChanged, this, &ConversationWindowController::userMoved);
    connect(&window, &QWindow::yChanged, this, &ConversationWindowController::userMoved);
    connect(&window, &QWindow::widthChanged, this, &ConversationWindowController::userResized);
    connect(&window, &QWindow::heightChanged, this, &ConversationWindowController::userResized);
    connect(&window, &QWindow::windowStateChanged, this, &ConversationWindowController::windowStateDidChange);
    connect(&window, &QWindow::visibleChanged, this, &ConversationWindowController::visibilityDidChange);
}

void ConversationWindowController::updateTitle()
{
    const AppLanguage language = AppLanguage::displayed(m_env.preferences, AppLanguage::systemPreferredLanguages());
    m_window->setTitle(L10n::text(PetCharacter::selected(m_env.preferences).plugin().copy().conversationTitleKey,
                                  language));
}

// The view is loaded when the conversation first shows: most sessions start
// without it, and its controls and their styles are a good share of the memory.
void ConversationWindowController::loadViewIfNeeded()
{
    // Nothing is loaded for an empty source (a window without content), and a second call after a
    // load does nothing.
    if (m_viewSource.isEmpty() || m_window->source() == m_viewSource)
        return;
    m_window->engine()->addImportPath(QStringLiteral("qrc:/"));
    // The view model is set as an initial property before setSource, so the root object has it
    // from the moment it is created.
    m_window->setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(m_viewModel)}});
    m_window->setSource(m_viewSource);
    // The compiled-ahead component is no longer needed once the view is loaded. The QPointer is
    // null if it was never prepared, and deleting null does nothing.
    delete m_preparedView.data();
    if (m_window->status() == QQuickView::Error)
        qWarning() << "conversation view failed to load:" << m_window->errors();
}

void ConversationWindowController::prepareView()
{
    // Does nothing if there is no source, if a compile is already under way or if the view is
    // already loaded.
    if (m_viewSource.isEmpty() || m_preparedView || m_window->source() == m_viewSource)
        return;
    m_window->engine()->addImportPath(QStringLiteral("qrc:/"));
    m_preparedView = new QQmlComponent(m_window->engine(), m_viewSource, QQmlComponent::Asynchronous, this);
}

void ConversationWindowController::showConversation(const std::optional<QRectF> &anchor)
{
    loadViewIfNeeded();
    if (anchor)
        m_latestPetFrame = *anchor;
    // Read before show(), so the steps below can tell a new showing from re-raising a window
    // already on screen.
    const bool wasVisible = m_window->isVisible();
    const std::optional<QString> deviceIMEI = m_deviceIMEIProvider();
    ConversationStore &store = m_env.store;
    // A character switched while the window was never shown must not leave
    // the other character's conversation in place.
    const PetCharacter selected = PetCharacter::selected(m_env.preferences);
    if (selected != store.conversationCharacter())
        store.characterDidChange(selected, m_env.gate.deviceIMEI(selected));
    // Each showing is a new presentation of the store, even when the window was already visible.
    store.renewPresentationID();
    store.ensureGreeting();
    // A starter use is counted only when the window actually appears, not when an open window is
    // raised again.
    if (!wasVisible)
        store.registerStarterUse(deviceIMEI);
    store.requestHistoryIfAuthenticated(m_env.gate.isAuthenticated());
    updateTitle();
    // Placement happens once per controller; later showings keep whatever frame the window has by
    // then.
    if (!m_hasPlacedWindow) {
        placeOnFirstShow();
        m_hasPlacedWindow = true;
    }
    // Mapping the window makes the window manager move and resize it, and the guard keeps those
    // changes from being saved as the user's.
    if (!wasVisible)
        holdProgrammaticGuard();
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
    m_env.activity.set(AppFeatureActivity::Feature::conversation, true);
    // Called last, once the window is shown, because the restore checks that the window is
    // visible.
    returnToFullScreenIfNeeded();
}

void ConversationWindowController::showConversation(const QString &sending, const std::optional<QRectF> &anchor)
{
    showConversation(anchor);
    // The show comes first so the question lands in the conversation shown now. m_pendingSend lets
    // the destructor and termination cancel a send still waiting.
    runInBackground(m_env.store.sendWhenAvailable(sending, m_pendingSend), lcConversationUi, "Sending a prompt");
}

void ConversationWindowController::hideAll()
{
    m_env.store.pauseSpeech();
    m_window.hide();
    m_env.activity.set(AppFeatureActivity::Feature::conversation, false);
}

void ConversationWindowController::prepareForApplicationTermination()
{
    // Stopping the save timers means no frame is written after termination has begun.
    m_moveSaveTimer->stop();
    m_resizeSaveTimer->stop();
    m_pendingSend.cancel();
    m_env.store.cancelHistoryLoad();
    m_env.store.cancelActiveConversation(false, false);
}

void ConversationWindowController::placeOnFirstShow()
{
    const ScreenInfoList screens = m_env.screens.screens();
    QList<QRect> frames;
    QList<QRect> visibleAreas;
    // Saved frames are checked against whole screen frames, while the pet's screen and the centred
    // frame use the visible areas.
    for (const ScreenInfo &screen : screens) {
        frames.append(screen.frame.toAlignedRect());
        visibleAreas.append(screen.visibleFrame.toAlignedRect());
    }
    const QString key = QString::fromLatin1(userFrameKey);
    if (const auto saved = m_env.preferences.stringValue(key)) {
        if (const auto frame = ConversationWindowPlacement::acceptedSavedFrame(*saved, frames)) {
            applyProgrammaticFrame(*frame);
            return;
        }
        // A saved frame that is rejected is deleted, so the same check does not fail again at
        // every launch.
        m_env.preferences.remove(key);
    }
    const auto index = ConversationWindowPlacement::screenForPet(m_latestPetFrame.toAlignedRect(), visibleAreas);
    // No screens: the window keeps the preferred size set in configureConversationWindow and its
    // default position.
    if (!index)
        return;
    applyProgrammaticFrame(ConversationWindowPlacement::centredFrame(visibleAreas[*index]));
}

void ConversationWindowController::applyProgrammaticFrame(const QRect &frame)
{
    // The guard goes up before setGeometry, so the x, y, width and height signals that this call
    // raises are ignored.
    holdProgrammaticGuard();
    m_window->setGeometry(frame);
}

void ConversationWindowController::holdProgrammaticGuard()
{
    // Saves already queued are dropped, and each call restarts the 300 ms guard, so back-to-back
    // program frames extend it.
    m_isApplyingProgrammaticFrame = true;
    m_moveSaveTimer->stop();
    m_resizeSaveTimer->stop();
    m_guardTimer->start(programmaticFrameGuard);
}

void ConversationWindowController::userMoved()
{
    if (m_isApplyingProgrammaticFrame || !m_window->isVisible()
        || (m_window->windowStates() & Qt::WindowFullScreen))
        return;
    // Debounced: moves at 0, 100 and 200 ms restart the timer each time, giving a single save at
    // 380 ms.
    m_moveSaveTimer->start(moveSaveDelay);
}

void ConversationWindowController::userResized()
{
    if (m_isApplyingProgrammaticFrame || !m_window->isVisible()
        || (m_window->windowStates() & Qt::WindowFullScreen))
        return;
    m_resizeSaveTimer->start(resizeSaveDelay);
}

void ConversationWindowController::saveUserAdjustedFrame()
{
    // Checked again at save time, because the window may have been hidden or made full screen
    // during the delay.
    if (!m_window->isVisible() || (m_window->windowStates() & Qt::WindowFullScreen))
        return;
    m_env.preferences.setString(QString::fromLatin1(userFrameKey),
                                ConversationWindowPlacement::rectText(m_window->geometry()));
}

void ConversationWindowController::windowStateDidChange()
{
    // Only full-screen transitions count here; other state changes, such as maximising, return
    // below.
    const bool fullScreen = m_window->windowStates() & Qt::WindowFullScreen;
    if (fullScreen == m_wasFullScreen)
        return;
    m_wasFullScreen = fullScreen;
    // The transition's own geometry changes are not the user's.
    holdProgrammaticGuard();
    // Reaching full screen ends a restore started by returnToFullScreenIfNeeded.
    if (fullScreen)
        m_isRestoringFullScreen = false;
    // A change while hidden is not stored, so the saved full-screen choice stays as the user last
    // set it on a visible window.
    if (!m_window->isVisible())
        return;
    m_shouldUseFullScreen = fullScreen;
    m_env.preferences.setBool(QString::fromLatin1(fullScreenKey), fullScreen);
}

void ConversationWindowController::returnToFullScreenIfNeeded()
{
    // m_isRestoringFullScreen keeps repeated showings from queuing more than one restore.
    if (!m_shouldUseFullScreen || m_isRestoringFullScreen || (m_window->windowStates() & Qt::WindowFullScreen))
        return;
    m_isRestoringFullScreen = true;
    QPointer<ConversationWindowController> self(this);
    // Deferred to the next event-loop turn, after show() has taken effect. The QPointer stops the
    // call if the controller is gone, and the conditions are checked again because they may have
    // changed.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (self->m_shouldUseFullScreen && self->m_window->isVisible()
            && !(self->m_window->windowStates() & Qt::WindowFullScreen))
            self->m_window->showFullScreen();
        else
            self->m_isRestoringFullScreen = false;
    });
}

void ConversationWindowController::visibilityDidChange(bool visible)
{
    if (visible) {
        // Only the view model is told on showing; the store was already prepared by
        // showConversation.
        m_viewModel->viewShown();
        return;
    }
    // Hidden by the program or closed by the user: speech pauses, the
    // microphone closes and the conversation is no longer an open surface.
    m_moveSaveTimer->stop();
    m_resizeSaveTimer->stop();
    m_env.store.pauseSpeech();
    m_env.activity.set(AppFeatureActivity::Feature::conversation, false);
    m_viewModel->viewRemoved();
    // Hover ends with the window: the view remembers where the pointer last
    // was, and would otherwise hover there again (a button lit, its tooltip
    // open) at its next showing, wherever the pointer is by then.
    if (QQuickView *view = m_window.ifMade()) {
        // A synthetic Leave event is sent only to a window that exists, so it clears the pointer
        // state the view remembers.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(view, &leave);
    }
}

} // namespace quorril
