/*
 * Drives the meditation panel. show() passes the character's trimmed device identity to the store,
 * builds a new view state wired to callbacks, loads the QML view into the deferred panel and marks
 * the meditation feature active. The view state's primary and next callbacks come back through
 * performPrimaryAction and performNextAction, which call the store only after
 * requireAuthentication calls back. Closing the window, seen through the event filter, and hide()
 * both stop the store and clear the feature flag. The primary action also sets the usage lock
 * while the feature is active.
 */
#include "MeditationWindowController.h"

#include "MeditationStore.h"

#include "MeditationLog.h"
#include "MeditationViewState.h"
#include "common/AppFeatureActivity.h"
#include "characters/PetCharacterPlugin.h"
#include "platform/x11/X11Window.h"
#include "service/AuthenticationManager.h"
#include "ui/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>

namespace quorril {

// Delegates to the full constructor with the shared feature-activity object, so callers that
// inject none record activity there.
MeditationWindowController::MeditationWindowController(MeditationStore &store, AuthenticationManager &authentication,
                                                       QObject *parent)
    : MeditationWindowController(store, authentication, AppFeatureActivity::shared(), parent)
{
}

MeditationWindowController::MeditationWindowController(MeditationStore &store, AuthenticationManager &authentication,
                                                       AppFeatureActivity &activity, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_authentication(authentication)
    , m_activity(activity)
    , m_panel([this](QQuickView &panel) {
        // A plain window with a title bar and a close button as its only control; the empty title
        // leaves the bar blank.
        panel.setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        panel.setTitle(QString());
        panel.setColor(Qt::white);
        // The root QML object sets the view size, and fixSize pins the panel to panelWidth x
        // panelHeight.
        panel.setResizeMode(QQuickView::SizeViewToRootObject);
        WindowPlacement::fixSize(panel, QSize(panelWidth, panelHeight));
        // Lets eventFilter see the panel's Close event, which is how closing from the title bar
        // stops the meditation.
        panel.installEventFilter(this);
        X11Window::keepOnEveryDesktop(&panel);
    })
{
}

// Releases the panel while the controller that filters its events is still fully alive.
MeditationWindowController::~MeditationWindowController() { m_panel.reset(); }

MeditationViewState *MeditationWindowController::viewState() const { return m_viewState; }

void MeditationWindowController::show(PetCharacter character)
{
    // Missing or blank identities become none, so the store gets either a trimmed non-empty value
    // or nothing: " 123 " gives "123", and "   " gives none.
    std::optional<QString> deviceIMEI;
    if (const auto info = m_authentication.characterInfo(character); info && info->imei) {
        const QString trimmed = info->imei->trimmed();
        if (!trimmed.isEmpty())
            deviceIMEI = trimmed;
    }
    m_store.setDeviceIMEI(deviceIMEI);
    // The view is rebuilt on every show, even when the panel is already visible, so the callbacks
    // capture the character just passed.
    installView(character);
    // Only a hidden panel is centred; a visible one stays where it is.
    if (!m_panel->isVisible()) {
        WindowPlacement::centreOnScreen(*m_panel);
    }
    m_panel->show();
    m_panel->raise();
    m_panel->requestActivate();
    m_activity.set(AppFeatureActivity::Feature::meditation, true);
}

void MeditationWindowController::installView(PetCharacter character)
{
    const PetCharacterPlugin &plugin = character.plugin();
    const L10nKey command = plugin.meditationRequestCommandKey();
    const L10nKey themed = plugin.meditationThemedRequestCommandFormatKey();
    // The view state holds these callbacks and may call them after this controller is gone; the
    // QPointer turns such a call into a no-op.
    QPointer<MeditationWindowController> self(this);
    auto primary = [self, character, command, themed](AppLanguage language) {
        if (self)
            self->performPrimaryAction(character, language, command, themed);
    };
    auto next = [self, character, command, themed](AppLanguage language) {
        if (self)
            self->performNextAction(character, language, command, themed);
    };
    auto signIn = [self, character] {
        if (self)
            self->m_authentication.requireAuthentication(character, [] {});
    };
    MeditationViewState *previous = m_viewState;
    // Parented to the controller. The previous state stays alive until the new QML has been
    // loaded.
    m_viewState = new MeditationViewState(m_store, character, primary, next, signIn, this);
    MeditationViewState *state = m_viewState;
    // The state is the connection's context object, so the connection ends when that state is
    // deleted and each rebuilt view has only its own listener.
    connect(&m_authentication, &AuthenticationManager::isAuthenticatedChanged, state,
            [state, this] { state->setAuthenticated(m_authentication.isAuthenticated()); });
    // Seeds the current value, because the signal reports only later changes.
    state->setAuthenticated(m_authentication.isAuthenticated());

    // Initial properties are set before setSource so that the root object is created with
    // viewState already bound.
    m_panel->setInitialProperties({{QStringLiteral("viewState"), QVariant::fromValue<QObject *>(state)}});
    // Clearing the source first makes the root object get created anew with the new initial
    // properties, even though the URL is the same.
    m_panel->setSource(QUrl());
    m_panel->setSource(QUrl(QStringLiteral("qrc:/Quorril/Meditation/MeditationView.qml")));
    if (m_panel->status() == QQuickView::Error)
        qCWarning(lcMeditation) << "the meditation view failed to load:" << m_panel->errors();
    // Deleted later, after the new root object has replaced the one that referenced it.
    if (previous)
        previous->deleteLater();
}

void MeditationWindowController::hide()
{
    // Unlike closing, this only orders the window out. Both paths stop the store and clear the
    // meditation flag.
    m_store.stop();
    m_panel.hide();
    m_activity.set(AppFeatureActivity::Feature::meditation, false);
}

bool MeditationWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Only the panel's Close event matters here. The event is always passed on, so the window
    // still closes.
    if (watched == m_panel.ifMade() && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void MeditationWindowController::windowWillClose()
{
    m_store.stop();
    m_activity.set(AppFeatureActivity::Feature::meditation, false);
}

void MeditationWindowController::performPrimaryAction(PetCharacter character, AppLanguage language,
                                                      L10nKey requestCommandKey, L10nKey themedRequestCommandFormatKey)
{
    // On every press while the panel is shown, even when it only leads to sign-in.
    if (m_activity.isActive(AppFeatureActivity::Feature::meditation))
        m_activity.setMeditationUsageLocked(true);
    // The store work runs only once sign-in succeeds, which may happen after this controller is
    // gone.
    QPointer<MeditationWindowController> self(this);
    m_authentication.requireAuthentication(character, [self, language, requestCommandKey,
                                                       themedRequestCommandFormatKey] {
        if (self)
            self->m_store.performPrimaryAction(language, requestCommandKey, themedRequestCommandFormatKey);
    });
}

// The same sign-in gate as the primary action, without the usage lock.
void MeditationWindowController::performNextAction(PetCharacter character, AppLanguage language,
                                                   L10nKey requestCommandKey, L10nKey themedRequestCommandFormatKey)
{
    QPointer<MeditationWindowController> self(this);
    m_authentication.requireAuthentication(character, [self, language, requestCommandKey,
                                                       themedRequestCommandFormatKey] {
        if (self)
            self->m_store.requestNext(language, requestCommandKey, themedRequestCommandFormatKey);
    });
}

} // namespace quorril
