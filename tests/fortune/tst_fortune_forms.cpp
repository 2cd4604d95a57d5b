// The state of both fortune forms: restoring the device's draft, own topics,
// the submit rule against the conversation's replying state, submission and
// what is written when.
#include "conversation/ConversationActivityState.h"
#include "fortune/DailyFortuneForm.h"
#include "fortune/DailyFortuneFormDraft.h"
#include "fortune/FortuneTellingForm.h"
#include "fortune/FortuneTellingFormDraft.h"
#include "ManualClock.h"
#include "foundation/Preferences.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace quorril;

namespace {

// Records the last submission of each kind with its language, and how many submissions happened in
// all.
struct Submitted {
    std::optional<DailyFortuneRequest> daily;
    std::optional<FortuneTellingRequest> telling;
    std::optional<AppLanguage> language;
    int count = 0;
};

} // namespace

class TestFortuneForms : public QObject {
    Q_OBJECT

    std::unique_ptr<Preferences> m_preferences;
    // 2026-12-14 10:00 UTC
    ManualClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC)};
    Submitted m_submitted;
    // The device identity the forms are built with; the preference keys for drafts and own topics
    // end in it, as the ".imei.8600" keys show. init restores it.
    std::optional<QString> m_imei = QStringLiteral("8600");

    // Every form gets the corwinThale character, the current identity, this test's preferences,
    // the process-wide activity state and the fixed clock.
    FortuneFormContext context()
    {
        return {PetCharacter::corwinThale, m_imei, *m_preferences, ConversationActivityState::shared(), m_clock};
    }

    std::unique_ptr<DailyFortuneForm> dailyForm()
    {
        // The callback stands in for sending the request. It records the request and language and
        // counts calls, so tests can see whether submit went through.
        return std::make_unique<DailyFortuneForm>(context(), L10nKey::dailyFortuneCalculate,
                                                  [this](const DailyFortuneRequest &request, AppLanguage language) {
                                                      m_submitted.daily = request;
                                                      m_submitted.language = language;
                                                      ++m_submitted.count;
                                                  });
    }

    std::unique_ptr<FortuneTellingForm> tellingForm()
    {
        return std::make_unique<FortuneTellingForm>(context(),
                                                    [this](const FortuneTellingRequest &request, AppLanguage language) {
                                                        m_submitted.telling = request;
                                                        m_submitted.language = language;
                                                        ++m_submitted.count;
                                                    });
    }

    // Either form behind the common model interface, for tests that run on both.
    std::unique_ptr<FortuneFormModel> form(bool telling)
    {
        if (telling)
            return tellingForm();
        return dailyForm();
    }

    std::optional<DailyFortuneFormDraft> storedDailyDraft() const
    {
        // The daily draft as stored for the current identity; empty when nothing was written.
        return DailyFortuneFormDraftStore::load(m_imei, *m_preferences);
    }

private Q_SLOTS:
    void init()
    {
        // A new Preferences for each test, so drafts and own topics don't carry over; the language
        // is English unless a test changes it.
        m_preferences = std::make_unique<Preferences>(QString{});
        m_preferences->setString("quorril.language", "english");
        m_submitted = {};
        m_imei = QStringLiteral("8600");
        // The activity state is shared by every form and outlives each test, so a test that left
        // it replying would block submission in the next.
        ConversationActivityState::shared().setReplying(false);
    }

    void bothForms_data()
    {
        QTest::addColumn<bool>("telling");
        QTest::newRow("daily fortune") << false;
        QTest::newRow("fortune telling") << true;
    }

    // Tests that cover both forms reuse these rows.
    void openingAndClosingWritesNothing_data() { bothForms_data(); }
    void openingAndClosingWritesNothing()
    {
        QFETCH(bool, telling);
        DailyFortuneFormDraft draft;
        draft.gender = DailyFortuneGender::male;
        draft.birthDate = QDateTime(QDate(1980, 5, 6), QTime(0, 0), Qt::UTC);
        draft.birthTime = QDateTime(QDate(2001, 1, 1), QTime(3, 0), Qt::UTC);
        // A stored draft exists before the spy starts, so restoring it must not count as a write.
        DailyFortuneFormDraftStore::save(draft, m_imei, *m_preferences);
        QSignalSpy writes(m_preferences.get(), &Preferences::valueChanged);
        // A form is created and destroyed at once, then another is opened: neither restoring nor
        // closing writes anything.
        form(telling).reset();
        auto open = form(telling);
        open->chooseGender(QStringLiteral("female"));
        QCOMPARE(writes.count(), 1); // the first change is the first write
    }

    // A draft brings back every field; selected own topics that were deleted
    // since are dropped, unknown topic ids are kept.
    void restoresTheDraft()
    {
        // Own topics saved for this identity. The draft below selects one of them and one that
        // isn't saved.
        m_preferences->setStringList("quorril.fortuneTelling.customTopics.imei.8600", {"move", "rent"});
        FortuneTellingFormDraft draft;
        draft.gender = DailyFortuneGender::female;
        draft.birthDate = QDateTime(QDate(1985, 3, 4), QTime(0, 0), Qt::UTC);
        draft.birthTime = QDateTime(QDate(2001, 1, 1), QTime(6, 45), Qt::UTC);
        draft.period = FortuneTellingPeriod::nextYear;
        draft.topicIDs = QSet<QString>{"love", "unknown"};
        draft.selectedCustomTopics = QSet<QString>{"rent", "deleted"};
        draft.customTopicDraft = "half";
        FortuneTellingFormDraftStore::save(draft, m_imei, *m_preferences);

        auto form = tellingForm();
        QCOMPARE(form->gender(), DailyFortuneGender(DailyFortuneGender::female));
        QCOMPARE(form->birthDate(), draft.birthDate);
        QCOMPARE(form->birthTime(), draft.birthTime);
        // The period comes back as its raw string.
        QCOMPARE(form->periodRawValue(), QStringLiteral("nextYear"));
        QCOMPARE(form->selectedTopicIDs(), (QSet<QString>{"love", "unknown"}));
        QCOMPARE(form->savedCustomTopics(), (QStringList{"move", "rent"}));
        QCOMPARE(form->selectedCustomTopics(), QSet<QString>{"rent"});
        QCOMPARE(form->customTopicDraft(), QStringLiteral("half"));
    }

    void addingOwnTopics_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("saved");
        // Typed text is trimmed and blank text can't be added. A variant of a saved topic that
        // differs only in letter case counts as a duplicate. A preset's title can be an own topic,
        // and accented letters make a different topic.
        QTest::newRow("trimmed") << "  Family plans\n" << true << "Family plans";
        QTest::newRow("blank") << " \t\n" << false << "";
        QTest::newRow("other letter case of a saved topic") << "RENT" << false << "";
        QTest::newRow("a preset title") << "Career" << true << "Career";
        QTest::newRow("accents count") << "rént" << true << "rént";
    }

    void addingOwnTopics()
    {
        // "rent" is already saved, so every row is checked against it.
        m_preferences->setStringList("quorril.dailyFortune.customTopics.imei.8600", {"rent"});
        auto form = dailyForm();
        QFETCH(QString, typed);
        QFETCH(bool, added);
        QFETCH(QString, saved);
        form->setCustomTopicDraft(typed);
        QCOMPARE(form->canAddCustomTopic(), added);
        // Called even when adding isn't allowed, to check that it then changes nothing.
        form->addCustomTopic();
        // A new topic goes after the saved ones, is selected and empties the field. A refused one
        // leaves the list, the selection and the typed text as they were.
        const QStringList expected = added ? QStringList{"rent", saved} : QStringList{"rent"};
        QCOMPARE(form->savedCustomTopics(), expected);
        QCOMPARE(m_preferences->stringListValue("quorril.dailyFortune.customTopics.imei.8600"), expected);
        QCOMPARE(form->selectedCustomTopics().contains(saved), added);
        QCOMPARE(form->customTopicDraft(), added ? QString() : typed);
        // The draft follows: the new topic selected, the field empty.
        QCOMPARE(storedDailyDraft().has_value(), true);
        // In the refused cases the draft exists too, because setting the field text already wrote
        // it.
        QCOMPARE(storedDailyDraft()->customTopicDraft, form->customTopicDraft());
    }

    void removingOwnTopics()
    {
        // The saved list holds an exact duplicate and a variant in another letter case.
        m_preferences->setStringList("quorril.fortuneTelling.customTopics.imei.8600", {"rent", "Rent", "move", "rent"});
        auto form = tellingForm();
        form->chooseGender("male");
        form->choosePeriod("thisYear");
        form->toggleCustomTopic("rent");
        form->setCustomTopicDraft("typing");
        // The form is submittable only through the selected own topic.
        QVERIFY(form->canSubmit());
        QSignalSpy canSubmitChanged(form.get(), &FortuneFormModel::canSubmitChanged);

        // Removal matches exactly: both "rent" entries go, "Rent" stays, and the rest keep their
        // order.
        form->removeCustomTopic("rent");
        QCOMPARE(form->savedCustomTopics(), (QStringList{"Rent", "move"}));
        QCOMPARE(m_preferences->stringListValue("quorril.fortuneTelling.customTopics.imei.8600"),
                 (QStringList{"Rent", "move"}));
        // The removed topic leaves the selection. The form can then no longer be submitted, and it
        // announces this through canSubmitChanged. The typed text is untouched, and the stored
        // draft's selection is emptied.
        QVERIFY(form->selectedCustomTopics().isEmpty());
        QVERIFY(!form->canSubmit());
        QVERIFY(!canSubmitChanged.isEmpty());
        QCOMPARE(form->customTopicDraft(), QStringLiteral("typing"));
        QVERIFY(FortuneTellingFormDraftStore::load(m_imei, *m_preferences)->selectedCustomTopics->isEmpty());
    }

    void canSubmit_data()
    {
        QTest::addColumn<bool>("telling");
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("ownTopic");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("expected");
        // The rows show the rules. A gender is needed, and so is at least one selected preset or
        // own topic. Typed text doesn't count, but an id outside the preset table does. Fortune
        // telling also needs a period.
        QTest::newRow("daily: nothing chosen") << false << "" << "" << "" << "" << "" << false;
        QTest::newRow("daily: topic without gender") << false << "" << "" << "love" << "" << "" << false;
        QTest::newRow("daily: gender and only typed text") << false << "male" << "" << "" << "" << "rent" << false;
        QTest::newRow("daily: gender and a preset topic") << false << "male" << "" << "love" << "" << "" << true;
        QTest::newRow("daily: gender and an own topic") << false << "female" << "" << "" << "rent" << "" << true;
        QTest::newRow("daily: an id outside the table") << false << "female" << "" << "horoscope" << "" << "" << true;
        QTest::newRow("telling: no period") << true << "male" << "" << "love" << "" << "" << false;
        QTest::newRow("telling: complete") << true << "male" << "nextTwoYears" << "love" << "" << "" << true;
        QTest::newRow("telling: own topic only") << true << "male" << "thisYear" << "" << "rent" << "" << true;
    }

    void canSubmit()
    {
        QFETCH(bool, telling);
        QFETCH(QString, gender);
        QFETCH(QString, period);
        QFETCH(QString, topic);
        QFETCH(QString, ownTopic);
        QFETCH(QString, typed);
        QFETCH(bool, expected);
        m_preferences->setStringList(telling ? "quorril.fortuneTelling.customTopics.imei.8600"
                                             : "quorril.dailyFortune.customTopics.imei.8600",
                                     {"rent"});
        auto form = this->form(telling);
        // An empty string leaves the gender unchosen.
        form->chooseGender(gender);
        if (telling)
            static_cast<FortuneTellingForm *>(form.get())->choosePeriod(period);
        if (!topic.isEmpty())
            form->toggleTopic(topic);
        if (!ownTopic.isEmpty())
            form->toggleCustomTopic(ownTopic);
        form->setCustomTopicDraft(typed);
        QCOMPARE(form->canSubmit(), expected);
        // submit is called whatever canSubmit says; the callback runs only when it was true.
        form->submit();
        QCOMPARE(m_submitted.count, expected ? 1 : 0);
    }

    // A streaming reply holds submission back; its end frees the same form.
    void replyingBlocksSubmission_data() { bothForms_data(); }
    void replyingBlocksSubmission()
    {
        QFETCH(bool, telling);
        auto form = this->form(telling);
        form->chooseGender("female");
        if (telling)
            static_cast<FortuneTellingForm *>(form.get())->choosePeriod("nextYear");
        form->toggleTopic("love");
        QSignalSpy canSubmitChanged(form.get(), &FortuneFormModel::canSubmitChanged);

        // Each change of the shared replying flag emits canSubmitChanged once on the open form.
        ConversationActivityState::shared().setReplying(true);
        QCOMPARE(canSubmitChanged.count(), 1);
        QVERIFY(!form->canSubmit());
        form->submit();
        QCOMPARE(m_submitted.count, 0);

        ConversationActivityState::shared().setReplying(false);
        QCOMPARE(canSubmitChanged.count(), 2);
        QVERIFY(form->canSubmit());
        form->submit();
        QCOMPARE(m_submitted.count, 1);
    }

    // Own topics go out in saved order, the draft keeps the choices with an
    // empty field, the form itself stays as it is, and a new form restores it.
    void submission()
    {
        // The saved order is B, A, C, and the language is switched to chinese before the form
        // exists.
        m_preferences->setStringList("quorril.dailyFortune.customTopics.imei.8600", {"B", "A", "C"});
        m_preferences->setString("quorril.language", "chinese");
        auto form = dailyForm();
        form->chooseGender("female");
        QVERIFY(form->setBirthDate(1990, 2, 3));
        QVERIFY(form->setBirthTime(21, 5));
        // A is toggled before B, yet the request lists them in saved order, B then A; C was never
        // selected.
        form->toggleCustomTopic("A");
        form->toggleCustomTopic("B");
        form->toggleTopic("career");
        form->setCustomTopicDraft("left in the field");
        form->submit();

        QCOMPARE(m_submitted.count, 1);
        // The language comes from the preferences at the time of submission.
        QCOMPARE(m_submitted.language, AppLanguage(AppLanguage::chinese));
        const DailyFortuneRequest &request = *m_submitted.daily;
        QCOMPARE(request.gender, DailyFortuneGender(DailyFortuneGender::female));
        QCOMPARE(request.customTopics, (QStringList{"B", "A"}));
        QCOMPARE(request.topicIDs, QSet<QString>{"career"});
        QCOMPARE(request.birthDate, form->birthDate());
        QCOMPARE(request.birthTime, form->birthTime());
        // The field keeps its text, while the draft stored at submission has it emptied. A
        // reopened form therefore starts with an empty field and the same choices.
        QCOMPARE(form->customTopicDraft(), QStringLiteral("left in the field"));
        QCOMPARE(storedDailyDraft()->customTopicDraft, QString(""));

        form.reset();
        auto reopened = dailyForm();
        QCOMPARE(reopened->gender(), DailyFortuneGender(DailyFortuneGender::female));
        QCOMPARE(reopened->selectedCustomTopics(), (QSet<QString>{"A", "B"}));
        QCOMPARE(reopened->selectedTopicIDs(), QSet<QString>{"career"});
        QCOMPARE(reopened->birthDate(), request.birthDate);
        QCOMPARE(reopened->birthTime(), request.birthTime);
        QCOMPARE(reopened->customTopicDraft(), QString());
    }

    void tellingSubmission()
    {
        auto form = tellingForm();
        form->chooseGender("male");
        form->choosePeriod("nextTwoYears");
        form->toggleTopic("home");
        form->setCustomTopicDraft("left in the field");
        form->submit();
        QCOMPARE(m_submitted.count, 1);
        QCOMPARE(m_submitted.language, AppLanguage(AppLanguage::english));
        QCOMPARE(m_submitted.telling->period, FortuneTellingPeriod(FortuneTellingPeriod::nextTwoYears));
        QCOMPARE(m_submitted.telling->topicIDs, QSet<QString>{"home"});
        // The stored draft keeps the chosen period.
        const auto draft = FortuneTellingFormDraftStore::load(m_imei, *m_preferences);
        QCOMPARE(draft->period, FortuneTellingPeriod(FortuneTellingPeriod::nextTwoYears));
        // Stored again at submission, with the field emptied.
        QCOMPARE(draft->customTopicDraft, QString(""));
        // A new telling form restores that emptied field.
        QCOMPARE(tellingForm()->customTopicDraft(), QString());
    }

    // Without a device identity the form works but stores nothing, and the next
    // form starts from the defaults.
    void withoutDeviceIdentity_data() { bothForms_data(); }
    void withoutDeviceIdentity()
    {
        QFETCH(bool, telling);
        // An identity made only of spaces counts as none.
        m_imei = QStringLiteral("  ");
        QSignalSpy writes(m_preferences.get(), &Preferences::valueChanged);
        auto form = this->form(telling);
        form->chooseGender("male");
        if (telling)
            static_cast<FortuneTellingForm *>(form.get())->choosePeriod("thisYear");
        form->setCustomTopicDraft("rent");
        // Adding the topic works in memory but is not stored.
        form->addCustomTopic();
        QCOMPARE(form->savedCustomTopics(), QStringList{"rent"});
        form->submit();
        QCOMPARE(m_submitted.count, 1);
        // Neither the choices, the own topic nor the submission write a single preference.
        QCOMPARE(writes.count(), 0);
        auto next = this->form(telling);
        // The next form restores nothing: no gender and no own topics.
        QVERIFY(!next->gender());
        QVERIFY(next->savedCustomTopics().isEmpty());
    }

    // Each change of a saved field writes the draft once; a choice that changes
    // nothing writes nothing.
    void writesFollowChanges()
    {
        auto form = dailyForm();
        QSignalSpy writes(m_preferences.get(), &Preferences::valueChanged);
        // Choosing the current gender again, or an unknown one, writes nothing, so only one write
        // happens here.
        form->chooseGender("male");
        form->chooseGender("male");
        form->chooseGender("nobody");
        QCOMPARE(writes.count(), 1);
        // Toggling a topic on and off writes twice, leaving no topics in the draft.
        form->toggleTopic("love");
        form->toggleTopic("love");
        QCOMPARE(writes.count(), 3);
        QCOMPARE(storedDailyDraft()->topicIDs, QSet<QString>());
        // Each new field text writes once and a repeat doesn't: five writes in all.
        form->setCustomTopicDraft("r");
        form->setCustomTopicDraft("re");
        form->setCustomTopicDraft("re");
        QCOMPARE(writes.count(), 5);
        QCOMPARE(storedDailyDraft()->customTopicDraft, QStringLiteral("re"));
        // selectedCustomTopics is optional in the draft; here it is present and empty.
        QVERIFY(!storedDailyDraft()->selectedCustomTopics->size());
    }

    // The birth date refuses a day after today (the injected clock's, in the
    // local zone) and days that do not exist; the time of day is kept.
    void birthDateAndTime()
    {
        auto form = dailyForm();
        // Hours run from 0 to 23, so 24:00 is refused.
        QVERIFY(form->setBirthTime(23, 30));
        QVERIFY(!form->setBirthTime(24, 0));
        const QDate today = m_clock.now().toLocalTime().date();
        // Today, by the fixed clock in local time, is allowed; tomorrow isn't.
        QVERIFY(form->setBirthDate(today.year(), today.month(), today.day()));
        const QDate tomorrow = today.addDays(1);
        QVERIFY(!form->setBirthDate(tomorrow.year(), tomorrow.month(), tomorrow.day()));
        // A refused date leaves the previous one, today, in place.
        QVERIFY(!form->setBirthDate(1990, 2, 30));
        QCOMPARE(form->birthDate().toLocalTime().date(), today);
        // Very early years are accepted. The date is kept at local midnight, separate from the
        // time of day.
        QVERIFY(form->setBirthDate(800, 1, 1));
        QCOMPARE(form->birthYear(), 800);
        QCOMPARE(form->birthDate().toLocalTime().time(), QTime(0, 0));
        QCOMPARE(form->birthHour(), 23);
        QCOMPARE(form->birthMinute(), 30);
        // latestBirthDate is today.
        QCOMPARE(form->latestBirthDate().day, today.day());
    }
};

QTEST_GUILESS_MAIN(TestFortuneForms)
#include "tst_fortune_forms.moc"
