// The conversation window with the program's own set-up (software renderer,
// system clock, real screens), over a conversation of --rows rows, or with
// --baseline the same process without the window. Like the program, it builds
// the window at launch and shows it a second later (--cold: at once); it
// prints the time from that request to the first frame and to the last frame
// of the opening, then idles until killed; with --scroll it then scrolls the
// list from the end to the top and back and reports how the list model
// changed meanwhile.
#include "kit/AppFeatureActivity.h"
#include "conversation/ConversationEngine.h"
#include "conversation/TextChatIdentityProviding.h"
#include "conversation_ui/ConversationAccountGate.h"
#include "conversation_ui/ConversationWindowController.h"
#include "foundation/AppNotificationCenter.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "platform/x11/ScreenAdapter.h"
#include "service/AuthenticationManager.h"
#include "ui/ProgramDrawing.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <utility>

Q_IMPORT_QML_PLUGIN(Quorril_ConversationUiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)

using namespace quorril;

namespace {

// The window is measured idle: no question is sent.
class NoIdentity final : public TextChatIdentityProviding {
public:
    QCoro::Task<std::optional<QString>> currentDeviceIMEI() override { co_return std::nullopt; }
};

QList<ChatHistoryItem> history(int rows)
{
    QList<ChatHistoryItem> items;
    for (int i = rows / 2; i > 0; --i) {
        ChatHistoryItem item;
        item.id = QStringLiteral("item-%1").arg(i);
        item.userMessage = QStringLiteral("Question number %1: how do I keep calm when the day runs away?").arg(i);
        item.assistantMessage = QStringLiteral("Answer %1. Breathe out slowly, let the shoulders drop, and take the "
                                               "next small step only; the rest of the day can wait for its turn.")
                                    .arg(i);
        item.createdTime = QString::number(1'790'000'000 + i * 600);
        items.append(item);
    }
    return items;
}

} // namespace

int main(int argc, char **argv)
{
    quorril::useProgramDrawing();
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool baseline = arguments.contains(QStringLiteral("--baseline"));
    const bool scroll = arguments.contains(QStringLiteral("--scroll"));
    const bool cold = arguments.contains(QStringLiteral("--cold"));
    const qsizetype rowsAt = arguments.indexOf(QStringLiteral("--rows"));
    const int rows = rowsAt >= 0 ? arguments.value(rowsAt + 1).toInt() : 0;

    NoIdentity identity;
    ConversationEngine engine(AuthenticationManager::shared(), identity);
    if (rows > 0)
        engine.store().mergeInitialHistory(history(rows), rows / 2);
    if (baseline)
        return app.exec();

    AuthenticationManagerGate gate(AuthenticationManager::shared());
    ScreenAdapter screens;
    // The program builds the window at launch and shows it on the user's
    // request; --cold builds it at the request instead.
    QElapsedTimer sinceBuild;
    sinceBuild.start();
    ConversationWindowController controller(
        ConversationWindowController::Environment{engine.store(), gate, Preferences::standard(),
                                                  AppFeatureActivity::shared(),
                                                  AppNotificationCenter::defaultCenter(), Clock::system(), screens},
        nullptr);
    const qint64 buildMs = sinceBuild.elapsed();
    QElapsedTimer sinceRequest;
    int frames = 0;
    QObject::connect(controller.window(), &QQuickWindow::frameSwapped, &app, [&] {
        if (!sinceRequest.isValid())
            return;
        if (++frames == 1) {
            std::printf("first frame: %lld ms after the request\n", sinceRequest.elapsed());
            std::fflush(stdout);
        }
    });
    // The list settles its rows' heights over the first frames: the last time
    // within three seconds of the request that it moved or changed its
    // length is when the window stood still.
    auto *list = controller.window()->rootObject()->findChild<QQuickItem *>(QStringLiteral("conversation.messages"));
    const auto reportSettled = [&] {
        auto *watch = new QTimer(&app);
        auto last = std::make_shared<std::pair<qreal, qreal>>(-1e9, -1e9);
        auto lastMoveMs = std::make_shared<qint64>(0);
        QObject::connect(watch, &QTimer::timeout, &app, [&, watch, last, lastMoveMs] {
            const std::pair<qreal, qreal> now(list->property("contentY").toReal(),
                                              list->property("contentHeight").toReal());
            if (now != *last) {
                *last = now;
                *lastMoveMs = sinceRequest.elapsed();
            }
            if (sinceRequest.elapsed() < 3000)
                return;
            watch->stop();
            std::printf("settled: the list last moved %lld ms after the request (%d frames meanwhile)\n",
                        *lastMoveMs, frames);
            std::fflush(stdout);
        });
        watch->start(5);
    };
    if (cold) {
        std::printf("window built at the request (%lld ms of it)\n", buildMs);
        sinceRequest = sinceBuild;
        controller.showConversation(std::nullopt);
        reportSettled();
    } else {
        std::printf("window built at launch in %lld ms\n", buildMs);
        QTimer::singleShot(1000, &app, [&] {
            sinceRequest.start();
            controller.showConversation(std::nullopt);
            reportSettled();
        });
    }

    if (scroll) {
        auto *model = engine.store().messageList();
        int resets = 0, inserts = 0, removes = 0;
        QObject::connect(model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [&inserts] { ++inserts; });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&removes] { ++removes; });
        auto *timer = new QTimer(&app);
        int step = 0;
        QObject::connect(timer, &QTimer::timeout, &app, [=, &step, &resets, &inserts, &removes] {
            const qreal top = list->property("originY").toReal();
            const qreal end = list->property("contentHeight").toReal() + top - list->height();
            const int steps = 150;
            ++step;
            const qreal t = step <= steps ? 1.0 - qreal(step) / steps : qreal(step - steps) / steps;
            list->setProperty("contentY", top + (end - top) * t);
            if (step == 2 * steps) {
                timer->stop();
                std::printf("scrolled %d rows to the top and back: %d resets, %d inserts, %d removes\n",
                            int(model->rowCount()), resets, inserts, removes);
                std::fflush(stdout);
            }
        });
        QTimer::singleShot(5000, timer, [timer] { timer->start(16); });
    }
    return app.exec();
}
