/*
 * Declares a recording double for each feature interface the application delegate reaches through
 * its factory, plus the factory that builds them, a scripted version check and a fixture that
 * wires them to real notification, clock and preference objects. Every double holds a reference to
 * one Journal and appends an entry per call, so a test reads the order of the delegate's calls
 * from a single list. Doubles whose state a test must set or read expose public fields, and the
 * factory keeps non-owning pointers to some of the ones it hands over.
 */
#pragma once

#include "common/AppFeatureActivity.h"
#include "app/AppDelegate.h"
#include "app/AppFeatureFactory.h"
#include "foundation/NotificationCenter.h"
#include "ManualClock.h"
#include "foundation/Preferences.h"
#include "update/AppUpdateChecking.h"
#include "update/AppUpdateManager.h"

#include <QPointer>
#include <QQuickWindow>
#include <QStringList>
#include <QWindow>
#include <memory>
#include <variant>

// Recording doubles of the features the application delegate owns. Every
// call is appended to one shared journal as "<feature>.<operation>[:argument]".
namespace hushwend::test {

using Journal = QStringList;

// Shared by the inline doubles below to format arguments in journal entries.
QString describe(const std::optional<QString> &imei);
QString describe(const std::optional<QRectF> &frame);

// Only prepareForLaunch, refreshCharacterInfos and requireAuthentication are journalled; the state
// queries read the public fields as they stand.
class AccountDouble final : public quorril::AccountControlling {
public:
    explicit AccountDouble(Journal &journal) : m_journal(journal) {}

    void prepareForLaunch() override { m_journal << "account.prepareForLaunch"; }
    bool isAuthenticated() const override { return authenticated; }
    bool hasSessionExpired() const override { return sessionExpired; }
    std::optional<QString> currentCharacterIMEI() const override { return imei; }
    void observeScope(QObject *context, std::function<void()> onAssigned) override;
    void setOnAuthenticationRequired(std::function<void()> handler) override { m_onAuthenticationRequired = std::move(handler); }
    QCoro::Task<> refreshCharacterInfos() override;
    void requireAuthentication(quorril::PetCharacter character, std::function<void()> action) override;

    // Assigns the sign-in state and the current character's identity, as the account manager publishes them.
    void assign(bool isAuthenticated, std::optional<QString> currentIMEI);
    // A successful sign-in runs the pending action.
    void completeSignIn();

    // Setting these fields directly changes what the queries return without notifying observers;
    // assign does both.
    bool authenticated = false;
    bool sessionExpired = false;
    std::optional<QString> imei;
    // The action parked by requireAuthentication while signed out, which completeSignIn runs and
    // clears.
    std::function<void()> pendingAction;

private:
    Journal &m_journal;
    // Each observer is paired with the object whose lifetime bounds it; a destroyed context
    // becomes null and its observer is skipped.
    QList<QPair<QPointer<QObject>, std::function<void()>>> m_observers;
    std::function<void()> m_onAuthenticationRequired;
};

// shown tracks show and hide, and show puts the real window on screen only when drawsFrames is
// set.
class PetWindowDouble final : public quorril::PetWindowControlling {
public:
    explicit PetWindowDouble(Journal &journal) : m_journal(journal) {}
    void show() override
    {
        m_journal << "pet.show";
        shown = true;
        if (drawsFrames)
            window.show();
    }
    void hide() override { m_journal << "pet.hide"; shown = false; }
    void selectDeviceIMEI(const std::optional<QString> &imei) override { m_journal << "pet.selectDeviceIMEI:" + describe(imei); }
    void savePosition() override { m_journal << "pet.savePosition"; }
    void moveToDefaultPosition() override { m_journal << "pet.moveToDefaultPosition"; }
    // The frame is fixed whatever the state, so anchors in journal entries always read "10,20
    // 505x836".
    std::optional<QRectF> petFrame() const override { return QRectF(10, 20, 505, 836); }
    bool isPetOffEveryScreen() const override { return offEveryScreen; }
    // The panel is the member window, whether or not it is on screen.
    const QWindow *panel() const override { return &window; }

    bool shown = false;
    bool offEveryScreen = false;
    // Whether show() puts the panel on screen, where it draws frames.
    bool drawsFrames = false;
    QQuickWindow window;

private:
    Journal &m_journal;
};

class ConversationDouble final : public quorril::ConversationWindowControlling {
public:
    explicit ConversationDouble(Journal &journal) : m_journal(journal) {}
    // The two overloads journal under different operations, show and showSending, so a test can
    // tell the two kinds of opening apart. In showSending the sent text comes before "@" and the
    // anchor.
    void showConversation(const std::optional<QRectF> &anchor) override { m_journal << "conversation.show:" + describe(anchor); }
    void showConversation(const QString &sending, const std::optional<QRectF> &anchor) override
    {
        m_journal << "conversation.showSending:" + sending + "@" + describe(anchor);
    }
    void hideAll() override { m_journal << "conversation.hideAll"; }
    void clearForSignOut() override { m_journal << "conversation.clearForSignOut"; }
    void stopSpeech() override { m_journal << "conversation.stopSpeech"; }
    void prepareForApplicationTermination() override { m_journal << "conversation.prepareForApplicationTermination"; }

private:
    Journal &m_journal;
};

class MeditationDouble final : public quorril::MeditationWindowControlling {
public:
    explicit MeditationDouble(Journal &journal) : m_journal(journal) {}
    void show(quorril::PetCharacter character) override { m_journal << "meditation.show:" + character.rawValue(); }
    void stop() override { m_journal << "meditation.stop"; }
    void orderOut() override { m_journal << "meditation.orderOut"; }

private:
    Journal &m_journal;
};

// One class serves both fortune forms; the name given by the factory prefixes its journal entries.
class FortuneFormDouble final : public quorril::FortuneFormWindowControlling {
public:
    FortuneFormDouble(Journal &journal, QString name, quorril::FortunePromptSubmission onSubmit)
        : onSubmit(std::move(onSubmit)), m_journal(journal), m_name(std::move(name)) {}
    void show(quorril::PetCharacter character) override { m_journal << m_name + ".show:" + character.rawValue(); }
    void orderOut() override { m_journal << m_name + ".orderOut"; }

    // The submission callback the delegate supplied, kept public so a test can trigger a
    // submission.
    quorril::FortunePromptSubmission onSubmit;

private:
    Journal &m_journal;
    QString m_name;
};

class LoginDouble final : public quorril::LoginWindowControlling {
public:
    explicit LoginDouble(Journal &journal) : m_journal(journal) {}
    void show() override { m_journal << "login.show"; }
    void close(bool completed) override { m_journal << QStringLiteral("login.close:%1").arg(completed); }

private:
    Journal &m_journal;
};

class MusicDouble final : public quorril::MusicPlayerWindowControlling {
public:
    explicit MusicDouble(Journal &journal) : m_journal(journal) {}
    void show(quorril::PetCharacter character) override { m_journal << "music.show:" + character.rawValue(); }
    void stop() override { m_journal << "music.stop"; }
    void selectDeviceIMEI(const std::optional<QString> &imei) override { m_journal << "music.selectDeviceIMEI:" + describe(imei); }
    void orderOut() override { m_journal << "music.orderOut"; }

private:
    Journal &m_journal;
};

class UpdateWindowDouble final : public quorril::AppUpdateWindowControlling {
public:
    explicit UpdateWindowDouble(Journal &journal) : m_journal(journal) {}
    // visible becomes true on the first confirmation and stays so unless a test clears it.
    void showConfirmation() override { m_journal << "update.showConfirmation"; visible = true; }
    bool isPanelVisible() const override { return visible; }

    bool visible = false;

private:
    Journal &m_journal;
};

class ReminderWindowDouble final : public quorril::DailyAlmanacReminderWindowControlling {
public:
    explicit ReminderWindowDouble(Journal &journal) : m_journal(journal) {}
    void show(quorril::PetCharacter character) override { m_journal << "reminders.show:" + character.rawValue(); }
    void close() override { m_journal << "reminders.close"; }

private:
    Journal &m_journal;
};

// Answers whether the trimmed identity changed, as the reminder stores do.
class ReminderStoreDouble final : public quorril::DailyAlmanacReminderScoping {
public:
    ReminderStoreDouble(Journal &journal, QString name) : m_journal(journal), m_name(std::move(name)) {}
    bool selectDeviceIMEI(const std::optional<QString> &imei) override;

private:
    Journal &m_journal;
    QString m_name;
    // The last trimmed identity. It starts empty, so a first call with an absent or blank identity
    // reports no change.
    QString m_scope;
};

class SchedulerDouble final : public quorril::DailyAlmanacReminderScheduling {
public:
    explicit SchedulerDouble(Journal &journal) : m_journal(journal) {}
    void start() override { m_journal << "scheduler.start"; }
    void stop() override { m_journal << "scheduler.stop"; }

private:
    Journal &m_journal;
};

// Held by the factory for its whole life rather than built per request.
class DeliveriesDouble final : public quorril::ReminderDeliveryClearing {
public:
    explicit DeliveriesDouble(Journal &journal) : m_journal(journal) {}
    void removeAllDeliveries() override { m_journal << "deliveries.removeAll"; }

private:
    Journal &m_journal;
};

// Builds every double and keeps a pointer to each for the test to inspect.
class FeatureFactoryDouble final : public quorril::AppFeatureFactory {
public:
    // account and deliveries are members returned by address, so every call gets the same object;
    // all other controllers are built fresh on each make call.
    explicit FeatureFactoryDouble(Journal &journal) : accountDouble(journal), deliveries(journal), m_journal(journal) {}

    quorril::AccountControlling *account() override { return &accountDouble; }
    std::unique_ptr<quorril::DailyAlmanacReminderScoping> makeDailyAlmanacReminderStore() override;
    std::unique_ptr<quorril::DailyAlmanacReminderScoping> makeDailyFortuneReminderStore() override;
    std::unique_ptr<quorril::PetWindowControlling> makePetWindowController() override;
    std::unique_ptr<quorril::ConversationWindowControlling> makeConversationWindowController() override;
    std::unique_ptr<quorril::MeditationWindowControlling> makeMeditationWindowController() override;
    std::unique_ptr<quorril::LoginWindowControlling> makeLoginWindowController() override;
    std::unique_ptr<quorril::FortuneFormWindowControlling> makeDailyFortuneWindowController(quorril::FortunePromptSubmission onSubmit) override;
    std::unique_ptr<quorril::FortuneFormWindowControlling> makeFortuneTellingWindowController(quorril::FortunePromptSubmission onSubmit) override;
    std::unique_ptr<quorril::MusicPlayerWindowControlling> makeMusicPlayerWindowController() override;
    std::unique_ptr<quorril::AppUpdateWindowControlling> makeAppUpdateWindowController(quorril::AppUpdateManager &manager) override;
    std::unique_ptr<quorril::DailyAlmanacReminderWindowControlling> makeDailyAlmanacReminderWindowController() override;
    std::unique_ptr<quorril::DailyAlmanacReminderScheduling> makeDailyAlmanacReminderScheduler() override;
    quorril::ReminderDeliveryClearing *reminderDeliveries() override { return &deliveries; }

    AccountDouble accountDouble;
    DeliveriesDouble deliveries;
    // Null until the matching make call, then the most recently built controller of that kind.
    PetWindowDouble *pet = nullptr;
    FortuneFormDouble *dailyFortune = nullptr;
    FortuneFormDouble *fortuneTelling = nullptr;
    UpdateWindowDouble *updateWindow = nullptr;

private:
    Journal &m_journal;
};

// A version check that answers what the test set, after `delayMs` on the given sleep.
class UpdateCheckerDouble final : public quorril::AppUpdateChecking {
public:
    // Answers from answer, optionally after awaiting wait; an error answer is thrown as an
    // exception.
    QCoro::Task<quorril::AppUpdateInfo> check(QString currentVersion) override;

    // A release, or the error the check fails with.
    std::variant<quorril::AppUpdateInfo, quorril::AppUpdateError> answer = quorril::AppUpdateInfo::noUpdate();
    // When set, the check waits for it before answering.
    std::function<QCoro::Task<>()> wait;
};

// One delegate with every feature as a recording double, in-memory preferences
// and a version check that answers what `checker` is told.
struct DelegateFixture {
    // Builds the update manager around the checker; no delegate exists until makeDelegate or
    // launch is called.
    DelegateFixture();

    // The delegate, built but not launched.
    quorril::AppDelegate &makeDelegate();
    // Builds a fresh delegate and runs its launch handling.
    quorril::AppDelegate &launch();
    // Posts the named notification on the shared center.
    void post(const char *name) { center.post(QString::fromLatin1(name)); }

    // Declared first, so it is destroyed last, after every double that appends to it.
    Journal journal;
    quorril::ManualClock clock;
    quorril::NotificationCenter center;
    quorril::Preferences preferences;
    // Built from clock and center, which must be declared before it.
    quorril::AppFeatureActivity activity;
    FeatureFactoryDouble factory;
    // Owned by updates and set in the constructor.
    UpdateCheckerDouble *checker = nullptr;
    std::unique_ptr<quorril::AppUpdateManager> updates;
    // Declared last, so the delegate is destroyed first, before the manager, factory and center it
    // was given.
    std::unique_ptr<quorril::AppDelegate> delegate;
};

} // namespace hushwend::test
