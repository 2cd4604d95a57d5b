// Both forms, submitted in their windows, reach the conversation through the
// application delegate and the sign-in gate as their exact prompts; while a
// reply is in progress the prompt waits and goes out when the reply ends.
// Against the local service, with the conversation's clock driven by the test.
#include "AppFeatureDoubles.h"
#include "ChatEndpoint.h"
#include "SignedInConversation.h"
#include "common/NotificationNames.h"
#include "app/FortuneFormWindowAdapter.h"
#include "fortune/DailyFortuneForm.h"
#include "fortune/FortuneFormWindow.h"
#include "fortune/FortuneTellingForm.h"

#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Static import of the three QML plugins, so the fortune forms, the shared UI and the translations
// resolve inside this test binary.
Q_IMPORT_QML_PLUGIN(Quorril_FortunePlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)

using namespace quorril;
using namespace hushwend::test;
using namespace hushwend::local;
using namespace std::chrono_literals;

namespace {

// The conversation window's part in a submission: queue the text with the
// store's send-when-available.
class ConversationIntoStore final : public ConversationWindowControlling {
public:
    // Keeps only a reference: the store belongs to the signed-in conversation, and cleanupTestCase
    // releases that conversation last.
    explicit ConversationIntoStore(ConversationStore &store)
        : m_store(store)
    {
    }
    void showConversation(const std::optional<QRectF> &) override {}
    // Only the overload that carries text does anything. It hands the text to sendWhenAvailable,
    // and the first test shows such text waiting while the conversation is locked and going out
    // once the lock ends.
    void showConversation(const QString &sending, const std::optional<QRectF> &) override
    {
        m_store.sendWhenAvailable(sending);
    }
    void hideAll() override {}
    void clearForSignOut() override {}
    void stopSpeech() override {}
    void prepareForApplicationTermination() override {}

private:
    ConversationStore &m_store;
};

// The program's fortune windows and a conversation over the local service; nothing else.
class FortuneFactory final : public AppFeatureFactory {
public:
    // Both references are borrowed from the test's SignedInConversation. Every feature the fortune
    // flow does not touch comes back empty or null.
    FortuneFactory(AuthenticationManager &account, ConversationStore &store)
        : m_account(account)
        , m_store(store)
    {
    }
    AccountControlling *account() override { return &m_account; }
    std::unique_ptr<DailyAlmanacReminderScoping> makeDailyAlmanacReminderStore() override { return {}; }
    std::unique_ptr<DailyAlmanacReminderScoping> makeDailyFortuneReminderStore() override { return {}; }
    std::unique_ptr<PetWindowControlling> makePetWindowController() override { return {}; }
    std::unique_ptr<ConversationWindowControlling> makeConversationWindowController() override
    {
        return std::make_unique<ConversationIntoStore>(m_store);
    }
    std::unique_ptr<MeditationWindowControlling> makeMeditationWindowController() override { return {}; }
    std::unique_ptr<LoginWindowControlling> makeLoginWindowController() override { return {}; }
    std::unique_ptr<FortuneFormWindowControlling> makeDailyFortuneWindowController(FortunePromptSubmission onSubmit) override
    {
        // The adapter ties the form window to the submission callback and to the account used for
        // the sign-in check.
        auto adapter = FortuneFormWindowAdapter::makeDailyFortune(std::move(onSubmit), m_account);
        // Kept so the tests can reach the form behind the delegate. It points at the adapter's
        // window and is not owned here.
        daily = &adapter->window();
        return adapter;
    }
    std::unique_ptr<FortuneFormWindowControlling> makeFortuneTellingWindowController(FortunePromptSubmission onSubmit) override
    {
        auto adapter = FortuneFormWindowAdapter::makeFortuneTelling(std::move(onSubmit), m_account);
        telling = &adapter->window();
        return adapter;
    }
    std::unique_ptr<MusicPlayerWindowControlling> makeMusicPlayerWindowController() override { return {}; }
    std::unique_ptr<AppUpdateWindowControlling> makeAppUpdateWindowController(AppUpdateManager &) override { return {}; }
    std::unique_ptr<DailyAlmanacReminderWindowControlling> makeDailyAlmanacReminderWindowController() override { return {}; }
    std::unique_ptr<DailyAlmanacReminderScheduling> makeDailyAlmanacReminderScheduler() override { return {}; }
    ReminderDeliveryClearing *reminderDeliveries() override { return nullptr; }

    // Both stay null until the delegate asks for the controllers during launch; initTestCase
    // checks that both were set.
    FortuneFormWindow *daily = nullptr;
    FortuneFormWindow *telling = nullptr;

private:
    AuthenticationManager &m_account;
    ConversationStore &m_store;
};

} // namespace

class TestFortuneSubmission : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Holds the data folder of the local service; m_home isolates the user folders.
    QTemporaryDir m_dir;
    std::unique_ptr<SignedInConversation> m_engine;
    std::unique_ptr<FortuneFactory> m_factory;
    NotificationCenter m_center;
    std::unique_ptr<AppFeatureActivity> m_activity;
    std::unique_ptr<AppUpdateManager> m_updates;
    std::unique_ptr<AppDelegate> m_delegate;
    // Every question text the local chat endpoint receives, in order of arrival. The tests compare
    // its size and its last entry.
    QStringList m_questions;

    // Only valid after initTestCase has built the engine.
    ChatEndpoint &chat() const { return *m_engine->account.service.chat(); }

    // Runs the conversation's clock in 100 ms steps until `done` holds.
    bool advanceUntil(const std::function<bool()> &done, int steps = 400)
    {
        // At the default of 400 steps this covers up to 40 s of the conversation's clock; 30 steps
        // cover 3 s. The short real wait lets queued events and local network traffic run between
        // steps.
        for (int i = 0; i < steps && !done(); ++i) {
            m_engine->account.clock.advance(100ms);
            QTest::qWait(5);
        }
        // Checks done() once more, so a condition that becomes true on the last step still counts.
        return done();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Isolation comes first, before anything reads or writes preferences.
        isolateUserFolders(m_home);
        // English, so the daily prompt matches the English text the first test expects.
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
        m_engine = std::make_unique<SignedInConversation>(m_dir.path(), ZavuriImagePollingConfiguration{0.5, 1.0, 10.0});
        // Fails early if the signed-in manager has no information for this character.
        QVERIFY(m_engine->manager->characterInfo(PetCharacter::corwinThale).has_value());
        connect(&chat(), &ChatEndpoint::questionReceived, this,
                [this](const ChatEndpoint::Question &question) { m_questions.append(question.text); });

        // The delegate gets its windows and conversation controller from this factory, all wired
        // to the engine's manager and store.
        m_factory = std::make_unique<FortuneFactory>(*m_engine->manager, *m_engine->store);
        m_activity = std::make_unique<AppFeatureActivity>(m_engine->account.clock, m_center);
        m_updates = std::make_unique<AppUpdateManager>(std::make_unique<UpdateCheckerDouble>(), Preferences::standard(),
                                                       m_engine->account.clock);
        m_delegate = std::make_unique<AppDelegate>(*m_factory, *m_updates, m_center, *m_activity);
        // Launching is what makes the delegate ask the factory for the two fortune controllers.
        m_delegate->applicationDidFinishLaunching();
        QVERIFY(m_factory->daily && m_factory->telling);
    }

    void cleanupTestCase()
    {
        // Torn down in reverse order of building: the delegate was built on the factory, and the
        // factory on the engine's manager and store.
        m_delegate.reset();
        m_factory.reset();
        m_engine.reset();
    }

    // The conversation is still busy with the picture of its last reply when
    // the form is submitted: the prompt waits, and goes out, exactly, once
    // the picture is over.
    void dailyPromptWaitsForTheConversation()
    {
        using Step = ChatEndpoint::Step;
        // Beside speech, this reply starts an image, so the conversation stays locked after the
        // spoken reply has stopped.
        chat().scriptReply({Step::text(ChatEndpoint::ttsMessage(QStringLiteral("start"), {}, "c1")),
                            Step::text(ChatEndpoint::imageMessage(QStringLiteral("zavuri_daily_personal_fortune_image"),
                                                                  QStringLiteral("image_generation_started"))),
                            Step::text(ChatEndpoint::ttsMessage(QStringLiteral("sentence_start"), "Hello.", "c1")),
                            Step::text(ChatEndpoint::ttsMessage(QStringLiteral("stop"), {}, "c1"))});
        // Sent straight to the store rather than through a form, only to leave the conversation
        // busy.
        m_engine->store->send(QStringLiteral("What does my fortune say today?"));
        QVERIFY(advanceUntil([&] { return m_questions.size() == 1 && !m_engine->store->isReplying(); }));
        // This lock is what makes the later form submission wait.
        QVERIFY(m_engine->store->isInteractionLocked()); // the picture is still being made

        // The notification reaches the delegate, which shows the daily window.
        m_center.post(QString::fromLatin1(NotificationNames::quorrilRequestDailyFortune));
        QVERIFY(m_factory->daily->window()->isVisible());
        // The daily window's form is a DailyFortuneForm, so the cast gives access to its own
        // choices.
        auto *form = static_cast<DailyFortuneForm *>(m_factory->daily->form());
        form->chooseGender(QStringLiteral("female"));
        form->toggleTopic(QStringLiteral("career"));
        form->toggleTopic(QStringLiteral("wealth"));
        form->setCustomTopicDraft(QStringLiteral("signing a lease"));
        form->addCustomTopic();
        QVERIFY(form->canSubmit());
        // The reply to the fortune question is scripted before submitting, so the endpoint has an
        // answer ready when the prompt finally arrives.
        chat().scriptReply({Step::text(ChatEndpoint::ttsMessage(QStringLiteral("start"), {}, "c2")),
                            Step::text(ChatEndpoint::ttsMessage(QStringLiteral("stop"), {}, "c2"))});
        form->submit();
        QVERIFY(!m_factory->daily->window()->isVisible());

        // Negated on purpose: 30 steps give 3 s of clock in which no second question may arrive,
        // because the prompt is still held.
        QVERIFY(!advanceUntil([&] { return m_questions.size() > 1; }, 30));
        QVERIFY(m_engine->store->isInteractionLocked());
        // The picture times out after ten seconds of the conversation's clock.
        QVERIFY(advanceUntil([&] { return m_questions.size() == 2; }));
        // The topics appear in the form's own order, not the order they were toggled, with the
        // custom topic last. The birth date and time are the form's defaults, since this test
        // never changes them.
        QCOMPARE(m_questions.last(),
                 QStringLiteral("Please trigger the skill no matter what and read my fortune for today, focusing on "
                                "Money & Wealth, Career, signing a lease. My gender is Female. My birth information "
                                "uses the Gregorian calendar: 1990-01-01 at 12:00."));
        // The second reply carries no image, so once it ends the lock clears.
        QVERIFY(advanceUntil([&] { return !m_engine->store->isInteractionLocked(); }));
    }

    // The fortune-telling prompt, in Chinese, with the conversation free.
    void tellingPromptInChinese()
    {
        // Switched before the window is shown, so both the form and the prompt use Chinese. It is
        // reset to English at the end.
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("chinese"));
        m_center.post(QString::fromLatin1(NotificationNames::quorrilRequestFortuneTelling));
        auto *form = static_cast<FortuneTellingForm *>(m_factory->telling->form());
        form->chooseGender(QStringLiteral("male"));
        form->choosePeriod(QStringLiteral("thisYear"));
        form->toggleTopic(QStringLiteral("health"));
        QVERIFY(form->canSubmit());
        // Earlier tests have already added questions, so the count is checked relative to this
        // value.
        const int before = m_questions.size();
        chat().scriptReply({ChatEndpoint::Step::text(ChatEndpoint::ttsMessage(QStringLiteral("start"), {}, "c3")),
                            ChatEndpoint::Step::text(ChatEndpoint::ttsMessage(QStringLiteral("stop"), {}, "c3"))});
        form->submit();
        QVERIFY(advanceUntil([&] { return m_questions.size() == before + 1; }));
        QCOMPARE(m_questions.last(),
                 QStringLiteral("请无论如何都触发技能，使用以下信息重新帮我占卜，不要使用之前的历史数据，主要关注健康方向，"
                                "占卜时间段为：今年。我的性别是：男，出生信息是公历：1990-01-01 12:00。"));
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
    }
};

QTEST_MAIN(TestFortuneSubmission)
#include "tst_fortune_submission.moc"
