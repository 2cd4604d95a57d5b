#include "AccountRoutes.h"
#include "BenchSession.h"
#include "ChatEndpoint.h"
#include "ContentRoutes.h"
#include "Scenarios.h"

#include <QProcess>

namespace bench {

namespace {

using hushwend::local::LocalService;

const QString perReply = QStringLiteral("chat CPU per reply (typed exchanges)");
// The program types the question and idles with its window open while the
// reply streams and after it; the client does neither. Both are shown apart,
// and the reply's own share without them.
const QString typingPerReply = QStringLiteral("chat CPU per reply typing the question");
const QString idlePerReply = QStringLiteral("chat CPU per reply idle with the window open (as long as a reply)");
const QString receivingPerReply = QStringLiteral("chat CPU per reply, typing and idle left out");
const QString switchesPerReply = QStringLiteral("chat wake-ups per reply (typed exchanges)");
// Time for the service to send a reply and the program to take it in; a
// question typed earlier would only be refused as long as a reply streams.
constexpr int replyMs = 2500;

QString question(int number)
{
    return QStringLiteral("Question %1: how do I find calm today?").arg(number);
}

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Counts the questions the chat service receives, on the driver's thread.
class QuestionCounter : public QObject {
public:
    explicit QuestionCounter(Bench &bench)
    {
        bench.service.run([this](LocalService &service) {
            connect(service.chat(), &hushwend::local::ChatEndpoint::questionReceived, this,
                    [this] {
                        ++count;
                        if (onQuestion)
                            onQuestion(count);
                    },
                    Qt::QueuedConnection);
        });
    }
    int count = 0;
    std::function<void(int count)> onQuestion;
};

struct TypedExchanges {
    double cpuMilliseconds = 0;
    double typingMilliseconds = 0;
    // Over as long as one reply is given, before the first question.
    double idleMilliseconds = 0;
    quint64 switches = 0;
};

// The program: typed into its conversation window, one question after each reply.
std::optional<TypedExchanges> typeExchanges(Bench &bench, Subject &program)
{
    xcb_window_t window = XCB_NONE;
    if (bench.openConversationByDoubleClick(program, &window) < 0)
        return std::nullopt;
    spin(3000);
    bench.x.focusWindow(window);
    spin(300);
    QuestionCounter questions(bench);
    TypedExchanges result;
    const ProcessMeter::Reading idleStart = program.meter().read();
    spin(replyMs);
    result.idleMilliseconds = ProcessMeter::cpuMilliseconds(idleStart, program.meter().read());
    const ProcessMeter::Reading start = program.meter().read();
    for (int number = 1; number <= bench.options.exchanges; ++number) {
        const ProcessMeter::Reading typingStart = program.meter().read();
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("12"), question(number)});
        result.typingMilliseconds += ProcessMeter::cpuMilliseconds(typingStart, program.meter().read());
        bool asked = false;
        for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            asked = spinUntil([&] { return questions.count >= number; }, 5000);
        }
        if (!asked) {
            note("chat: question %d was not sent", number);
            return std::nullopt;
        }
        spin(replyMs);
    }
    const ProcessMeter::Reading end = program.meter().read();
    result.cpuMilliseconds = ProcessMeter::cpuMilliseconds(start, end);
    result.switches = end.switches - start.switches;
    return result;
}

// The baseline: the command-line client asks all the questions in one
// process, each as soon as the reply before has drained. It is measured from
// the second question to the one after the last counted, which leaves its
// start-up out and takes `exchanges` whole replies in.
std::optional<std::pair<ProcessMeter::Reading, ProcessMeter::Reading>> chatClientCost(Bench &bench, int exchanges)
{
    QStringList arguments{QStringLiteral("--device-id"), QString::fromLatin1(hushwend::local::Account::corwinThaleIMEI)};
    for (int number = 1; number <= exchanges + 2; ++number)
        arguments << question(number);
    Subject client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HUSHWEND_CHAT_URL"), bench.service.service().chatUrl().toString());
    QuestionCounter questions(bench);
    ProcessMeter::Reading start, end;
    questions.onQuestion = [&](int count) {
        if (count == 2)
            start = client.meter().read();
        else if (count == exchanges + 2)
            end = client.meter().read();
    };
    if (!client.start(bench.options.chat, arguments, environment)
        || !spinUntil([&] { return !client.isRunning(); }, 20000 + 5000 * exchanges)
        || questions.count != exchanges + 2)
        return std::nullopt;
    return std::pair(start, end);
}

} // namespace

void runChatScenario(Bench &bench)
{
    const QString baseline = QStringLiteral("hushwend-chat: the program's chat client with Opus decoding");
    bench.report.declare(perReply, QStringLiteral("ms"), baseline);
    bench.report.declare(switchesPerReply, QStringLiteral("switches"), baseline);
    bench.report.declare(typingPerReply, QStringLiteral("ms"), QString());
    bench.report.declare(idlePerReply, QStringLiteral("ms"), QString());
    bench.report.declare(receivingPerReply, QStringLiteral("ms"), baseline);
    const int exchanges = bench.options.exchanges;
    for (int run = 1; run <= bench.options.runs; ++run) {
        note("chat: run %d of %d, %d exchanges", run, bench.options.runs, exchanges);
        bench.service.run([](LocalService &service) { hushwend::local::Content::clearChatHistory(service); });
        bench.x.movePointer(parkedPointer);
        Subject program;
        if (!bench.signIn(program)
            || bench.warmStartAndWaitForPaint(program, bench.options.program, {}, petWindowSize, figureProbe) < 0) {
            note("chat: the program did not start signed in");
            return;
        }
        spin(3000);
        const std::optional<TypedExchanges> typed = typeExchanges(bench, program);
        program.stop();
        const auto client = chatClientCost(bench, exchanges);
        if (!typed || !client) {
            note("chat: the exchanges did not complete");
            return;
        }
        const auto [clientStart, clientEnd] = *client;
        const double clientPerReply = ProcessMeter::cpuMilliseconds(clientStart, clientEnd) / exchanges;
        const double programPerReply = typed->cpuMilliseconds / exchanges;
        const double typing = typed->typingMilliseconds / exchanges;
        bench.report.addPair(perReply, programPerReply, clientPerReply);
        bench.report.add(typingPerReply, BenchReport::Side::program, typing);
        bench.report.add(idlePerReply, BenchReport::Side::program, typed->idleMilliseconds);
        bench.report.addPair(receivingPerReply, std::max(0.0, programPerReply - typing - typed->idleMilliseconds),
                             clientPerReply);
        bench.report.addPair(switchesPerReply, double(typed->switches) / exchanges,
                             double(clientEnd.switches - clientStart.switches) / exchanges);
    }
    bench.service.run([](LocalService &service) { hushwend::local::Content::clearChatHistory(service); });
}

} // namespace bench
