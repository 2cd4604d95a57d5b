// Runs the program and a baseline side by side under the current X server
// (run.sh provides Xvfb, a compositor and a private sound server), scenario
// by scenario, and prints every figure as program / baseline with min,
// median and max over the runs and the ratio of the medians.
//   pet-bench [--scenario NAME[,NAME...]] [--runs N] [--seconds S] ...
// Scenarios: pet, conversation, chat, music, meditation, lock, memory,
// update, panels, reminders, reminder-start, flood; all of them when none is named.
#include "BenchSession.h"
#include "Scenarios.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

int main(int argc, char **argv)
{
    // The sign-in the bench does for its subjects reads the preferences; it
    // must neither read nor write the user's own.
    QTemporaryDir preferences;
    // Set before `QCoreApplication` and before any scenario starts anything that reads
    // preferences. `QTemporaryDir` removes the directory when `main` returns, so each bench run
    // starts from empty preferences.
    qputenv("HUSHWEND_PREFERENCES_FILE", QFile::encodeName(preferences.filePath(QStringLiteral("preferences.json"))));

    QCoreApplication app(argc, argv);
    using namespace bench;
    // Lookup by name; `std::map` sorts its keys, so the run order comes from `order` or from the
    // order given on the command line.
    const std::map<QString, void (*)(Bench &)> scenarios{
        {QStringLiteral("pet"), runPetScenario},
        {QStringLiteral("conversation"), runConversationScenario},
        {QStringLiteral("chat"), runChatScenario},
        {QStringLiteral("music"), runMusicScenario},
        {QStringLiteral("meditation"), runMeditationScenario},
        {QStringLiteral("lock"), runLockScenario},
        {QStringLiteral("memory"), runMemoryScenario},
        {QStringLiteral("update"), runUpdateScenario},
        {QStringLiteral("panels"), runPanelScenario},
        {QStringLiteral("reminders"), runRemindersScenario},
        {QStringLiteral("reminder-start"), runReminderStartScenario},
        {QStringLiteral("flood"), runFloodScenario},
    };
    const QStringList order{QStringLiteral("pet"),    QStringLiteral("conversation"), QStringLiteral("chat"),
                            QStringLiteral("music"),  QStringLiteral("meditation"),   QStringLiteral("lock"),
                            QStringLiteral("memory"), QStringLiteral("update"),       QStringLiteral("panels"),
                            QStringLiteral("reminders"), QStringLiteral("reminder-start"), QStringLiteral("flood")};

    QCommandLineParser parser;
    parser.addHelpOption();
    // An option with no value name is a plain flag. For the others, the default shows in `--help`
    // and is what `value()` returns when the option is not given.
    const auto option = [&parser](const char *name, const char *description, const char *value = nullptr,
                                  const QString &defaultValue = {}) {
        QCommandLineOption option(QString::fromLatin1(name), QString::fromLatin1(description));
        if (value) {
            option.setValueName(QString::fromLatin1(value));
            option.setDefaultValue(defaultValue);
        }
        parser.addOption(option);
        return option;
    };
    // The defaults come from `Options` itself, so help and behaviour cannot disagree.
    const Options defaults;
    const auto scenarioOption = option("scenario", "Scenarios to run, comma separated (default: all).", "names");
    const auto runsOption = option("runs", "Runs of each scenario.", "n", QString::number(defaults.runs));
    const auto secondsOption = option("seconds", "Length of an idle or steady window.", "s",
                                      QString::number(defaults.seconds));
    const auto motionOption = option("motion-seconds", "Hover and drag time.", "s",
                                     QString::number(defaults.motionSeconds));
    const auto noSleepOption = option("no-sleep", "Skip the asleep pet's figures.");
    const auto exchangesOption = option("exchanges", "Typed questions in the chat scenario.", "n",
                                        QString::number(defaults.exchanges));
    const auto musicOption = option("music-seconds", "Playing time in the music scenario.", "s",
                                    QString::number(defaults.musicSeconds));
    const auto cyclesOption = option("cycles", "Opens and closes of each window in the memory scenario.", "n",
                                     QString::number(defaults.cycles));
    const auto installOption = option("install-mib", "Size of the install the update scenario verifies.", "MiB",
                                      QString::number(defaults.installMiB));
    // The four path defaults are macros fixed when the bench is built.
    const auto programOption = option("program", "The program.", "path", QStringLiteral(HUSHWEND_BENCH_PROGRAM));
    const auto bareOption = option("bare", "The bare baseline windows.", "path", QStringLiteral(HUSHWEND_BENCH_BARE));
    const auto steeredOption = option("steered", "The program steered from standard input.", "path",
                                      QStringLiteral(HUSHWEND_BENCH_STEERED));
    const auto chatOption = option("chat", "The command-line chat client.", "path",
                                   QStringLiteral(HUSHWEND_BENCH_CHAT));
    // `process()` prints help or an error and exits the process for `--help` or an unknown option.
    parser.process(app);

    // Empty parts are skipped, so `"pet,,chat,"` means pet then chat. A missing option runs every
    // scenario in `order`.
    QStringList chosen = parser.value(scenarioOption).split(u',', Qt::SkipEmptyParts);
    if (chosen.isEmpty())
        chosen = order;
    // Every name is checked before anything runs, so a misspelt name costs no measurement time.
    // Repeated names are allowed; `"pet,pet"` runs pet twice.
    for (const QString &name : std::as_const(chosen)) {
        if (!scenarios.count(name)) {
            std::fprintf(stderr, "pet-bench: no scenario \"%s\" (%s)\n", qPrintable(name),
                         qPrintable(order.join(QStringLiteral(", "))));
            return 2;
        }
    }

    Bench bench;
    Options &options = bench.options;
    // `toInt()` gives 0 for text that is not a number, so the clamps also catch bad input: `--runs
    // abc` becomes 1. Music time is at least 10 s and memory cycles at least 2.
    options.runs = std::max(1, parser.value(runsOption).toInt());
    options.seconds = std::max(1, parser.value(secondsOption).toInt());
    options.motionSeconds = std::max(1, parser.value(motionOption).toInt());
    // Asleep figures are on unless `--no-sleep` is given.
    options.asleep = !parser.isSet(noSleepOption);
    options.exchanges = std::max(1, parser.value(exchangesOption).toInt());
    options.musicSeconds = std::max(10, parser.value(musicOption).toInt());
    options.cycles = std::max(2, parser.value(cyclesOption).toInt());
    options.installMiB = std::max(1, parser.value(installOption).toInt());
    options.program = parser.value(programOption);
    options.bare = parser.value(bareOption);
    options.steered = parser.value(steeredOption);
    options.chat = parser.value(chatOption);

    // The probe connects when `Bench` is built; exit code 2 is shared with usage errors.
    if (!bench.x.isConnected()) {
        std::fprintf(stderr, "pet-bench: no X display\n");
        return 2;
    }
    if (!bench.service.start()) {
        std::fprintf(stderr, "pet-bench: the local service did not start\n");
        return 2;
    }
    for (const QString &name : std::as_const(chosen)) {
        // The load average is noted before each scenario so its figures can be read against how
        // busy the machine was.
        note("scenario %s (load %.1f)", qPrintable(name), BenchReport::loadAverage());
        scenarios.at(name)(bench);
    }
    // Nothing is printed until every chosen scenario has finished.
    bench.report.print(stdout);
    return 0;
}
