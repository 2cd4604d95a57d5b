/*
 * Owns the music panel and the single music store, and rebuilds a fresh view model and QML view on
 * every show. Showing a character scopes the store to that character's device, marks the music
 * feature active and centres the panel only the first time it appears. An event filter on the
 * panel turns its close event into stopping the store and clearing the feature flag. The panel is
 * built lazily through the setup lambda given to m_panel.
 */
#include "MusicPlayerWindowController.h"

#include "MusicLog.h"
#include "MusicPlayerViewModel.h"
#include "common/AppFeatureActivity.h"
#include "foundation/Preferences.h"
#include "platform/x11/X11Window.h"
#include "service/AuthenticationManager.h"
#include "ui/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>


namespace quorril {

MusicPlayerWindowController::MusicPlayerWindowController(QObject *parent)
    : MusicPlayerWindowController(Dependencies{}, parent)
{
}

// A null dependency falls back to the shared or standard instance. The store is parented to this
// controller, which therefore owns it.
MusicPlayerWindowController::MusicPlayerWindowController(Dependencies dependencies, QObject *parent)
    : QObject(parent),
      m_authentication(dependencies.authentication ? *dependencies.authentication : AuthenticationManager::shared()),
      m_featureActivity(dependencies.featureActivity ? *dependencies.featureActivity : AppFeatureActivity::shared()),
      m_preferences(dependencies.preferences ? *dependencies.preferences : Preferences::standard()),
      m_store(new MusicPlayerStore(m_authentication, m_preferences, dependencies.store, this)),
      m_panel([this](QQuickView &panel) {
          // A titled window with only a close button; no title text.
          panel.setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
          panel.setTitle(QString());
          panel.setResizeMode(QQuickView::SizeRootObjectToView);
          WindowPlacement::fixSize(panel, QSize(panelWidth, panelHeight));
          panel.installEventFilter(this);
          X11Window::keepOnEveryDesktop(&panel);
      })
{
}

// The panel is torn down in the body, before the QObject base deletes child objects such as the
// store and the view model.
MusicPlayerWindowController::~MusicPlayerWindowController()
{
    m_panel.reset();
}

MusicPlayerViewModel *MusicPlayerWindowController::viewModel() const
{
    return m_viewModel;
}

void MusicPlayerWindowController::installView(PetCharacter character)
{
    MusicPlayerViewModel *previous = m_viewModel;
    m_viewModel = new MusicPlayerViewModel(*m_store, character, m_authentication, m_featureActivity, m_preferences, this);
    // The initial property must be set before setSource so the new root object is created with the
    // new view model.
    m_panel->setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(m_viewModel)}});
    // Clearing the source first forces a fresh root object even though the URL is the same.
    m_panel->setSource(QUrl());
    m_panel->setSource(QUrl(QStringLiteral("qrc:/Quorril/Music/MusicPlayerView.qml")));
    if (m_panel->status() == QQuickView::Error)
        qCWarning(lcMusic) << "music view failed to load:" << m_panel->errors();
    // The old view model is deleted later, after the new view has replaced it, so it is not
    // destroyed while its bindings may still be torn down.
    if (previous)
        previous->deleteLater();
}

void MusicPlayerWindowController::show(PetCharacter character)
{
    const auto info = m_authentication.characterInfo(character);
    // A character without info clears the device scope (nullopt).
    m_store->selectDeviceIMEI(info ? info->imei : std::nullopt);
    installView(character);
    // Centring only happens when hidden, so a repeated show keeps the position the user chose.
    if (!m_panel->isVisible()) {
        WindowPlacement::centreOnScreen(*m_panel);
    }
    m_panel->show();
    m_panel->raise();
    m_panel->requestActivate();
    m_featureActivity.set(AppFeatureActivity::Feature::musicPlayer, true);
}

void MusicPlayerWindowController::orderOut()
{
    m_panel.hide();
}

void MusicPlayerWindowController::windowWillClose()
{
    m_store->stop();
    m_featureActivity.set(AppFeatureActivity::Feature::musicPlayer, false);
}

bool MusicPlayerWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // ifMade avoids building the panel just to compare. The base result is returned, so the close
    // still proceeds.
    if (watched == m_panel.ifMade() && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

} // namespace quorril
