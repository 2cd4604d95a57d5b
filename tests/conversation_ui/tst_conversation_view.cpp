#include "ConversationWindowFixture.h"
#include "FakeScreenList.h"
#include "ScriptedHttpServer.h"
#include "conversation_ui/ConversationWindowController.h"
#include "conversation_ui/FullConversationViewModel.h"
#include "characters/PetCharacterPlugin.h"
#include "l10n/L10n.h"

#include <QBuffer>
#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorril_ConversationUiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)

using namespace quorril;
using namespace hushwend::test;
using Event = TextChatSocketEvent;

namespace {

QStringList g_qmlWarnings;
QtMessageHandler g_previousHandler = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String("qml")))
        g_qmlWarnings.append(message);
    g_previousHandler(type, context, message);
}

ChatHistoryPage historyPage(int first, int count, qint64 total)
{
    ChatHistoryPage page;
    for (int i = first; i < first + count; ++i) {
        ChatHistoryItem item;
        item.id = QStringLiteral("item-%1").arg(i);
        item.userMessage = QStringLiteral("Question %1").arg(i);
        item.assistantMessage = QStringLiteral("Answer %1, long enough to wrap over more than one line of the bubble "
                                               "when the window is narrow.").arg(i);
        page.history.append(item);
    }
    page.totalCount = total;
    return page;
}

} // namespace

// The conversation view in a real window: it loads without a QML warning,
// Return sends and Shift+Return breaks the line, a streamed reply shows, and
// an earlier history page keeps the former first row at the top.
class TestConversationView : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<ConversationWindowFixture> f;
    FakeScreenList m_screens{{fakeScreen(QStringLiteral("A"), QRectF(0, 0, 1280, 1024))}};
    std::unique_ptr<ConversationWindowController> c;

    void type(const QString &text)
    {
        for (const QChar ch : text)
            QTest::keyClick(c->window(), ch.toLatin1());
    }
    QQuickItem *find(const char *name) { return c->window()->rootObject()->findChild<QQuickItem *>(name); }
    // An item drawn in the window, delegates of the lists included.
    static QQuickItem *drawnItem(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = drawnItem(child, name))
                return found;
        return nullptr;
    }
    QPoint centreOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void click(QQuickItem *item) { QTest::mouseClick(c->window(), Qt::LeftButton, {}, centreOf(item)); }
    void screenshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("HUSHWEND_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QTest::qWait(400); // past the list's easing
        c->window()->grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    QQuickItem *messageList() { return qobject_cast<QQuickItem *>(find("conversation.messages")); }
    static qreal distanceFromEnd(QQuickItem *list)
    {
        return list->property("originY").toReal() + list->property("contentHeight").toReal() - list->height()
               - list->property("contentY").toReal();
    }
    // A wheel turn over the list: whole notches (120 each), or a touchpad's pixels.
    void wheel(QQuickItem *list, int angleY, int pixelY = 0)
    {
        const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        QWheelEvent event(at, c->window()->mapToGlobal(at), QPoint(0, pixelY), QPoint(0, angleY), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(c->window(), &event);
    }
    // A long history, shown at its end. The list lays the new rows out in its
    // next polish; until then it still shows the rows from before, which fit
    // it, and reads as being at its end.
    void showLongHistory()
    {
        f->store->requestHistoryIfAuthenticated(true);
        f->account.answerPage(historyPage(1, 20, 20));
        QTRY_VERIFY_WITH_TIMEOUT(!f->store->isLoadingHistory(), 5000);
        QQuickItem *list = messageList();
        QTRY_VERIFY(!QQuickTest::qIsPolishScheduled(list) && list->property("atYEnd").toBool());
    }

    QWindow *guidanceSheet() const
    {
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (w != c->window() && w->isVisible() && w->width() == 720)
                return w;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserFolders(m_home);
        qputenv("XDG_RUNTIME_DIR", m_home.path().toUtf8());
        g_previousHandler = qInstallMessageHandler(collectWarnings);
    }
    void init()
    {
        Preferences::standard().setString(QStringLiteral("quorril.language"),
                                          qEnvironmentVariable("HUSHWEND_LANGUAGE", QStringLiteral("english")));
        Preferences::standard().setString(QStringLiteral("quorril.selectedCharacter"),
                                          qEnvironmentVariable("HUSHWEND_CHARACTER", QStringLiteral("corwinThale")));
        Preferences::standard().remove(QString::fromLatin1(ConversationWindowController::userFrameKey));
        g_qmlWarnings.clear();
        f = std::make_unique<ConversationWindowFixture>();
        c = std::make_unique<ConversationWindowController>(
            ConversationWindowController::Environment{*f->store, f->gate, Preferences::standard(), f->activity,
                                                      f->center, f->clock, m_screens},
            [] { return std::optional(QStringLiteral("imei-1")); }, f->makeRecorder());
        // As the program does once the pet is up: the view's types compile
        // ahead, and the view is built only when the window first shows,
        // here while they are still compiling.
        c->prepareView();
        QCursor::setPos(0, 0); // off the window, where a control's tooltip would be made
        QVERIFY(!c->window()->rootObject());
        QVERIFY(!c->window()->isVisible());
        c->showConversation(std::nullopt);
        QVERIFY(c->window()->rootObject());
        QVERIFY(QTest::qWaitForWindowExposed(c->window()));
        // The rows follow the window's first frame.
        QTRY_VERIFY(messageList());
    }
    void cleanup()
    {
        c.reset();
        f.reset();
        QVERIFY2(g_qmlWarnings.isEmpty(), qPrintable(g_qmlWarnings.join(QLatin1Char('\n'))));
    }

    void returnSendsAndShiftReturnBreaksTheLine()
    {
        screenshot(QStringLiteral("greeting"));
        QQuickItem *editor = find("conversation.editor");
        QVERIFY(editor);
        c->window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(c->window()));
        editor->forceActiveFocus();
        type(QStringLiteral("How do I"));
        QTest::keyClick(c->window(), Qt::Key_Return, Qt::ShiftModifier);
        type(QStringLiteral("rest?"));
        QCOMPARE(f->store->draft(), QStringLiteral("How do I\nrest?"));
        QTest::keyClick(c->window(), Qt::Key_Return);
        QCOMPARE(f->chat->requests.size(), 1);
        QCOMPARE(f->chat->requests[0].text, QStringLiteral("How do I\nrest?"));
        QCOMPARE(editor->property("text").toString(), QString());
        QVERIFY(find("conversation.cancel-reply")->isVisible());

        f->chat->deliver({Event::started(), Event::sentence(QStringLiteral("Breathe slowly. ")),
                          Event::pcm(QByteArray(48'000 * 3, '\x02')),
                          Event::sentence(QStringLiteral("Let the day settle before you sleep."))});
        screenshot(QStringLiteral("streaming"));
        f->chat->deliver({Event::finished()});
        f->chat->drain();
        QTRY_VERIFY(find("conversation.send")->isVisible());
        screenshot(QStringLiteral("reply"));
        // The typing focus comes back when the send returns.
        QTRY_VERIFY(editor->hasActiveFocus());
    }

    void earlierHistoryKeepsTheFormerFirstRowInPlace()
    {
        f->store->requestHistoryIfAuthenticated(true);
        f->account.answerPage(historyPage(1, 10, 30));
        QTRY_VERIFY(!f->store->isLoadingHistory());
        auto *list = qobject_cast<QQuickItem *>(find("conversation.messages"));
        QVERIFY(list);
        QTRY_VERIFY(list->property("atYEnd").toBool());
        screenshot(QStringLiteral("history"));
        const QString formerFirst = f->messages().first().id.toString(QUuid::WithoutBraces);
        f->clock.advance(std::chrono::seconds(3));
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        f->store->loadMoreHistory();
        f->account.answerPage(historyPage(11, 10, 30));
        QTRY_VERIFY(!f->store->isLoadingMoreHistory());
        QCOMPARE(f->messages().size(), 40);
        const int anchorRow = f->store->messageList()->rowOf(formerFirst);
        QCOMPARE(anchorRow, 20);
        // The former first row is the first one at the top of the view.
        const auto rowAtTop = [list] {
            int row = -1;
            QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, 40),
                                      Q_ARG(qreal, list->property("contentY").toReal() + 2));
            return row;
        };
        QTRY_COMPARE(rowAtTop(), anchorRow);
        QVERIFY(!list->property("atYEnd").toBool());
        screenshot(QStringLiteral("earlier-history"));
    }

    // Each notch of the wheel moves the list by the same distance; the list
    // then stays where the user left it when the window is shown again, and
    // goes to the latest message only when it was left within 24 points of it.
    void reopeningScrollsToTheEndOnlyNearIt()
    {
        showLongHistory();
        QQuickItem *list = messageList();
        QVERIFY(!QTest::currentTestFailed());
        const qreal end = list->property("contentY").toReal();
        wheel(list, 120);
        QCOMPARE(list->property("contentY").toReal(), end - 48);
        wheel(list, 240);
        QCOMPARE(list->property("contentY").toReal(), end - 48 * 3);
        c->hideAll();
        c->showConversation(std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(c->window()));
        QVERIFY(QQuickTest::qWaitForPolish(list));
        QCOMPARE(list->property("contentY").toReal(), end - 48 * 3);

        wheel(list, 0, -(48 * 3 - 20)); // a touchpad: to 20 points above the end
        QVERIFY(std::abs(distanceFromEnd(list) - 20) < 0.5);
        c->hideAll();
        c->showConversation(std::nullopt);
        QTRY_VERIFY(std::abs(distanceFromEnd(list)) < 0.5);
    }

    // Streamed text keeps the list at its end, also after the user scrolled up.
    void streamedTextKeepsTheListAtItsEnd()
    {
        showLongHistory();
        QQuickItem *list = messageList();
        QVERIFY(!QTest::currentTestFailed());
        auto task = f->store->send(QStringLiteral("And then?"));
        f->chat->deliver({Event::started(), Event::sentence(QStringLiteral("First the breath."))});
        QTRY_VERIFY(std::abs(distanceFromEnd(list)) < 0.5);
        wheel(list, 360);
        QVERIFY(distanceFromEnd(list) > 100);
        f->chat->deliver({Event::sentence(QStringLiteral("Then the quiet that follows it, which is longer than you "
                                                         "think and wraps onto another line of the bubble."))});
        QTRY_VERIFY(std::abs(distanceFromEnd(list)) < 0.5);
        f->chat->deliver({Event::finished()});
        f->chat->drain();
    }

    // The list sets a row's roles after the row's handlers are connected and
    // before it is complete, inside its own layout. A last row announcing new
    // content from there moved the list, which laid out again around the half
    // made row and crashed in Qt; once made, it announces its changes.
    void aRowBeingMadeDoesNotMoveTheList()
    {
        QQmlComponent component(c->window()->engine());
        component.setData("import Quorril.ConversationUi\nConversationMessageView {}", QUrl());
        QObject *row = component.beginCreate(c->window()->rootContext());
        QVERIFY2(row, qPrintable(component.errorString()));
        std::unique_ptr<QObject> owner(row);
        QSignalSpy announced(row, SIGNAL(lastContentChanged(bool)));
        component.setInitialProperties(
            row, {{QStringLiteral("isLast"), true},
                  {QStringLiteral("viewModel"), c->window()->rootObject()->property("viewModel")},
                  {QStringLiteral("index"), 0},
                  {QStringLiteral("messageID"), QStringLiteral("greeting")},
                  {QStringLiteral("role"), QStringLiteral("assistant")},
                  {QStringLiteral("text"), QStringLiteral("Welcome back.")},
                  {QStringLiteral("createdAt"), QDateTime::fromSecsSinceEpoch(0)},
                  {QStringLiteral("isStreaming"), false},
                  {QStringLiteral("showsTimestamp"), false},
                  {QStringLiteral("hasAudio"), false},
                  {QStringLiteral("audioState"), QString()},
                  {QStringLiteral("audioDuration"), 0.0},
                  {QStringLiteral("audioIsPlayable"), false},
                  {QStringLiteral("isTextExpanded"), false},
                  {QStringLiteral("hasImage"), true},
                  {QStringLiteral("imageKind"), QStringLiteral("almanac")},
                  {QStringLiteral("imageState"), QStringLiteral("loading")},
                  {QStringLiteral("imageURL"), QUrl()},
                  {QStringLiteral("imageWidth"), 0},
                  {QStringLiteral("imageHeight"), 0}});
        component.completeCreate();
        QVERIFY2(component.errors().isEmpty(), qPrintable(component.errorString()));
        QCOMPARE(announced.size(), 0);

        row->setProperty("text", QStringLiteral("Welcome back. How was the day?"));
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.last().at(0).toBool(), false);
    }

    // Hovering a starter shows its whole question above the panel. A tooltip
    // goes with its button: "Send" closes when the send hides the button,
    // although the pointer has not moved.
    void hoverShowsTheStarterAndTheTooltipGoesWithItsButton()
    {
        c->window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(c->window()));
        QQuickItem *cards = find("conversation.starterCards");
        QVERIFY(cards);
        // The full question is made once a card is hovered.
        QVERIFY(!find("conversation.starterTip"));
        QTest::qWait(300); // the panel has eased open
        // The real pointer: the window follows it, not a synthetic move.
        QCursor::setPos(c->window()->mapToGlobal(cards->mapToScene(QPointF(120, 25)).toPoint()));
        QQuickItem *tip = nullptr;
        QTRY_VERIFY((tip = find("conversation.starterTip")) && tip->isVisible());
        QVERIFY(tip->height() > 30);
        screenshot(QStringLiteral("starter-tooltip"));

        find("conversation.editor")->forceActiveFocus();
        type(QStringLiteral("Why?"));
        QQuickItem *send = find("conversation.send");
        // A button's tooltip is made only once the pointer comes to rest on it.
        QVERIFY(!send->findChild<QObject *>("conversation.send.tip"));
        QCursor::setPos(c->window()->mapToGlobal(send->mapToScene(QPointF(17, 17)).toPoint()));
        QObject *sendTip = nullptr;
        QTRY_VERIFY((sendTip = send->findChild<QObject *>("conversation.send.tip"))
                    && sendTip->property("visible").toBool());
        screenshot(QStringLiteral("send-tooltip"));
        QTest::keyClick(c->window(), Qt::Key_Return);
        QVERIFY(!send->isVisible());
        QTRY_VERIFY(!sendTip->property("visible").toBool());
        f->chat->deliver({Event::finished()});
        f->chat->drain();
    }

    // The round button of the voice panel stops a recording, discards a
    // finished one (and records anew) and starts after a failure, each with
    // its own symbol and tooltip.
    void voiceButtonFollowsTheRecorder()
    {
        FullConversationViewModel *vm = c->viewModel();
        QQuickItem *voiceInput = find("conversation.voice-input");
        QVERIFY(voiceInput);
        // Lit under the pointer: bronze, ringed in the highlight colour.
        QTest::mouseMove(c->window(), centreOf(voiceInput));
        QObject *plateBorder = voiceInput->findChild<QQuickItem *>(QStringLiteral("plate"))->property("border").value<QObject *>();
        QTRY_VERIFY(std::abs(plateBorder->property("color").value<QColor>().alphaF() - 0.55) < 0.01);
        screenshot(QStringLiteral("voice-input-lit"));
        click(voiceInput);
        QTRY_VERIFY(vm->isVoiceMode());
        QQuickItem *button = find("conversation.voice.record");
        QVERIFY(button && button->isVisible());
        const auto text = [vm](L10nKey key) { return L10n::text(key, vm->language()); };
        const auto looks = [button] {
            return QStringList{button->property("symbol").toString(), button->property("toolTip").toString()};
        };
        QTRY_COMPARE(vm->voiceRecorderState(), FullConversationViewModel::Recording);
        QCOMPARE(looks(), (QStringList{"stop.fill", text(L10nKey::voiceStopRecording)}));
        f->speak(1);
        screenshot(QStringLiteral("voice-recording"));

        click(button);
        QTRY_COMPARE(vm->voiceRecorderState(), FullConversationViewModel::Ready);
        QCOMPARE(looks(), (QStringList{"trash", text(L10nKey::voiceCancelRecording)}));
        QVERIFY(vm->canSendVoice());
        screenshot(QStringLiteral("voice-ready"));

        click(button);
        QTRY_COMPARE(vm->voiceRecorderState(), FullConversationViewModel::Recording);
        QCOMPARE(vm->voiceDurationText(), QStringLiteral("0:00"));
        f->speak(0.3);
        click(button);
        QTRY_COMPARE(vm->voiceRecorderState(), FullConversationViewModel::Failed);
        QCOMPARE(looks(), (QStringList{"mic.fill", text(L10nKey::voiceStartRecording)}));
        QVERIFY(button->isEnabled());
        click(button);
        QTRY_COMPARE(vm->voiceRecorderState(), FullConversationViewModel::Recording);
        vm->backToText();
    }

    // A skill's tooltip opens under its chip, clear of the shelf's heading.
    // Hover ends with the window: shown again, it lights no chip where the
    // pointer was when it closed.
    void hoverEndsWithTheWindow()
    {
        c->window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(c->window()));
        // The real pointer stays off the window; the test's own moves stand for the user's.
        const QRect frame = c->window()->frameGeometry();
        QCursor::setPos(frame.left() > 10 ? QPoint(frame.left() - 10, frame.top()) : QPoint(frame.right() + 10, frame.top()));
        QTest::qWait(200); // the window hears that the pointer left it
        const QString id = PetCharacter::selected(Preferences::standard()).plugin().conversationQuickActions().first().id;
        QQuickItem *chip = drawnItem(c->window()->contentItem(), QStringLiteral("conversation.skill.") + id);
        QVERIFY(chip);
        QTest::mouseMove(c->window(), centreOf(chip));
        QTRY_VERIFY(chip->property("hovered").toBool());
        // The tooltip is made the first time it is to show.
        QObject *tip = nullptr;
        QTRY_VERIFY((tip = chip->findChild<QObject *>(QStringLiteral("conversation.skill.%1.tip").arg(id))));
        QTRY_VERIFY(tip->property("visible").toBool());
        QVERIFY(tip->property("y").toReal() >= chip->height());
        screenshot(QStringLiteral("skill-tooltip"));

        c->hideAll();
        QTRY_VERIFY(!tip->property("visible").toBool());
        c->showConversation(std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(c->window()));
        QTest::qWait(800); // past the tooltip's delay
        QVERIFY(!chip->property("hovered").toBool());
        QVERIFY(!tip->property("visible").toBool());
    }

    // "Show text" on the last spoken reply brings the text, and the time and
    // copy row under it, into view.
    void showingTheLastReplysTextKeepsItInView()
    {
        showLongHistory();
        QQuickItem *list = messageList();
        QVERIFY(!QTest::currentTestFailed());
        auto task = f->store->send(QStringLiteral("Tell me more."));
        f->chat->deliver({Event::started(),
                          Event::sentence(QStringLiteral("A reply long enough to fill several lines once its text "
                                                         "is shown, so that the row grows well past the end of the "
                                                         "view and pushes the time and the copy button below it.")),
                          Event::pcm(QByteArray(48'000 * 3, '\x02')), Event::finished()});
        f->chat->drain();
        QQuickItem *toggle = nullptr;
        QTRY_VERIFY((toggle = drawnItem(list, QStringLiteral("conversation.textToggle"))) && toggle->isVisible());
        QTRY_VERIFY(std::abs(distanceFromEnd(list)) < 0.5);
        wheel(list, 0, 10); // the user moved the list a little
        QVERIFY(distanceFromEnd(list) > 5);
        click(toggle);
        QTRY_VERIFY(f->messages().last().audio && f->messages().last().audio->isTextExpanded);
        QTRY_VERIFY(std::abs(distanceFromEnd(list)) < 0.5);
        screenshot(QStringLiteral("reply-text-shown"));
    }

    void guidanceSheetAndImageCards()
    {
        c->viewModel()->setShowingConversationGuidance(true);
        QPointer<QWindow> sheet;
        QTRY_VERIFY((sheet = guidanceSheet()));
        if (!qEnvironmentVariableIsEmpty("HUSHWEND_SCREENSHOTS")) {
            QTest::qWait(200);
            sheet->screen()->grabWindow(sheet->winId()).save(qEnvironmentVariable("HUSHWEND_SCREENSHOTS")
                                                             + QStringLiteral("/guidance.png"));
        }
        auto *done = sheet->findChild<QQuickItem *>("guidance.done");
        QVERIFY(done);
        QTest::mouseClick(sheet, Qt::LeftButton, {},
                          done->mapToScene(QPointF(done->width() / 2, done->height() / 2)).toPoint());
        QTRY_VERIFY(!c->viewModel()->isShowingConversationGuidance());
        QTRY_VERIFY(!sheet || !sheet->isVisible());

        auto task = f->store->send(QStringLiteral("My fortune for today?"));
        f->chat->deliver({Event::started(), Event::sentence(QStringLiteral("Here is your image.")),
                          Event::imageGeneration(ZavuriConversationImageKind::dailyPersonalFortune,
                                                 ZavuriImageGenerationMethod::started)});
        f->chat->deliver({Event::finished()});
        f->chat->drain();
        screenshot(QStringLiteral("image-generating"));

        if (!qEnvironmentVariableIsEmpty("HUSHWEND_SCREENSHOTS")) {
            QImage picture(480, 320, QImage::Format_RGB32);
            picture.fill(QColor(0x8a, 0x6a, 0x3c));
            QByteArray png;
            QBuffer buffer(&png);
            QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
            ScriptedHttpServer server;
            QVERIFY(server.listen());
            ScriptedHttpServer::Response response;
            response.body = png;
            server.setResponse(QStringLiteral("/fortune.png"), response);
            const QString url = server.url(QStringLiteral("/fortune.png")).toString();
            f->account.imageAnswer = [url] {
                ZavuriConversationImageInfo info;
                info.imageURL = url;
                return std::optional(info);
            };
            f->chat->deliver({Event::imageGeneration(ZavuriConversationImageKind::dailyPersonalFortune,
                                                     ZavuriImageGenerationMethod::succeeded)});
            f->chat->drain();
            for (int poll = 0; poll < 20 && f->store->isGeneratingImage(); ++poll) {
                f->clock.advance(std::chrono::seconds(5));
                QTest::qWait(50);
            }
            QVERIFY(!f->store->isGeneratingImage());
            QTRY_COMPARE(server.requestCount(), 1);
            screenshot(QStringLiteral("image-ready"));
        }
    }

    // The modal sheet takes the keyboard when it opens: Escape closes it at once.
    void escapeClosesTheGuidanceSheet()
    {
        c->viewModel()->setShowingConversationGuidance(true);
        QPointer<QWindow> sheet;
        QTRY_VERIFY((sheet = guidanceSheet()));
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QTRY_COMPARE(QGuiApplication::focusWindow(), sheet.data());
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!c->viewModel()->isShowingConversationGuidance());
        QTRY_VERIFY(!sheet || !sheet->isVisible());
    }

    // While a meditation holds the program, its overlay covers the view and
    // takes the clicks meant for what lies under it.
    void meditationLockOverlayTakesClicks()
    {
        auto *loader = find("meditationLockOverlay");
        QVERIFY(loader);
        QVERIFY(!loader->property("item").value<QQuickItem *>());
        f->activity.setMeditationUsageLocked(true);
        QQuickItem *overlay = nullptr;
        QTRY_VERIFY((overlay = loader->property("item").value<QQuickItem *>()));
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->size(), c->window()->rootObject()->size());
        screenshot(QStringLiteral("meditation-lock"));

        QQuickItem *catcher = nullptr;
        for (QQuickItem *child : overlay->findChildren<QQuickItem *>())
            if (child->inherits("QQuickMouseArea"))
                catcher = child;
        QVERIFY(catcher);
        QQuickItem *editor = find("conversation.editor");
        const QPoint onEditor = editor->mapToScene(QPointF(editor->width() / 2, editor->height() / 2)).toPoint();
        QTest::mousePress(c->window(), Qt::LeftButton, {}, onEditor);
        QVERIFY(catcher->property("pressed").toBool());
        QTest::mouseRelease(c->window(), Qt::LeftButton, {}, onEditor);
        QVERIFY(!editor->hasActiveFocus());

        f->activity.setMeditationUsageLocked(false);
        QTRY_VERIFY(!loader->property("item").value<QQuickItem *>());
    }
};

QTEST_MAIN(TestConversationView)
#include "tst_conversation_view.moc"
