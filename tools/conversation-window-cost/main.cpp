// The conversation window with the program's own set-up (software renderer,
// system clock, real screens), over a conversation of --rows rows, or with
// --baseline the same process without the window. It prints the time from
// the request to the first frame, then idles until killed; with --scroll it
// first scrolls the list from the end to the top and back and reports how
// the list model changed meanwhile.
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

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTimer>

#include <cstdio>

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool baseline = arguments.contains(QStringLiteral("--baseline"));
    const bool scroll = arguments.contains(QStringLiteral("--scroll"));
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
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    ConversationWindowController controller(
        ConversationWindowController::Environment{engine.store(), gate, Preferences::standard(),
                                                  AppFeatureActivity::shared(),
                                                  AppNotificationCenter::defaultCenter(), Clock::system(), screens},
        nullptr);
    controller.showConversation(std::nullopt);
    QObject::connect(controller.window(), &QQuickWindow::frameSwapped, &app, [&sinceRequest] {
        if (!sinceRequest.isValid())
            return;
        std::printf("first frame: %lld ms after the request\n", sinceRequest.elapsed());
        std::fflush(stdout);
        sinceRequest.invalidate();
    });

    if (scroll) {
        auto *list = controller.window()->rootObject()->findChild<QQuickItem *>(QStringLiteral("conversation.messages"));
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
        QTimer::singleShot(1500, timer, [timer] { timer->start(16); });
    }
    return app.exec();
}
