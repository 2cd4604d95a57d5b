// Both fortune windows on a real X server: sizes, the adaptive topic grid,
// feature activity, the submit hint on hover, the date field's refusal of a
// future day and the order of hiding and handing on at submission.
// With HUSHWEND_SCREENSHOT_DIR set, it also saves pictures of both forms.
#include "TestSupport.h"
#include "common/AppFeatureActivity.h"
#include "conversation/ConversationActivityState.h"
#include "fortune/DailyFortuneWindowController.h"
#include "fortune/FortuneTellingWindowController.h"
#include "ManualClock.h"
#include "foundation/Preferences.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

// Same static plugin imports as the submission test, so the QML forms load in this binary.
Q_IMPORT_QML_PLUGIN(Quorril_FortunePlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)

using namespace quorril;
using Feature = AppFeatureActivity::Feature;

class TestFortuneWindows : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // A fixed "now" for the forms: the date field measures future days against this clock's day,
    // and nothing advances it.
    ManualClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC)};
    // Returned for every character. The stored custom-topic preferences end in this value, which
    // is why the tests write keys with the same suffix.
    std::optional<QString> m_imei = QStringLiteral("8600");
    // The fields below are filled by the submit callbacks, so each test can read what the last
    // submission carried.
    int m_submissions = 0;
    QString m_prompt;
    QDate m_submittedDate;
    QTime m_submittedTime;

    // Each call builds a new environment, but every one points at the same shared preferences,
    // shared conversation activity state and this test's clock. Windows made in one test therefore
    // see the same state.
    FortuneFormWindowEnvironment environment()
    {
        return {[this](PetCharacter) { return m_imei; }, &Preferences::standard(),
                &ConversationActivityState::shared(), &m_clock};
    }

    std::unique_ptr<DailyFortuneWindowController> dailyWindow()
    {
        // The callback keeps the prompt in the chosen language and the birth date and time
        // converted to local time, then counts the submission.
        return std::make_unique<DailyFortuneWindowController>(
            L10nKey::dailyFortuneCalculate, environment(), [this](const DailyFortuneRequest &request, AppLanguage language) {
                m_prompt = request.prompt(language);
                m_submittedDate = request.birthDate.toLocalTime().date();
                m_submittedTime = request.birthTime.toLocalTime().time();
                ++m_submissions;
            });
    }

    std::unique_ptr<FortuneTellingWindowController> tellingWindow()
    {
        // Same recording as the daily window, so data-driven tests can run one body for either
        // form.
        return std::make_unique<FortuneTellingWindowController>(
            environment(), [this](const FortuneTellingRequest &request, AppLanguage language) {
                m_prompt = request.prompt(language);
                m_submittedDate = request.birthDate.toLocalTime().date();
                m_submittedTime = request.birthTime.toLocalTime().time();
                ++m_submissions;
            });
    }

    std::unique_ptr<FortuneFormWindow> formWindow(bool telling)
    {
        // Returned as the base class, so the shared tests touch only what both forms offer.
        if (telling)
            return tellingWindow();
        return dailyWindow();
    }

    static QQuickItem *item(FortuneFormWindow &window, const char *name)
    {
        // Searches the QObject children of the QML root by object name. It returns null when the
        // form did not load or no child has that name.
        QQuickItem *root = window.window()->rootObject();
        return root ? root->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    }

    static void showAndWait(FortuneFormWindow &window, PetCharacter character = PetCharacter::corwinThale)
    {
        // Showing and waiting for exposure come first, because item lookups and mouse events need
        // a loaded, drawn window.
        window.show(character);
        QVERIFY(QTest::qWaitForWindowExposed(window.window()));
        QVERIFY2(window.window()->rootObject(), "the form did not load");
    }

    // Items made by a Repeater are not its QObject children: walk the drawn tree.
    static void collectNamed(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
    {
        // An item with an empty name matches an empty name. The calendar test uses this to gather
        // every unnamed item.
        if (item->objectName() == name)
            found.append(item);
        for (QQuickItem *child : item->childItems())
            collectNamed(child, name, found);
    }

    static QPoint centreOf(QQuickItem *item)
    {
        // The scene point equals the window point for a QQuickView, which is what the QTest mouse
        // events expect.
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

private Q_SLOTS:
    void initTestCase() { hushwend::test::isolateUserFolders(m_home); }

    void init()
    {
        // Every test starts in English, with no submissions, the default identifier and a
        // conversation that is not replying.
        Preferences::standard().setString("quorril.language", "english");
        m_submissions = 0;
        m_prompt.clear();
        m_imei = QStringLiteral("8600");
        ConversationActivityState::shared().setReplying(false);
        // The console carries only what the program means to say.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    }

    void sizesAndActivity()
    {
        auto daily = dailyWindow();
        auto telling = tellingWindow();
        QVERIFY(!daily->window()->isVisible());
        // Counts every preference write made while the windows open, rebuild and close; the test
        // expects none.
        QSignalSpy writes(&Preferences::standard(), &Preferences::valueChanged);
        showAndWait(*daily);
        showAndWait(*telling);
        // Each window starts larger than its minimum size: the daily one by 60×100, the telling
        // one by 70×120.
        QCOMPARE(daily->window()->size(), QSize(620, 720));
        QCOMPARE(daily->window()->minimumSize(), QSize(560, 620));
        QCOMPARE(telling->window()->size(), QSize(640, 760));
        QCOMPARE(telling->window()->minimumSize(), QSize(570, 640));
        QVERIFY(AppFeatureActivity::shared().isActive(Feature::dailyFortune));
        QVERIFY(AppFeatureActivity::shared().isActive(Feature::fortuneTelling));

        // A second showing rebuilds the form in place.
        FortuneFormModel *first = daily->form();
        // The old form pointer and the window position are kept, to show that showing again
        // replaces the model but leaves the window where it was.
        const QPoint position = daily->window()->position();
        daily->show(PetCharacter::aldricVenn);
        QVERIFY(daily->form() != first);
        QCOMPARE(daily->form()->character(), PetCharacter(PetCharacter::aldricVenn));
        QCOMPARE(daily->window()->position(), position);

        // Closed by the window's own close: inactive, nothing handed on.
        daily->window()->close();
        QTRY_VERIFY(!daily->window()->isVisible());
        QVERIFY(!AppFeatureActivity::shared().isActive(Feature::dailyFortune));
        // The controller's close clears the telling feature at once, with no wait needed.
        telling->close();
        QVERIFY(!AppFeatureActivity::shared().isActive(Feature::fortuneTelling));
        QCOMPARE(m_submissions, 0);
        QCOMPARE(writes.count(), 0); // opening and closing store nothing
    }

    // Columns follow the grid's width. At the minimum size the grid is 80 px narrower than the
    // window (see the width check in the one-line test), so 560 gives a 480 px grid with 3
    // columns, and the telling form's 570 gives 490 px with 3.
    void topicGridColumns_data()
    {
        QTest::addColumn<bool>("telling");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("daily at its minimum") << false << 560 << 3;
        QTest::newRow("daily at its first size") << false << 620 << 4;
        QTest::newRow("daily wide") << false << 900 << 6;
        QTest::newRow("telling at its minimum") << true << 570 << 3;
        QTest::newRow("telling at its first size") << true << 640 << 4;
    }

    void topicGridColumns()
    {
        QFETCH(bool, telling);
        QFETCH(int, width);
        QFETCH(int, columns);
        // One stored custom topic for this identifier, so the saved grid has something to show and
        // is visible.
        Preferences::standard().setStringList(
            telling ? "quorril.fortuneTelling.customTopics.imei.8600" : "quorril.dailyFortune.customTopics.imei.8600",
            {"rent"});
        std::unique_ptr<FortuneFormWindow> window = formWindow(telling);
        showAndWait(*window);
        // The height stays fixed; only the width drives the column count.
        window->window()->resize(width, 700);
        // Retried because the column count changes only after the resize reaches the layout. The
        // saved grid must then match the preset grid.
        QTRY_COMPARE(item(*window, "presetGrid")->property("columns").toInt(), columns);
        QCOMPARE(item(*window, "savedGrid")->property("columns").toInt(), columns);
        QVERIFY(item(*window, "savedGrid")->isVisible());
        window->close();
    }

    // At the window's minimum size every preset topic stays on one line, in
    // chips of one height; one too long even shrunk is cut.
    void everyTopicStaysOnOneLineAtTheMinimumSize_data()
    {
        QTest::addColumn<bool>("telling");
        QTest::addColumn<QString>("language");
        for (const char *language : {"english", "chinese"}) {
            QTest::addRow("daily, %s", language) << false << QString::fromLatin1(language);
            QTest::addRow("telling, %s", language) << true << QString::fromLatin1(language);
        }
    }
    void everyTopicStaysOnOneLineAtTheMinimumSize()
    {
        QFETCH(bool, telling);
        QFETCH(QString, language);
        Preferences::standard().setString("quorril.language", language);
        std::unique_ptr<FortuneFormWindow> window = formWindow(telling);
        showAndWait(*window);
        // Both forms and both languages are checked at the narrowest width the window allows.
        window->window()->resize(window->window()->minimumSize());
        QQuickItem *grid = item(*window, "presetGrid");
        // The grid spans the window less 80 px of fixed spacing in all: 480 px for the daily form
        // and 490 px for the telling form.
        QTRY_COMPARE(grid->width(), window->window()->minimumSize().width() - 48.0 - 32.0);
        QTRY_COMPARE(grid->property("columns").toInt(), 3);
        QList<QQuickItem *> texts;
        collectNamed(grid, QStringLiteral("chipText"), texts);
        // Every preset topic has one chip text. At least twelve are expected, so an empty or
        // partly built grid fails.
        QVERIFY(texts.size() >= 12);
        for (QQuickItem *text : texts) {
            QCOMPARE(text->property("lineCount").toInt(), 1);
            const QQuickItem *chip = text;
            // Climbs from the text up to the grid's direct child, which is the chip itself,
            // however deeply the text sits inside it.
            while (chip->parentItem() != grid)
                chip = chip->parentItem();
            // Any topic that wrapped to two lines would make its chip taller than 31 px.
            QCOMPARE(chip->height(), 31.0);
        }
        Preferences::standard().setString("quorril.language", "english");
        window->close();
    }

    // The button is disabled (for assistive technologies too) until the form
    // is complete; hovering it tells what is missing, and then its title.
    void submitHintOnHover()
    {
        auto window = tellingWindow();
        showAndWait(*window);
        QQuickItem *submit = item(*window, "submitButton");
        // The hint is a child object of the button, so it can be found even before it is shown.
        QObject *hint = submit->findChild<QObject *>("submitHint");
        QVERIFY(hint);
        QVERIFY(!submit->isEnabled());
        // The hint shows while hovering even though the button is disabled, and it lists all three
        // missing choices.
        QTest::mouseMove(window->window(), centreOf(submit));
        QTRY_VERIFY(hint->property("visible").toBool());
        QCOMPARE(hint->property("text").toString(),
                 QStringLiteral("Choose a gender, fortune telling period, and at least one focus area."));
        // A click on the disabled button does nothing: no submission reaches the callback.
        QTest::mouseClick(window->window(), Qt::LeftButton, {}, centreOf(submit));
        QCOMPARE(m_submissions, 0);

        auto *form = window->tellingForm();
        form->chooseGender("female");
        form->choosePeriod("thisYear");
        form->toggleTopic("family");
        // Once gender, period and one topic are chosen, the same hint switches to the button's
        // title.
        QCOMPARE(hint->property("text").toString(), QStringLiteral("Start Fortune Telling"));
        QVERIFY(submit->isEnabled());
        window->close();
    }

    // A day after today is refused from the keyboard; a past day is taken.
    void dateFieldRefusesFutureDays()
    {
        auto window = dailyWindow();
        showAndWait(*window);
        // Key events from QTest go to the active window, so the test waits until the window is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(window->window()));
        QQuickItem *input = item(*window, "dateInput");
        QVERIFY(input);
        // Focusing and selecting everything first means the typed text replaces the field; Return
        // commits it.
        auto typeDate = [&](const char *text) {
            QMetaObject::invokeMethod(input, "forceActiveFocus");
            QMetaObject::invokeMethod(input, "selectAll");
            for (const char *c = text; *c; ++c)
                QTest::keyClick(window->window(), *c);
            QTest::keyClick(window->window(), Qt::Key_Return);
        };
        // One day after the clock's day is refused. The model keeps its default year, and the
        // field shows the previous value again.
        typeDate("2026-12-15");
        QCOMPARE(window->form()->birthYear(), 1990);
        QCOMPARE(input->property("text").toString(), QStringLiteral("1990-01-01"));
        // A day that does not exist in its month is refused the same way.
        typeDate("2026-02-30");
        QCOMPARE(input->property("text").toString(), QStringLiteral("1990-01-01"));
        // Only this past, valid day reaches the model and stays in the field.
        typeDate("1985-07-02");
        QCOMPARE(window->form()->birthMonth(), 7);
        QCOMPARE(input->property("text").toString(), QStringLiteral("1985-07-02"));
        window->close();
    }

    // The form's buttons take no focus, so a click on one never ends the
    // editing of a field: what is typed counts at once. Typed text that is no
    // day or time (even if some of it on the way was one) leaves the value
    // from before the typing.
    void typedValueCountsWithoutReturn_data()
    {
        QTest::addColumn<bool>("telling");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("typed");
        // The empty expectation also covers the future and impossible entries, which must both
        // fall back to the earlier value.
        QTest::addColumn<QString>("expected"); // empty: the value from before
        for (const bool telling : {false, true}) {
            const char *form = telling ? "telling" : "daily";
            QTest::addRow("%s, date", form) << telling << QByteArray("dateInput") << "1984-03-09" << "1984-03-09";
            // A short month and day are accepted and sent zero-padded.
            QTest::addRow("%s, short date", form) << telling << QByteArray("dateInput") << "1983-4-5" << "1983-04-05";
            QTest::addRow("%s, no date", form) << telling << QByteArray("dateInput") << "1985-02-30" << QString();
            QTest::addRow("%s, future date", form) << telling << QByteArray("dateInput") << "2026-12-15" << QString();
            QTest::addRow("%s, time", form) << telling << QByteArray("timeInput") << "20:30" << "20:30";
            QTest::addRow("%s, no time", form) << telling << QByteArray("timeInput") << "20:75" << QString();
        }
    }
    void typedValueCountsWithoutReturn()
    {
        QFETCH(bool, telling);
        QFETCH(QByteArray, field);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        std::unique_ptr<FortuneFormWindow> window = formWindow(telling);
        showAndWait(*window);
        QVERIFY(QTest::qWaitForWindowActive(window->window()));
        FortuneFormModel *form = window->form();
        form->chooseGender("female");
        // Toggling again would clear a topic the draft already holds, so it is only toggled when
        // missing.
        if (!form->selectedTopicIDs().contains(QStringLiteral("family"))) // the draft keeps the last choice
            form->toggleTopic("family");
        // The telling form also needs a period before it can submit.
        if (telling)
            static_cast<FortuneTellingWindowController &>(*window).tellingForm()->choosePeriod("thisYear");
        const bool date = field == "dateInput";
        // The earlier value is formatted exactly as the submitted one is read, so the fallback
        // rows compare like with like.
        const QString before = date ? QDate(form->birthYear(), form->birthMonth(), form->birthDay()).toString(Qt::ISODate)
                                    : QTime(form->birthHour(), form->birthMinute()).toString(QStringLiteral("HH:mm"));
        QQuickItem *input = item(*window, field.constData());
        QVERIFY(input);
        // A real click puts focus in the field, as a user would.
        QTest::mouseClick(window->window(), Qt::LeftButton, {}, centreOf(input));
        QTRY_VERIFY(input->hasActiveFocus());
        // Ctrl+A selects all, so the typed characters replace the field's contents.
        QTest::keyClick(window->window(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : typed)
            QTest::keyClick(window->window(), c.toLatin1());
        // While typing, the field shows the raw text, unnormalised, even for the short date.
        QCOMPARE(input->property("text").toString(), typed);

        // No Return is pressed. The submit click alone has to pick up the typed text.
        QTest::mouseClick(window->window(), Qt::LeftButton, {}, centreOf(item(*window, "submitButton")));
        // Exactly one submission, because the form was complete before typing began.
        QCOMPARE(m_submissions, 1);
        const QString submitted = date ? m_submittedDate.toString(Qt::ISODate)
                                       : m_submittedTime.toString(QStringLiteral("HH:mm"));
        QCOMPARE(submitted, expected.isEmpty() ? before : expected);
        // Afterwards the field shows the value sent, zero-padded or restored.
        QCOMPARE(input->property("text").toString(), submitted); // the field shows what was sent
        window->close();
    }

    // The calendar opens on the field's month, from the locale's first day of
    // the week with some days of the month before, follows the month shown
    // and takes a picked day.
    void pickingFromTheCalendar_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "english";
        QTest::newRow("Chinese") << "chinese";
    }
    void pickingFromTheCalendar()
    {
        QFETCH(QString, language);
        Preferences::standard().setString("quorril.language", language);
        auto window = dailyWindow();
        showAndWait(*window);
        QVERIFY(QTest::qWaitForWindowActive(window->window()));
        QQuickItem *input = item(*window, "dateInput");
        // A January day is set first, so the calendar opens on that month.
        QMetaObject::invokeMethod(input, "forceActiveFocus");
        QMetaObject::invokeMethod(input, "selectAll");
        for (const char *c = "1990-01-15"; *c; ++c)
            QTest::keyClick(window->window(), *c);
        QTest::keyClick(window->window(), Qt::Key_Return);
        QCOMPARE(window->form()->birthMonth(), 1);
        // The Down key opens the calendar on the focused date field.
        QTest::keyClick(window->window(), Qt::Key_Down);
        QQuickItem *grid = item(*window, "monthGrid");
        QVERIFY(grid);
        // Retried until the popup is shown and laid out, so the cells have their sizes.
        QTRY_VERIFY(grid->isVisible() && grid->height() > 0);
        auto cells = [&] {
            QList<QQuickItem *> found;
            collectNamed(grid, QStringLiteral("calendarDay"), found);
            return found;
        };
        // The cells report their month from zero, hence the +1.
        auto dateOf = [](QQuickItem *cell) {
            return QDate(cell->property("year").toInt(), cell->property("month").toInt() + 1, cell->property("day").toInt());
        };
        // Six rows of seven days.
        QCOMPARE(cells().size(), 42);
        // 1 January 1990 was a Monday; both locales start their weeks on Sunday.
        QCOMPARE(dateOf(cells().first()), QDate(1989, 12, 31));
        QCOMPARE(dateOf(cells().last()), QDate(1990, 2, 10));
        // The cells share the grid's width, less 36 px, across 7 columns, and its height, less 30
        // px, across 6 rows.
        QCOMPARE(cells().first()->size(), QSizeF((grid->width() - 36) / 7, (grid->height() - 30) / 6));

        // A month that starts the week still opens with the week before.
        QList<QQuickItem *> steps;
        // The month-step buttons have no object name, so every unnamed item is gathered and the
        // back arrow is picked out by its text.
        collectNamed(window->window()->contentItem(), QString(), steps);
        QQuickItem *back = nullptr;
        for (QQuickItem *step : steps)
            if (step->property("text").toString() == QStringLiteral("‹"))
                back = step;
        QVERIFY(back);
        for (int i = 0; i < 3; ++i) // back to October 1989, which began on a Sunday
            QTest::mouseClick(window->window(), Qt::LeftButton, {}, centreOf(back));
        QCOMPARE(item(*window, "shownMonth")->property("text").toString(), QStringLiteral("1989-10"));
        // The month begins on a Sunday, so a whole week from the month before fills the first row
        // and the 1st sits at index 7.
        QCOMPARE(dateOf(cells().first()), QDate(1989, 9, 24));
        QCOMPARE(dateOf(cells().at(7)), QDate(1989, 10, 1));

        QQuickItem *picked = nullptr;
        for (QQuickItem *cell : cells())
            if (dateOf(cell) == QDate(1989, 10, 14))
                picked = cell;
        QVERIFY(picked);
        // Picking a day writes it into the field and the model, then closes the popup.
        QTest::mouseClick(window->window(), Qt::LeftButton, {}, centreOf(picked));
        QTRY_COMPARE(input->property("text").toString(), QStringLiteral("1989-10-14"));
        QCOMPARE(window->form()->birthMonth(), 10);
        QTRY_VERIFY(!grid->isVisible());
        window->close();
    }

    // Return in the own-topic field saves the typed tag, as the add button does.
    void returnAddsTheOwnTopic()
    {
        // Starts with no saved topics for this identifier, so the saved list is exactly what
        // Return adds.
        Preferences::standard().remove(QStringLiteral("quorril.dailyFortune.customTopics.imei.8600"));
        auto window = dailyWindow();
        showAndWait(*window);
        QVERIFY(QTest::qWaitForWindowActive(window->window()));
        QQuickItem *field = item(*window, "customTopicField");
        QVERIFY(field);
        QMetaObject::invokeMethod(field, "forceActiveFocus");
        for (const char c : QByteArrayLiteral(" garden"))
            QTest::keyClick(window->window(), c);
        // The draft keeps the leading space as typed.
        QCOMPARE(window->form()->customTopicDraft(), QStringLiteral(" garden"));
        QTest::keyClick(window->window(), Qt::Key_Return);
        // Saving trims the space, and the new topic is also selected at once.
        QCOMPARE(window->form()->savedCustomTopics(), QStringList{"garden"});
        QCOMPARE(window->form()->selectedCustomTopics(), QSet<QString>{"garden"});
        // The field is emptied after the topic is added.
        QCOMPARE(field->property("text").toString(), QString());
        // Removed again, so the stored topic does not carry into later tests.
        window->form()->removeCustomTopic(QStringLiteral("garden"));
        window->close();
    }

    // Submitting hides the window and marks it inactive before the request
    // goes on, once per press.
    void submissionHidesThenHandsOn()
    {
        bool visibleAtSubmission = true;
        bool activeAtSubmission = true;
        // Set once the controller exists, because the callback captures it by reference to read
        // the window at the moment of submission.
        DailyFortuneWindowController *raw = nullptr;
        auto window = std::make_unique<DailyFortuneWindowController>(
            L10nKey::fortuneReminderSaveProfile, environment(),
            [&](const DailyFortuneRequest &request, AppLanguage language) {
                visibleAtSubmission = raw->window()->isVisible();
                activeAtSubmission = AppFeatureActivity::shared().isActive(Feature::dailyFortune);
                m_prompt = request.prompt(language);
                ++m_submissions;
            });
        raw = window.get();
        showAndWait(*window);
        auto *form = window->dailyForm();
        form->chooseGender("male");
        form->toggleTopic("travel");
        QTest::mouseClick(window->window(), Qt::LeftButton, {}, centreOf(item(*window, "submitButton")));
        QCOMPARE(m_submissions, 1);
        // Both flags were read inside the callback, so they show that hiding and deactivation came
        // before the hand-on.
        QVERIFY(!visibleAtSubmission);
        QVERIFY(!activeAtSubmission);
        QVERIFY(m_prompt.contains(QStringLiteral("focusing on Travel Precautions.")));
    }

    void screenshots()
    {
        // Without the folder the test skips, so ordinary runs write no files.
        const QString folder = qEnvironmentVariable("HUSHWEND_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("set HUSHWEND_SCREENSHOT_DIR to save screenshots");
        // Custom topics in both scripts, plus one too long for a chip, so the pictures show
        // wrapping and cutting.
        Preferences::standard().setStringList("quorril.dailyFortune.customTopics.imei.8600",
                                              {"signing a lease", "搬家", "A rather long topic that will not fit"});
        Preferences::standard().setStringList("quorril.fortuneTelling.customTopics.imei.8600",
                                              {"changing jobs", "家庭规划"});
        for (const char *language : {"english", "chinese"}) {
            Preferences::standard().setString("quorril.language", language);
            for (bool telling : {false, true}) {
                std::unique_ptr<FortuneFormWindow> window = formWindow(telling);
                showAndWait(*window);
                window->form()->chooseGender("female");
                window->form()->toggleTopic("love");
                window->form()->toggleCustomTopic(telling ? "changing jobs" : "搬家");
                const QSize minimum = window->window()->minimumSize();
                // One picture at the minimum size and one 260 px wider and 80 px taller, named by
                // form, language and width.
                for (const QSize size : {minimum, QSize(minimum.width() + 260, minimum.height() + 80)}) {
                    window->window()->resize(size);
                    // The fixed waits give layout and drawing time to finish before each grab.
                    QTest::qWait(300);
                    const QString name = QStringLiteral("%1/%2-%3-%4.png")
                                             .arg(folder, telling ? "telling" : "daily", language)
                                             .arg(size.width());
                    QVERIFY(window->window()->grabWindow().save(name));
                }
                // The bottom of the focus card, and the calendar of the date field.
                QQuickItem *scroller = item(*window, "scroller");
                // Scrolls to the very end: the scroll position is the content height less the
                // visible height.
                scroller->setProperty("contentY", scroller->property("contentHeight").toReal() -
                                                      scroller->property("height").toReal());
                QTest::qWait(200);
                QVERIFY(window->window()->grabWindow().save(
                    QStringLiteral("%1/%2-%3-bottom.png").arg(folder, telling ? "telling" : "daily", language)));
                scroller->setProperty("contentY", 0);
                // The date input is reached through its field item, then focused, so the Down key
                // opens its calendar.
                QMetaObject::invokeMethod(item(*window, "birthDateField")->findChild<QObject *>("dateInput"),
                                          "forceActiveFocus");
                QTest::keyClick(window->window(), Qt::Key_Down);
                QTest::qWait(300);
                QVERIFY(window->window()->grabWindow().save(
                    QStringLiteral("%1/%2-%3-calendar.png").arg(folder, telling ? "telling" : "daily", language)));
                window->close();
            }
        }
    }
};

QTEST_MAIN(TestFortuneWindows)
#include "tst_fortune_windows.moc"
