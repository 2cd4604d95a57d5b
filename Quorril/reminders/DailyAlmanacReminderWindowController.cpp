/*
 * Shows the reminder settings window and passes profile submissions to a waiting fortune add. Each
 * show builds a fresh settings view model, reloads the QML view with it, and deletes the previous
 * model later. The view model's collect callback stores one waiting completion and opens the
 * profile form. The form's submit takes that completion and calls it once. Closing from code or by
 * the user clears the completion, closes the form and marks the feature inactive.
 */
#include "DailyAlmanacReminderWindowController.h"

#include "ReminderSettingsViewModel.h"
#include "common/AppFeatureActivity.h"
#include "ui/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>

namespace quorril {

DailyAlmanacReminderWindowController::DailyAlmanacReminderWindowController(
    DailyAlmanacReminderStore &almanacStore, DailyAlmanacReminderStore &fortuneStore,
    ProfileFormFactory makeProfileForm, DailyAlmanacReminderViewModel::Environment environment,
    AppFeatureActivity &activity, QObject *parent)
    : QObject(parent)
    , m_almanacStore(&almanacStore)
    , m_fortuneStore(&fortuneStore)
    , m_environment(environment)
    , m_activity(activity)
    , m_window([this](QQuickView &window) {
        // Fixes the view's size and installs this controller as its event filter, so a close by
        // the user reaches windowWillClose.
        window.setTitle(QString());
        window.setColor(Qt::white);
        window.setResizeMode(QQuickView::SizeRootObjectToView);
        WindowPlacement::fixSize(window, QSize(windowWidth, windowHeight));
        window.installEventFilter(this);
    })
{
    QPointer<DailyAlmanacReminderWindowController> self(this);
    if (makeProfileForm) {
        m_profileForm = makeProfileForm([self](const ReminderFortuneProfile &request) {
            if (!self)
                return;
            // The completion is taken out before it is called, so each waiting add is answered at
            // most once, and a submit with nothing waiting does nothing.
            const ProfileSubmission completion = std::exchange(self->m_fortuneProfileCompletion, nullptr);
            if (completion)
                completion(request);
        });
    }

}

DailyAlmanacReminderWindowController::~DailyAlmanacReminderWindowController()
{
    // Destroys the view before the members declared after it, including the settings model it
    // displays.
    m_window.reset();
}

void DailyAlmanacReminderWindowController::show(PetCharacter character)
{
    // The stores are guarded pointers; if either is gone, show does nothing.
    if (!m_almanacStore || !m_fortuneStore)
        return;
    QPointer<DailyAlmanacReminderWindowController> self(this);
    auto collect = [self, character](ProfileSubmission completion) {
        if (!self)
            return;
        // A completion still waiting is dropped uncalled.
        self->m_fortuneProfileCompletion = std::move(completion);
        if (self->m_profileForm)
            self->m_profileForm->show(character);
    };

    // Every showing starts afresh: the first tab and fresh editors.
    ReminderSettingsViewModel *previous = m_settings;
    m_settings = new ReminderSettingsViewModel(*m_fortuneStore, *m_almanacStore, character, collect, m_environment, this);
    m_window->setInitialProperties({{QStringLiteral("settings"), QVariant::fromValue<QObject *>(m_settings)}});
    // Clearing the source first makes the same URL load again with the new initial properties.
    m_window->setSource(QUrl());
    m_window->setSource(QUrl(QStringLiteral("qrc:/Quorril/Reminders/ReminderSettingsView.qml")));
    if (m_window->status() == QQuickView::Error)
        qWarning() << "reminder window failed to load:" << m_window->errors();
    // The old model is deleted only after the view has been pointed at the new one.
    if (previous)
        previous->deleteLater();

    if (!m_window->isVisible()) {
        // Centred only when not already shown, so a visible window keeps its place.
        WindowPlacement::centreOnScreen(*m_window);
    }
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
    m_activity.set(AppFeatureActivity::Feature::dailyAlmanacReminder, true);
}

void DailyAlmanacReminderWindowController::close()
{
    m_window.hide();
    // The user's close arrives as a Close event through the filter, but a hide from code does not,
    // so this path is run directly.
    windowWillClose();
}

// The user's close: the window goes by itself; the profile form and a waiting add go with it.
void DailyAlmanacReminderWindowController::windowWillClose()
{
    m_fortuneProfileCompletion = nullptr;
    if (m_profileForm)
        m_profileForm->close();
    m_activity.set(AppFeatureActivity::Feature::dailyAlmanacReminder, false);
}

bool DailyAlmanacReminderWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Only the made view is watched, and the event is passed on so the window still closes.
    if (watched == m_window.ifMade() && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

} // namespace quorril
