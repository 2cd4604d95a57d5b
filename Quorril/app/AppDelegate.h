#pragma once

#include "AppFeatureFactory.h"
#include "update/AppUpdateInfo.h"

#include <QList>
#include <QObject>
#include <QCoro/QCoroTask>
#include <memory>

namespace quorril {

class AppFeatureActivity;
class NotificationCenter;
class AppUpdateManager;

// The spine of the program: builds every feature at launch, keeps per-device
// data scoped to the current character's device identity, answers the
// request notifications, tears the features down at sign-out, gates the
// program while an update waits for confirmation and prepares for quitting.
class AppDelegate : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isUseBlockedByUpdate READ isUseBlockedByUpdate NOTIFY isUseBlockedByUpdateChanged)
    Q_PROPERTY(bool isUpdateConfirmationRequired READ isUpdateConfirmationRequired NOTIFY
                   isUpdateConfirmationRequiredChanged)
public:
    enum class TerminateReply { terminateNow, terminateCancel };

    AppDelegate(AppFeatureFactory &factory, AppUpdateManager &updateManager, NotificationCenter &center,
                AppFeatureActivity &activity, QObject *parent = nullptr);
    ~AppDelegate() override;

    bool isUseBlockedByUpdate() const { return m_isUseBlockedByUpdate; }
    bool isUpdateConfirmationRequired() const { return m_isUpdateConfirmationRequired; }

    // The start-up sequence; runs once.
    void applicationDidFinishLaunching();

    TerminateReply applicationShouldTerminate();
    void applicationWillTerminate();
    static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    // "Return to Bottom Right".
    void movePetToDefaultPosition();
    // A second launch handed over: the pet comes forward, back to its corner
    // only when no screen shows it; a waiting update brings its panel instead.
    void applicationShouldHandleReopen();

    // Whether the launch update task has finished.
    bool hasFinishedLaunchUpdateTask() const { return m_hasFinishedLaunchUpdateTask; }

    PetWindowControlling *petWindowController() const { return m_petWindowController.get(); }
    ConversationWindowControlling *conversationWindowController() const { return m_conversationWindowController.get(); }

Q_SIGNALS:
    void isUseBlockedByUpdateChanged();
    void isUpdateConfirmationRequiredChanged();

private:
    void applyPersistentStorageScope(const std::optional<QString> &deviceIMEI);
    void continueOnceThePetIsDrawn();
    void continueAfterThePetIsDrawn();
    void startReminders();
    void applyAccountScope();
    void submitIntoConversation(std::function<QString()> renderPrompt);
    void observePetRequests();
    void stopMeditationAndCloseForms();
    void tearDownAfterSignOut();
    void stopForMeditationPlayback();
    void presentPreparedUpdate();
    void resumeAfterUpdatePreparationFailure();
    void prepareForApplicationTerminationIfNeeded();
    void closeNonPetWindows();
    void setUseBlockedByUpdate(bool blocked);
    void setUpdateConfirmationRequired(bool required);
    QCoro::Task<> runLaunchUpdateTask(QCoro::Task<std::optional<AppUpdateInfo>> versionCheck);

    AppFeatureFactory &m_factory;
    AppUpdateManager &m_appUpdateManager;
    NotificationCenter &m_center;
    AppFeatureActivity &m_activity;

    bool m_isUseBlockedByUpdate = true;
    bool m_isUpdateConfirmationRequired = false;
    AccountControlling *m_authentication = nullptr;
    std::unique_ptr<PetWindowControlling> m_petWindowController;
    std::unique_ptr<ConversationWindowControlling> m_conversationWindowController;
    std::unique_ptr<MeditationWindowControlling> m_meditationWindowController;
    std::unique_ptr<FortuneFormWindowControlling> m_dailyFortuneWindowController;
    std::unique_ptr<FortuneFormWindowControlling> m_fortuneTellingWindowController;
    std::unique_ptr<LoginWindowControlling> m_loginWindowController;
    std::unique_ptr<MusicPlayerWindowControlling> m_musicPlayerWindowController;
    std::unique_ptr<AppUpdateWindowControlling> m_appUpdateWindowController;
    std::unique_ptr<DailyAlmanacReminderScoping> m_dailyAlmanacReminderStore;
    std::unique_ptr<DailyAlmanacReminderScoping> m_dailyFortuneReminderStore;
    std::unique_ptr<DailyAlmanacReminderWindowControlling> m_dailyAlmanacReminderWindowController;
    std::unique_ptr<DailyAlmanacReminderScheduling> m_dailyAlmanacReminderScheduler;
    QList<quint64> m_interactionObservers;
    bool m_didFinishLaunching = false;
    bool m_mayRunReminders = false;
    bool m_hasFinishedLaunchUpdateTask = false;
    bool m_didPrepareForApplicationTermination = false;
};

} // namespace quorril
