#pragma once

#include "ui/DeferredQuickView.h"
#include "DailyAlmanacReminderViewModel.h"
#include "ReminderSettingsViewModel.h"
#include "characters/PetCharacter.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>


namespace quorril {

class AppFeatureActivity;

// The form that collects the profile a fortune reminder carries: a second
// daily-fortune form window whose submit button reads "Save Fortune Details".
class ReminderFortuneProfileForm {
public:
    virtual ~ReminderFortuneProfileForm() = default;
    virtual void show(PetCharacter character) = 0;
    // Orders the form out and marks the daily fortune inactive.
    virtual void close() = 0;
};

// Owns the reminder window (480 x 700, not resizable) with its fortune and
// almanac tabs, and the profile form. At most one fortune add waits for the
// profile; hiding the window drops it.
class DailyAlmanacReminderWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int windowWidth = 480;
    static constexpr int windowHeight = 700;

    using ProfileSubmission = std::function<void(const ReminderFortuneProfile &)>;
    using ProfileFormFactory = std::function<std::unique_ptr<ReminderFortuneProfileForm>(ProfileSubmission onSubmit)>;

    DailyAlmanacReminderWindowController(DailyAlmanacReminderStore &almanacStore,
                                         DailyAlmanacReminderStore &fortuneStore, ProfileFormFactory makeProfileForm,
                                         DailyAlmanacReminderViewModel::Environment environment,
                                         AppFeatureActivity &activity, QObject *parent = nullptr);
    ~DailyAlmanacReminderWindowController() override;

    void show(PetCharacter character);
    // Hides the window and the profile form, and drops a waiting fortune add.
    void close();

    QQuickView *window() const { return m_window.get(); }
    ReminderSettingsViewModel *settings() const { return m_settings; }
    ReminderFortuneProfileForm *profileForm() const { return m_profileForm.get(); }
    bool hasWaitingProfileCompletion() const { return static_cast<bool>(m_fortuneProfileCompletion); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowWillClose();

    QPointer<DailyAlmanacReminderStore> m_almanacStore;
    QPointer<DailyAlmanacReminderStore> m_fortuneStore;
    DailyAlmanacReminderViewModel::Environment m_environment;
    AppFeatureActivity &m_activity;
    mutable DeferredQuickView m_window;
    std::unique_ptr<ReminderFortuneProfileForm> m_profileForm;
    ProfileSubmission m_fortuneProfileCompletion;
    QPointer<ReminderSettingsViewModel> m_settings;
};

} // namespace quorril
