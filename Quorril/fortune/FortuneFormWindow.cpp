/*
 * Hosts one fortune form in a QQuickView and tracks whether its feature is active. show builds a
 * fresh form for the character through the subclass's makeForm, hands it to the QML root as an
 * initial property, loads the view and brings the window forward. close and a window-manager close
 * only hide the window. The environment supplies the device identity lookup and the shared
 * services; null service pointers are replaced by the process-wide ones.
 */
#include "FortuneFormWindow.h"

#include "FortuneLog.h"
#include "conversation/ConversationActivityState.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "service/AuthenticationManager.h"
#include "ui/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>

namespace quorril {

FortuneFormWindowEnvironment FortuneFormWindowEnvironment::from(AuthenticationManager &authentication)
{
    // The lookup holds the manager by reference, so the manager must outlive the window; a
    // character without info gets no identity, which turns off draft storage.
    return {[&authentication](PetCharacter character) -> std::optional<QString> {
                const auto info = authentication.characterInfo(character);
                return info ? info->imei : std::nullopt;
            },
            &Preferences::standard(), &ConversationActivityState::shared(), &Clock::system()};
}

FortuneFormWindow::FortuneFormWindow(AppFeatureActivity::Feature feature, QSize initialSize, QSize minimumSize,
                                     QUrl view, FortuneFormWindowEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_feature(feature)
    , m_view(std::move(view))
    , m_environment(std::move(environment))
    , m_window([this, initialSize, minimumSize](QQuickView &window) {
        window.setFlags(Qt::Window);
        window.setColor(Qt::white);
        window.setResizeMode(QQuickView::SizeRootObjectToView);
        window.setMinimumSize(minimumSize);
        window.resize(initialSize);
        // Lets eventFilter see close events sent by the window manager.
        window.installEventFilter(this);
    })
{
    // The fallbacks let contextFor dereference the three pointers without checks.
    if (!m_environment.preferences)
        m_environment.preferences = &Preferences::standard();
    if (!m_environment.conversationActivity)
        m_environment.conversationActivity = &ConversationActivityState::shared();
    if (!m_environment.clock)
        m_environment.clock = &Clock::system();
}

FortuneFormWindow::~FortuneFormWindow()
{
    m_window.reset();
}

FortuneFormContext FortuneFormWindow::contextFor(PetCharacter character) const
{
    std::optional<QString> imei;
    // Without a lookup the form gets no identity and stores nothing.
    if (m_environment.deviceIMEI)
        imei = m_environment.deviceIMEI(character);
    return {character, imei, *m_environment.preferences, *m_environment.conversationActivity, *m_environment.clock};
}

void FortuneFormWindow::installView(PetCharacter character)
{
    // The old form may be the one whose submission got us here: let it return first.
    if (m_form)
        m_form->deleteLater();
    m_form = makeForm(contextFor(character));
    // Initial properties must be set before setSource so the root item is created with the form
    // already bound.
    m_window->setInitialProperties({{formProperty(), QVariant::fromValue<QObject *>(m_form.data())}});
    m_window->setSource(m_view);
    // A load error is only logged; show still shows the window.
    if (m_window->status() == QQuickView::Error)
        qCWarning(lcFortune) << "fortune form failed to load:" << m_window->errors();
}

void FortuneFormWindow::show(PetCharacter character)
{
    installView(character);
    // Centring happens only while the window is hidden, so showing an open window again keeps its
    // position.
    if (!m_window->isVisible()) {
        WindowPlacement::centreOnScreen(*m_window);
    }
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
    AppFeatureActivity::shared().set(m_feature, true);
}

void FortuneFormWindow::close()
{
    m_window.hide();
    AppFeatureActivity::shared().set(m_feature, false);
}

bool FortuneFormWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Closed by the window manager: the window only hides, and the draft stays stored.
    if (watched == m_window.ifMade() && event->type() == QEvent::Close)
        AppFeatureActivity::shared().set(m_feature, false);
    return QObject::eventFilter(watched, event);
}

} // namespace quorril
