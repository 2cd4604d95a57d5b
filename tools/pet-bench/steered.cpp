// The program's own start-up, as bin/hushwend runs it, steered from standard
// input where the bench's pointer cannot reach: each line is a command, and
// what the bench waits for comes back on standard output.
//   open conversation|meditation|music|reminders   as the pet's actions ask for them
//   music play                    the play button
//   music next                    the next button
//   meditation start              the first theme, then the primary button
//   lock on|off                   the meditation lock over the conversation and music
//   reminders schedule            four daily reminders, none due within the next hour
//   frames                        the frames each window has drawn since first asked
// It reports "music <phase>" and "meditation <phase>" as the stores change,
// "meditation received <seconds>" once a meditation's speech has all come in,
// "meditation completed" once it has played to its end, "frames" then a
// count and a window title for each window, separated by tabs,
// "themes <count>" once the meditation panel lists its themes, and
// "done <command>" or "failed <command>".
#include "app/AppDelegate.h"
#include "app/MeditationWindowAdapter.h"
#include "app/MusicPlayerWindowAdapter.h"
#include "app/ProgramFeatureFactory.h"
#include "app/QuorrilApp.h"
#include "app/ReminderFeatureAdapters.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Clock.h"
#include "foundation/MemoryRelease.h"
#include "foundation/Preferences.h"
#include "common/AppFeatureActivity.h"
#include "common/NotificationNames.h"
#include "meditation/MeditationStore.h"
#include "meditation/MeditationThemeListModel.h"
#include "meditation/MeditationThemeSidebarState.h"
#include "meditation/MeditationViewState.h"
#include "meditation/MeditationWindowController.h"
#include "music/MusicPlayerViewModel.h"
#include "ui/ProgramDrawing.h"
#include "update/AppUpdateManager.h"

#include <QApplication>
#include <QMetaEnum>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <unistd.h>

#include "HushwendQmlPlugins.h"

using namespace quorril;

namespace {

// Flushed per line because a pipe makes stdout fully buffered, and the bench waits on each line as
// it comes.
void report(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

template <typename Enum>
QString keyOf(Enum value)
{
    // `Enum` must be registered with Qt's meta-object system. An unknown value has no key and
    // gives an empty string.
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
}

// The program's features, with a hold on the ones the commands reach.
class SteeredFeatureFactory final : public AppFeatureFactory {
public:
    // Everything is forwarded to `ProgramFeatureFactory`. The four public pointers below keep a
    // raw view of objects whose ownership passes to the caller. Each pointer is null when the cast
    // fails and is replaced by the most recent object made.
    AccountControlling *account() override { return m_program.account(); }
    std::unique_ptr<DailyAlmanacReminderScoping> makeDailyAlmanacReminderStore() override
    {
        auto store = m_program.makeDailyAlmanacReminderStore();
        almanacStore = dynamic_cast<ReminderStoreScope *>(store.get());
        return store;
    }
    std::unique_ptr<DailyAlmanacReminderScoping> makeDailyFortuneReminderStore() override
    {
        auto store = m_program.makeDailyFortuneReminderStore();
        fortuneStore = dynamic_cast<ReminderStoreScope *>(store.get());
        return store;
    }
    std::unique_ptr<PetWindowControlling> makePetWindowController() override
    {
        return m_program.makePetWindowController();
    }
    std::unique_ptr<ConversationWindowControlling> makeConversationWindowController() override
    {
        return m_program.makeConversationWindowController();
    }
    std::unique_ptr<MeditationWindowControlling> makeMeditationWindowController() override
    {
        auto controller = m_program.makeMeditationWindowController();
        meditation = dynamic_cast<MeditationWindowAdapter *>(controller.get());
        return controller;
    }
    std::unique_ptr<LoginWindowControlling> makeLoginWindowController() override
    {
        return m_program.makeLoginWindowController();
    }
    std::unique_ptr<FortuneFormWindowControlling> makeDailyFortuneWindowController(FortunePromptSubmission onSubmit) override
    {
        return m_program.makeDailyFortuneWindowController(std::move(onSubmit));
    }
    std::unique_ptr<FortuneFormWindowControlling> makeFortuneTellingWindowController(FortunePromptSubmission onSubmit) override
    {
        return m_program.makeFortuneTellingWindowController(std::move(onSubmit));
    }
    std::unique_ptr<MusicPlayerWindowControlling> makeMusicPlayerWindowController() override
    {
        auto controller = m_program.makeMusicPlayerWindowController();
        music = dynamic_cast<MusicPlayerWindowAdapter *>(controller.get());
        return controller;
    }
    std::unique_ptr<AppUpdateWindowControlling> makeAppUpdateWindowController(AppUpdateManager &manager) override
    {
        return m_program.makeAppUpdateWindowController(manager);
    }
    std::unique_ptr<DailyAlmanacReminderWindowControlling> makeDailyAlmanacReminderWindowController() override
    {
        return m_program.makeDailyAlmanacReminderWindowController();
    }
    std::unique_ptr<DailyAlmanacReminderScheduling> makeDailyAlmanacReminderScheduler() override
    {
        return m_program.makeDailyAlmanacReminderScheduler();
    }
    ReminderDeliveryClearing *reminderDeliveries() override { return m_program.reminderDeliveries(); }

    // These stay null until the program asks for that feature, so `Steering` checks them before
    // use.
    MeditationWindowAdapter *meditation = nullptr;
    MusicPlayerWindowAdapter *music = nullptr;
    ReminderStoreScope *almanacStore = nullptr;
    ReminderStoreScope *fortuneStore = nullptr;

private:
    // Built along with the factory.
    ProgramFeatureFactory m_program;
};

class Steering : public QObject {
public:
    // Hooks only features that already exist when it is built. A store created afterwards is never
    // reported, which is why `main` builds this after `quorrilApp.start()`.
    explicit Steering(SteeredFeatureFactory &features) : m_features(features)
    {
        if (m_features.music) {
            MusicPlayerStore &store = m_features.music->controller().store();
            connect(&store, &MusicPlayerStore::changed, this, [this, &store] { phase("music", keyOf(store.phase())); });
        }
        if (m_features.meditation) {
            MeditationStore &store = m_features.meditation->controller().store();
            // Each change of the meditation store is checked for three things: a phase change,
            // fully received speech, and the end of playback.
            connect(&store, &MeditationStore::changed, this, [this, &store] {
                phase("meditation", keyOf(store.phaseKind()));
                reportReceived(store);
                reportCompleted();
            });
        }
        connect(&m_input, &QSocketNotifier::activated, this, &Steering::read);
    }

private:
    // Only changes are printed. The last phase starts as an empty string, so the first real phase
    // is always reported, and three `changed` signals in the same phase print one line.
    void phase(const char *feature, const QString &now)
    {
        QString &last = m_phases[QLatin1String(feature)];
        if (now != last)
            report(QLatin1String(feature) + u' ' + now);
        last = now;
    }

    void reportReceived(const MeditationStore &store)
    {
        const std::optional<TtsPcmStreamSession> session = store.audioSession();
        // Reports once per finished session: a session already reported, or one still streaming,
        // prints nothing.
        if (!session || !session->isFinished || session->messageID == m_receivedSession)
            return;
        m_receivedSession = session->messageID;
        report(QStringLiteral("meditation received %1").arg(qint64(store.bufferedDuration())));
    }

    void reportCompleted()
    {
        const MeditationViewState *state = m_features.meditation->controller().viewState();
        const bool completed = state && state->isCompleted();
        // Edge-triggered: a line is printed on the change to completed. Losing the view state or
        // leaving the completed state resets it, so the next meditation reports again.
        if (completed && !m_completed)
            report(QStringLiteral("meditation completed"));
        m_completed = completed;
    }

    // Counts from the first time it is asked about a window.
    void reportFrames()
    {
        QString line = QStringLiteral("frames");
        // Only Qt Quick windows are listed, in the order `topLevelWindows()` gives. A line reads
        // like `"frames\t12\tTitle\t0\tQQuickWindow"`, with the class name used when a window has
        // no title.
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            auto *quick = qobject_cast<QQuickWindow *>(window);
            if (!quick)
                continue;
            if (!m_frames.contains(quick)) {
                m_frames.insert(quick, 0);
                // A direct connection counts in whichever thread emits `frameSwapped`, without
                // waiting for the event loop.
                connect(quick, &QQuickWindow::frameSwapped, this, [this, quick] { ++m_frames[quick]; },
                        Qt::DirectConnection);
                // Dropped on destruction, so a later window at the same address starts again from
                // 0.
                connect(quick, &QObject::destroyed, this, [this, quick] { m_frames.remove(quick); });
            }
            const QString title = quick->title().isEmpty() ? QString::fromLatin1(quick->metaObject()->className())
                                                           : quick->title();
            line += u'\t' + QString::number(m_frames.value(quick)) + u'\t' + title;
        }
        report(line);
    }

    void read()
    {
        char buffer[256];
        const ssize_t length = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input or a read error disables the notifier so a closed stdin stops firing.
        if (length <= 0) {
            m_input.setEnabled(false);
            return;
        }
        m_pending.append(buffer, length);
        // Bytes are buffered until a newline. Each complete line gets exactly one `"done"` or
        // `"failed"` reply echoing it; an empty line fails.
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
            const QString command = QString::fromUtf8(m_pending.left(end)).trimmed();
            m_pending.remove(0, end + 1);
            report((perform(command) ? QStringLiteral("done ") : QStringLiteral("failed ")) + command);
        }
    }

    bool perform(const QString &command)
    {
        namespace Names = NotificationNames;
        static const QHash<QString, const char *> requests{
            {QStringLiteral("open conversation"), Names::quorrilRequestConversation},
            {QStringLiteral("open meditation"), Names::quorrilRequestMeditation},
            {QStringLiteral("open music"), Names::quorrilRequestMusicPlayer},
            {QStringLiteral("open reminders"), Names::quorrilRequestDailyAlmanacReminder},
        };
        // For `"open"` commands, `done` only means the request was posted, not that a window
        // appeared.
        if (const auto request = requests.constFind(command); request != requests.constEnd()) {
            NotificationCenter::defaultCenter().post(QString::fromLatin1(*request));
            if (command == QLatin1String("open meditation"))
                reportThemesWhenListed();
            return true;
        }
        // Music commands fail until the music feature and its view model exist.
        if (command == QLatin1String("music play") && m_features.music && m_features.music->controller().viewModel()) {
            m_features.music->controller().viewModel()->togglePlayback();
            return true;
        }
        if (command == QLatin1String("music next") && m_features.music && m_features.music->controller().viewModel()) {
            m_features.music->controller().viewModel()->next();
            return true;
        }
        if (command == QLatin1String("meditation start"))
            return startMeditation();
        if (command == QLatin1String("lock on") || command == QLatin1String("lock off")) {
            // The suffix picks the state, since only `"lock on"` and `"lock off"` reach here.
            AppFeatureActivity::shared().setMeditationUsageLocked(command.endsWith(QLatin1String("on")));
            return true;
        }
        if (command == QLatin1String("reminders schedule"))
            return scheduleReminders();
        if (command == QLatin1String("frames")) {
            reportFrames();
            return true;
        }
        return false;
    }

    // Null whenever the meditation feature, its view state or its sidebar does not exist yet.
    MeditationThemeSidebarState *sidebar() const
    {
        if (!m_features.meditation)
            return nullptr;
        MeditationViewState *state = m_features.meditation->controller().viewState();
        return state ? state->sidebar() : nullptr;
    }

    void reportThemesWhenListed()
    {
        // Polls every 50 ms until themes are listed, reports the count once, then deletes the
        // timer. Each `"open meditation"` starts its own poll, and a poll whose themes never
        // appear runs until `Steering` is destroyed.
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            MeditationThemeSidebarState *themes = sidebar();
            const int count = themes ? themes->themes()->rowCount() : 0;
            if (count == 0)
                return;
            report(QStringLiteral("themes %1").arg(count));
            poll->deleteLater();
        });
        poll->start(50);
    }

    bool startMeditation()
    {
        MeditationThemeSidebarState *themes = sidebar();
        // Fails until the themes are listed, so the bench waits for the `"themes"` line before
        // sending this. A non-null sidebar also means `viewState()` is non-null below.
        if (!themes || themes->themes()->rowCount() == 0)
            return false;
        MeditationThemeListModel *model = themes->themes();
        // Selects the theme in row 0 by its guidance id before the primary button is pressed.
        themes->selectTheme(model->data(model->index(0), MeditationThemeListModel::guidanceIDRole).toString());
        m_features.meditation->controller().viewState()->performPrimary();
        return true;
    }

    bool scheduleReminders()
    {
        if (!m_features.almanacStore || !m_features.fortuneStore)
            return false;
        DailyAlmanacReminderStore &almanac = m_features.almanacStore->store();
        DailyAlmanacReminderStore &fortune = m_features.fortuneStore->store();
        const QDateTime now = Clock::system().now();
        // Times are now -3 h, +3 h and +6 h, plus one fortune at +2 h. None falls within the next
        // hour, and each repeats on every weekday from yesterday.
        for (int hours : {-3, 3, 6})
            almanac.addRepeating(now.addSecs(hours * 3600), DailyAlmanacReminder::allWeekdays(), now.addDays(-1),
                                 PetReminderContentKind::dailyAlmanac, std::nullopt);
        fortune.addRepeating(now.addSecs(2 * 3600), DailyAlmanacReminder::allWeekdays(), now.addDays(-1),
                             PetReminderContentKind::dailyFortune, ReminderFortuneProfile());
        // Success means exactly four reminders in the two stores together; scheduling a second
        // time leaves eight and fails.
        return almanac.reminders().size() + fortune.reminders().size() == 4;
    }

    SteeredFeatureFactory &m_features;
    // Listens on stdin from construction.
    QSocketNotifier m_input{STDIN_FILENO, QSocketNotifier::Read};
    QByteArray m_pending;
    QHash<QString, QString> m_phases;
    // Starts as a null id, so the first finished session is always new.
    QUuid m_receivedSession;
    bool m_completed = false;
    QHash<QQuickWindow *, quint64> m_frames;
};

} // namespace

int main(int argc, char **argv)
{
    // Both are called before `QApplication` exists, as in the program's own start-up.
    quorril::shareOneHeap();
    quorril::useProgramDrawing();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Hushwend"));
    QApplication::setOrganizationName(QStringLiteral("Hushwend"));
    QApplication::setQuitOnLastWindowClosed(quorril::AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    quorril::SingleInstance instance(quorril::SingleInstance::defaultFolder());
    // Exits with 1 when another instance already holds the default folder.
    if (!instance.acquire())
        return 1;
    instance.listen();

    // Declared before `quorrilApp`, which takes it by reference, so it is destroyed after it.
    SteeredFeatureFactory factory;
    quorril::QuorrilApp quorrilApp(factory, quorril::AppUpdateManager::shared(), quorril::Preferences::standard());
    quorril::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &quorril::TerminationSignals::terminationRequested, &quorrilApp,
                     [&quorrilApp] {
                         // Preferences are written out before termination is requested.
                         quorril::Preferences::standard().flush();
                         quorrilApp.requestTermination();
                     });
    // Must come before `Steering`, whose constructor hooks only the stores that exist by then.
    quorrilApp.start();
    // The delegate builds the features as the program starts.
    Steering steering(factory);
    const int exitCode = app.exec();
    // Written out again once the loop ends, however it ended.
    quorril::Preferences::standard().flush();
    return exitCode;
}
