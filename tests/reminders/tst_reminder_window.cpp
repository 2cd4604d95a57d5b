// The reminder window on a real X server: its size and tabs, the fortune
// profile hand-over, closing, and both languages. With
// HUSHWEND_SCREENSHOT_DIR set it leaves screenshots of every state there.
#include "ReminderTestSupport.h"
#include "TestSupport.h"
#include "common/AppFeatureActivity.h"
#include "foundation/NotificationCenter.h"
#include "ManualClock.h"
#include "foundation/Preferences.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"
#include "reminders/DailyAlmanacReminderWindowController.h"
#include "reminders/ReminderSettingsViewModel.h"

#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

// Pulls in the statically linked QML modules the reminder window's views need, so they resolve
// without loading plugins at run time.
Q_IMPORT_QML_PLUGIN(Quorril_RemindersPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)

using namespace quorril;
using namespace hushwend::test;

namespace {
// One zone for the manual clock, both stores' calendars and the formatting of stored dates in
// typedValueCountsWithoutReturn, so the expected strings and the stored instants agree.
const QTimeZone zone = QTimeZone::systemTimeZone();

// Takes the place of the profile form that the controller builds through its factory. It records
// each showing and closing so the tests can check what the controller did. It keeps the
// controller's submission callback so a test can call it as a user would submit.
class FakeProfileForm final : public ReminderFortuneProfileForm {
public:
    explicit FakeProfileForm(DailyAlmanacReminderWindowController::ProfileSubmission submit)
        : submit(std::move(submit))
    {
    }
    // Records the character the controller asked for, so fortuneAddCollectsTheProfile can check it
    // against the character the window was shown for.
    void show(PetCharacter character) override
    {
        shown = true;
        shownFor = character;
    }
    // Counts every close, including repeated ones, and clears `shown` so tests can see that the
    // controller closed the form.
    void close() override
    {
        shown = false;
        ++closes;
    }
    // The callback the controller gave the factory. Tests call it directly, and what it stores
    // depends on whether the controller still has an add waiting.
    DailyAlmanacReminderWindowController::ProfileSubmission submit;
    bool shown = false;
    // Empty until the first `show`.
    std::optional<PetCharacter> shownFor;
    int closes = 0;
};
} // namespace

// init builds a fresh set of preferences, clock, notification centre, activity tracker, delivery
// centre, both stores and the controller before every test, and cleanup destroys the controller
// after it.
class TestReminderWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<NotificationCenter> m_notifications;
    std::unique_ptr<AppFeatureActivity> m_activity;
    std::unique_ptr<DailyAlmanacReminderDeliveryCenter> m_deliveries;
    std::unique_ptr<DailyAlmanacReminderStore> m_almanac;
    std::unique_ptr<DailyAlmanacReminderStore> m_fortune;
    std::unique_ptr<DailyAlmanacReminderWindowController> m_controller;
    // Points at the form the factory made most recently. The controller owns it through the
    // returned unique_ptr, and it is null until the first Add on the fortune tab asks for one.
    FakeProfileForm *m_form = nullptr;

    // Both stores share the test's preferences, the manual clock and an images folder inside the
    // temporary home. Only the storage key tells them apart, so almanac and fortune reminders stay
    // separate.
    std::unique_ptr<DailyAlmanacReminderStore> makeStore(const char *key)
    {
        return std::make_unique<DailyAlmanacReminderStore>(
            *m_preferences,
            DailyAlmanacReminderStore::Options{QString::fromLatin1(key), {}, m_home.filePath(QStringLiteral("images")),
                                               QStringLiteral("8615"), ReminderCalendar(zone)},
            *m_clock);
    }
    // Searches the QObject children of the window's root object by objectName and returns null
    // when nothing matches. List delegates are not found this way, which is why
    // deleteConfirmationCoversTheWholeWindow walks childItems itself.
    QQuickItem *item(const QString &name) const
    {
        return m_controller->window()->rootObject()->findChild<QQuickItem *>(name);
    }
    // Clicks the centre of the named item in scene coordinates, so it works wherever the item is
    // laid out. A missing item fails the test through QVERIFY2, which returns from this helper
    // only.
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        // The centre is mapped to the scene before clicking, because the window expects a point in
        // window coordinates.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_controller->window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Always grabs the window and checks that the image is not null, so every state is rendered
    // even when nothing is saved. The file is written only when HUSHWEND_SCREENSHOT_DIR is set, as
    // the folder plus the given name plus ".png".
    void screenshot(const QString &name)
    {
        const QByteArray folder = qgetenv("HUSHWEND_SCREENSHOT_DIR");
        // Gives the scene 50 ms to finish pending updates before the grab.
        QTest::qWait(50);
        const QImage image = m_controller->window()->grabWindow();
        QVERIFY(!image.isNull());
        if (!folder.isEmpty())
            image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // The views' fixed texts follow the program's own preferences.
    void setLanguage(const char *language)
    {
        // This writes to Preferences::standard(), not to m_preferences, so a language set here
        // lasts into later tests. That is why init sets english again every time.
        Preferences::standard().setString(QStringLiteral("quorril.language"), QString::fromLatin1(language));
    }

private Q_SLOTS:
    // Runs once before all tests and uses the temporary home that also holds the stores' image
    // folders.
    void initTestCase() { isolateUserFolders(m_home); }

    // The order matters: the preferences and clock must exist before the stores, and the stores,
    // activity and delivery centre before the controller, which keeps references to them.
    void init()
    {
        m_preferences = std::make_unique<Preferences>(QString());
        setLanguage("english");
        // Every test starts at 2026-12-14 09:12. The expected rows of
        // typedValueCountsWithoutReturn and the 10:12 daily reminder in listsRowsInBothLanguages
        // are worked from this time.
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 14), QTime(9, 12), zone));
        m_notifications = std::make_unique<NotificationCenter>();
        m_activity = std::make_unique<AppFeatureActivity>(*m_clock, *m_notifications);
        m_deliveries = std::make_unique<DailyAlmanacReminderDeliveryCenter>();
        m_almanac = makeStore(DailyAlmanacReminderStore::almanacStorageKey);
        m_fortune = makeStore(DailyAlmanacReminderStore::fortuneStorageKey);
        // The factory lambda records each form it makes in m_form before handing ownership to the
        // controller, so tests can reach the form the controller is using.
        m_controller = std::make_unique<DailyAlmanacReminderWindowController>(
            *m_almanac, *m_fortune,
            [this](DailyAlmanacReminderWindowController::ProfileSubmission submit) {
                auto form = std::make_unique<FakeProfileForm>(std::move(submit));
                m_form = form.get();
                return form;
            },
            DailyAlmanacReminderViewModel::Environment{&Preferences::standard(), m_clock.get(), m_notifications.get(),
                                                       m_deliveries.get()},
            *m_activity);
    }
    // Destroys the controller, its window and any open form, so no controller still refers to the
    // stores and preferences that the next init replaces.
    void cleanup() { m_controller.reset(); }

    // Checks a fixed 480×700 window, where equal minimum and maximum sizes mean it cannot be
    // resized. It also checks that the fortune tab is selected first and that the reminder feature
    // counts as active only while the window is open.
    void opensCentredOnTheFortuneTab()
    {
        m_controller->show(PetCharacter::corwinThale);
        QQuickView *window = m_controller->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->size(), QSize(480, 700));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(m_controller->settings()->selectedTab(), QStringLiteral("dailyFortune"));
        QVERIFY(m_activity->isActive(AppFeatureActivity::Feature::dailyAlmanacReminder));
        QCOMPARE(item(QStringLiteral("emptyText"))->property("text").toString(), QStringLiteral("No fortune reminders yet."));
        screenshot(QStringLiteral("fortune-tab-en"));

        click(QStringLiteral("dailyAlmanacTab"));
        QCOMPARE(m_controller->settings()->selectedTab(), QStringLiteral("dailyAlmanac"));
        // The selected tab changes at once, but the view's empty text is polled with QTRY because
        // the QML bindings may update only after events are processed.
        QTRY_COMPARE(item(QStringLiteral("emptyText"))->property("text").toString(), QStringLiteral("No almanac reminders yet."));
        screenshot(QStringLiteral("almanac-tab-en"));

        // The user closes it; the next showing starts on the first tab again.
        window->close();
        // Closing the window itself, as a user would, ends the feature's activity; it does not
        // take a call to the controller's close.
        QVERIFY(!m_activity->isActive(AppFeatureActivity::Feature::dailyAlmanacReminder));
        m_controller->show(PetCharacter::corwinThale);
        QCOMPARE(m_controller->settings()->selectedTab(), QStringLiteral("dailyFortune"));
    }

    // On the fortune tab, Add stores nothing by itself. It shows the profile form for the window's
    // character, and the reminder is saved only when that form submits while the add is still
    // waiting.
    void fortuneAddCollectsTheProfile()
    {
        m_controller->show(PetCharacter::aldricVenn);
        QVERIFY(QTest::qWaitForWindowExposed(m_controller->window()));
        click(QStringLiteral("addButton"));
        QVERIFY(m_form->shown);
        QCOMPARE(m_form->shownFor, PetCharacter(PetCharacter::aldricVenn));
        QVERIFY(m_fortune->reminders().isEmpty());

        const ReminderFortuneProfile request{
            QJsonObject{{QStringLiteral("customTopics"), QJsonArray{QStringLiteral("garden")}}}};
        m_form->submit(request);
        // Submitting finishes the waiting add: exactly one fortune reminder, holding the submitted
        // request unchanged.
        QCOMPARE(m_fortune->reminders().size(), 1);
        QCOMPARE(m_fortune->reminders().first().fortuneRequest, request);
        QVERIFY(m_almanac->reminders().isEmpty());
        QVERIFY(!m_controller->hasWaitingProfileCompletion());
        // A submission with nothing waiting stores nothing.
        m_form->submit(request);
        QCOMPARE(m_fortune->reminders().size(), 1);

        // Closing the window while the form is open closes the form and drops the add.
        m_clock->advance(std::chrono::hours(2));
        QVERIFY(m_controller->settings()->editor()->setTimeText(QStringLiteral("14:00")));
        click(QStringLiteral("addButton"));
        QVERIFY(m_controller->hasWaitingProfileCompletion());
        m_controller->window()->close();
        QVERIFY(!m_form->shown);
        QVERIFY(!m_controller->hasWaitingProfileCompletion());
        m_form->submit(request);
        // The late submission finds no waiting add, so the count stays at the one reminder from
        // before.
        QCOMPARE(m_fortune->reminders().size(), 1);
    }

    // Sets up three almanac reminders before the window opens: daily at 10:12 (now plus an hour),
    // weekly at 14:12 on days 2, 4 and 6, and once three days ahead. It then walks the same states
    // in English and Chinese and takes a screenshot of each.
    void listsRowsInBothLanguages()
    {
        const QDateTime now = m_clock->now();
        QCOMPARE(m_almanac->addRepeating(now.addSecs(3600), DailyAlmanacReminder::allWeekdays(), now,
                                         PetReminderContentKind::dailyAlmanac, std::nullopt),
                 DailyAlmanacReminderAddResult::added);
        QCOMPARE(m_almanac->addRepeating(now.addSecs(5 * 3600), {2, 4, 6}, now, PetReminderContentKind::dailyAlmanac,
                                         std::nullopt),
                 DailyAlmanacReminderAddResult::added);
        QCOMPARE(m_almanac->addOnce(now.addDays(3), now, PetReminderContentKind::dailyAlmanac, std::nullopt),
                 DailyAlmanacReminderAddResult::added);
        // Stores text for the daily reminder's next time, 10:12 today, so the list has one row
        // with content ready.
        m_almanac->savePayload(QStringLiteral("Calm."), AppLanguage::english, std::nullopt, {},
                               m_almanac->reminders().first().id, now.addSecs(3600));
        for (const char *language : {"english", "chinese"}) {
            setLanguage(language);
            m_controller->show(PetCharacter::corwinThale);
            QVERIFY(QTest::qWaitForWindowExposed(m_controller->window()));
            // The suffix for screenshot names: "english" begins with "en" and gives "en";
            // "chinese" gives "zh".
            const QString suffix = QString::fromLatin1(language).left(2) == QLatin1String("en") ? QStringLiteral("en")
                                                                                               : QStringLiteral("zh");
            screenshot(QStringLiteral("fortune-tab-") + suffix);
            click(QStringLiteral("dailyAlmanacTab"));
            QTRY_COMPARE(item(QStringLiteral("reminderCount"))->property("text").toString(), QStringLiteral("3"));
            screenshot(QStringLiteral("almanac-list-") + suffix);
            click(QStringLiteral("repeatChoice"));
            screenshot(QStringLiteral("almanac-weekly-") + suffix);
            // A refused add shows its message: 10:20 is too close to the daily 10:12.
            QVERIFY(m_controller->settings()->editor()->setTimeText(QStringLiteral("10:20")));
            click(QStringLiteral("addButton"));
            QVERIFY(m_controller->settings()->editor()->hasAddError());
            screenshot(QStringLiteral("almanac-refused-") + suffix);
            // The deletion is requested and cancelled through the view model, not through clicks,
            // so the confirmation shows in both languages without removing anything.
            m_controller->settings()->editor()->requestDeletion(
                DailyAlmanacReminder::idText(m_almanac->reminders().first().id));
            screenshot(QStringLiteral("delete-confirmation-") + suffix);
            m_controller->settings()->editor()->cancelDeletion();
        }
        // Neither the refused adds nor the cancelled deletions in either language changed the
        // three stored reminders.
        QCOMPARE(m_almanac->reminders().size(), 3);
    }

    // The buttons take no focus, so a click on Add never ends the editing of
    // a field: what is typed counts at once. Text that is no date or time
    // (even if some of it on the way was one) leaves the value from before.
    void typedValueCountsWithoutReturn_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("typed"); // each followed by a click on Add
        QTest::addColumn<QStringList>("stored");
        // "once, date" changes only the day, so the time stays at the editor's starting 09:45.
        // Rows with an impossible value (30 February, minute 65) keep the starting date and time.
        QTest::newRow("once, date") << "onceChoice" << "dateField" << QStringList{"2026-12-20"}
                                    << QStringList{"2026-12-20 09:45"};
        QTest::newRow("once, time") << "onceChoice" << "timeField" << QStringList{"20:30"}
                                    << QStringList{"2026-12-14 20:30"};
        QTest::newRow("once, no date") << "onceChoice" << "dateField" << QStringList{"2026-02-30"}
                                       << QStringList{"2026-12-14 09:45"};
        QTest::newRow("once, no time") << "onceChoice" << "timeField" << QStringList{"09:65"}
                                       << QStringList{"2026-12-14 09:45"};
        // In weekly mode each typed time is followed by its own Add, so two reminders are stored,
        // listed in store order.
        QTest::newRow("weekly, time") << "repeatChoice" << "repeatTimeField" << QStringList{"20:30", "21:00"}
                                      << QStringList{"20:30", "21:00"};
    }
    void typedValueCountsWithoutReturn()
    {
        QFETCH(QString, mode);
        QFETCH(QString, field);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, stored);
        m_controller->show(PetCharacter::corwinThale);
        QQuickView *window = m_controller->window();
        // Waits for an active window rather than only an exposed one, because the key clicks below
        // need keyboard focus.
        QVERIFY(QTest::qWaitForWindowActive(window));
        click(QStringLiteral("dailyAlmanacTab"));
        click(mode);
        // The editable text lies inside the named field as a child called "fieldInput"; the
        // field's own `value` property is what gets added.
        QQuickItem *input = item(field)->findChild<QQuickItem *>(QStringLiteral("fieldInput"));
        QVERIFY(input && input->isVisible());
        for (const QString &text : typed) {
            QTest::mouseClick(window, Qt::LeftButton, {},
                              input->mapToScene(QPointF(input->width() / 2, input->height() / 2)).toPoint());
            QTRY_VERIFY(input->hasActiveFocus());
            // Ctrl+A selects the field's current text, so the typed characters replace it instead
            // of being appended.
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            for (const QChar c : text)
                QTest::keyClick(window, c.toLatin1());
            // `displayText` shows the typed text before any editing ends, which proves Add is
            // clicked with the text still uncommitted.
            QCOMPARE(input->property("displayText").toString(), text);
            click(QStringLiteral("addButton"));
            QVERIFY2(!m_controller->settings()->editor()->hasAddError(),
                     qPrintable(m_controller->settings()->editor()->messageText()));
            // The field shows what was added, also where the text was no date or time.
            QCOMPARE(input->property("text").toString(), item(field)->property("value").toString());
        }
        QStringList found;
        // Once reminders are shown as their date and time in `zone`. Repeating ones are shown from
        // minuteOfDay; for example 1230 gives 20:30.
        for (const DailyAlmanacReminder &reminder : m_almanac->reminders())
            found.append(reminder.scheduledDate
                             ? reminder.scheduledDate->toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                             : QTime(reminder.minuteOfDay / 60, reminder.minuteOfDay % 60).toString(QStringLiteral("HH:mm")));
        QCOMPARE(found, stored);
    }

    // The confirmation dims the whole window, header and tabs included: a
    // click on a tab only cancels it, and the trash button's tooltip, shown
    // before the click, closes.
    void deleteConfirmationCoversTheWholeWindow()
    {
        // Starts with one once reminder, so the almanac list holds a single delete button.
        const QDateTime now = m_clock->now();
        QCOMPARE(m_almanac->addOnce(now.addDays(3), now, PetReminderContentKind::dailyAlmanac, std::nullopt),
                 DailyAlmanacReminderAddResult::added);
        m_controller->show(PetCharacter::corwinThale);
        QQuickView *window = m_controller->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        click(QStringLiteral("dailyAlmanacTab"));
        QTRY_COMPARE(item(QStringLiteral("reminderCount"))->property("text").toString(), QStringLiteral("1"));

        // A list's rows are its items' children, not their objects'.
        const std::function<QQuickItem *(QQuickItem *)> findTrash = [&](QQuickItem *parent) -> QQuickItem * {
            // Depth-first search through visual children that returns the first item named
            // "deleteButton". It is held in a std::function so the lambda can call itself.
            for (QQuickItem *child : parent->childItems()) {
                if (child->objectName() == QLatin1String("deleteButton"))
                    return child;
                if (QQuickItem *found = findTrash(child))
                    return found;
            }
            return nullptr;
        };
        QQuickItem *trash = nullptr;
        // Polled because the list's delegates may be created after the count text has already
        // updated.
        QTRY_VERIFY((trash = findTrash(window->rootObject())));
        const QPoint trashCentre = trash->mapToScene(QPointF(trash->width() / 2, trash->height() / 2)).toPoint();
        // Hovering shows the tooltip first, so the test can check that opening the confirmation
        // hides it.
        QTest::mouseMove(window, trashCentre);
        QObject *tip = nullptr;
        QTRY_VERIFY((tip = trash->findChild<QObject *>(QStringLiteral("deleteButton.tip")))
                    && tip->property("visible").toBool());
        QTest::mouseClick(window, Qt::LeftButton, {}, trashCentre);
        DailyAlmanacReminderViewModel *editor = m_controller->settings()->editor();
        QVERIFY(editor->isDeleteConfirmationPresented());
        QTRY_VERIFY(!tip->property("visible").toBool());
        QQuickItem *box = item(QStringLiteral("deleteConfirmation.card"));
        QVERIFY(box && box->isVisible());
        // The box lies on a layer of its own over the whole window.
        QQuickItem *layer = box;
        // Climbs from the card to the direct child of the window's content item, which is the
        // layer that holds the confirmation.
        while (layer->parentItem() != window->contentItem())
            layer = layer->parentItem();
        // The layer must be separate from the root view and stacked at or above it, and it must be
        // exactly the window's 480×700, so the header and tabs lie under it too.
        QVERIFY(layer != window->rootObject() && layer->z() >= window->rootObject()->z());
        QCOMPARE(layer->size(), QSizeF(480, 700));
        QVERIFY(!item(QStringLiteral("dailyFortuneTab"))->isEnabled());
        screenshot(QStringLiteral("delete-confirmation-covers-en"));

        // A click on the disabled fortune tab only dismisses the confirmation: the almanac tab
        // stays selected, the reminder is kept and the tab becomes enabled again.
        click(QStringLiteral("dailyFortuneTab"));
        QVERIFY(!editor->isDeleteConfirmationPresented());
        QCOMPARE(m_controller->settings()->selectedTab(), QStringLiteral("dailyAlmanac"));
        QCOMPARE(m_almanac->reminders().size(), 1);
        QVERIFY(item(QStringLiteral("dailyFortuneTab"))->isEnabled());
    }

    // Closing through the controller, rather than the window, must also close the form, drop the
    // waiting add and end the activity.
    void signOutClosesBoth()
    {
        m_controller->show(PetCharacter::corwinThale);
        click(QStringLiteral("addButton"));
        QVERIFY(m_form->shown);
        m_controller->close();
        QVERIFY(!m_controller->window()->isVisible());
        QVERIFY(!m_form->shown);
        QVERIFY(!m_controller->hasWaitingProfileCompletion());
        QVERIFY(!m_activity->isActive(AppFeatureActivity::Feature::dailyAlmanacReminder));
    }
};

// QTEST_MAIN creates a GUI application object, which the window and its screenshots need.
QTEST_MAIN(TestReminderWindow)
#include "tst_reminder_window.moc"
