/*
 * Opens real preview windows through the image preview presenter, with the project's QML plugins
 * linked in and software rendering, and drives them with mouse and key events. Pictures are
 * written to a temporary home in initTestCase. Each test builds its own presenter on a manual
 * clock, either through the Preview helper or directly with fake screens and a fake pointer. The
 * save-dialog helpers find the dialog's items in the window overlay by object name, type or button
 * text; because they use QVERIFY inside helpers, callers check currentTestFailed before going on.
 * Window deletion is observed through QPointer, which becomes null once the window is freed.
 */
#include "conversation_ui/ConversationImagePreviewPresenter.h"
#include "FakeScreenList.h"
#include "ManualClock.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickWindow>

#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Registers the statically linked QML modules so the preview window's QML can resolve its imports.
Q_IMPORT_QML_PLUGIN(Quorril_ConversationUiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)

using namespace quorril;
using namespace hushwend::test;
using namespace std::chrono_literals;

// The single preview window: it opens centred on the screen under the
// pointer and inside its visible area, the same picture again keeps the open
// window, another one replaces it, closing forgets it (after leaving full
// screen), and its save dialog writes the picture where the user chose.
class TestImagePreviewWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    // Two pictures with different content, so tests can tell whose bytes ended up in a file.
    QUrl m_first, m_second;

    QUrl picture(const QString &name, QColor color)
    {
        // A 64 x 80 picture in one solid colour, saved under the temporary home; the two colours
        // make the two files differ.
        QImage image(64, 80, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_home.filePath(name);
        image.save(path);
        return QUrl::fromLocalFile(path);
    }

    static QByteArray bytesOf(const QUrl &url)
    {
        QFile file(url.toLocalFile());
        // Empty when the file can't be read, so a missing file compares unequal to a real picture.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every item drawn in the window, the popups in its overlay included.
    static QList<QQuickItem *> drawnItems(QQuickItem *item)
    {
        // Depth-first list that starts with the item itself.
        QList<QQuickItem *> items{item};
        for (QQuickItem *child : item->childItems())
            items += drawnItems(child);
        return items;
    }

    static void present(ConversationImagePreviewPresenter &presenter, const QUrl &url)
    {
        // The last name argument is the base of the file the save dialog suggests,
        // todays-almanac-image.png.
        presenter.present(url, QStringLiteral("Today’s Almanac Image"), QStringLiteral("calendar"),
                          QStringLiteral("todays-almanac-image"), AppLanguage::english);
    }

    // A presenter on a manual clock that has opened a picture.
    struct Preview {
        ManualClock clock;
        ConversationImagePreviewPresenter presenter;
        // QPointer, so a test sees the window go null once it is deleted.
        QPointer<QQuickView> window;

        explicit Preview(const QUrl &url)
        {
            // The clock is set before the first present, so the window's timing runs on it.
            presenter.setClock(clock);
            present(presenter, url);
            window = presenter.window();
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        hushwend::test::isolateUserFolders(m_home);
        // The save dialog starts in the user's pictures or home folder.
        qputenv("HOME", m_home.path().toUtf8());
        // Software rendering lets the windows be exposed and drawn without a hardware graphics
        // backend.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        m_first = picture(QStringLiteral("first.png"), Qt::darkGreen);
        m_second = picture(QStringLiteral("second.png"), Qt::darkRed);
    }

    void opensCentredInsideTheVisibleArea_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<QRect>("frame");
        // Screen A: 800 x 1000 under a 30-point bar; screen B: 800 x 600 of it visible.
        QTest::newRow("pointer on the first screen") << QPointF(100, 500) << QRect(0, 155, 800, 720);
        QTest::newRow("pointer on the second screen") << QPointF(1000, 100) << QRect(800, 0, 800, 600);
        QTest::newRow("pointer on no screen: the main one") << QPointF(-50, -50) << QRect(0, 155, 800, 720);
    }
    void opensCentredInsideTheVisibleArea()
    {
        QFETCH(QPointF, pointer);
        // Screen B's entry gives its full and visible rects directly, the visible one shorter.
        FakeScreenList screens{{fakeScreen(QStringLiteral("A"), QRectF(0, 0, 800, 1000), 30),
                                {QStringLiteral("B"), QRectF(800, 0, 800, 1000), QRectF(800, 0, 800, 600)}}};
        // The pointer's position picks the screen.
        FakePointerSource pointerSource;
        pointerSource.point = pointer;
        ManualClock clock;
        ConversationImagePreviewPresenter presenter;
        presenter.setClock(clock);
        presenter.setScreens(screens, pointerSource);
        present(presenter, m_first);
        QQuickView *window = presenter.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QFETCH(QRect, frame);
        QCOMPARE(window->geometry(), frame);
    }

    void smallScreensKeepTheMinimumSize()
    {
        // Smaller than the minimum size: the window keeps it, its top left corner on the screen.
        QCOMPARE(ConversationImagePreviewPresenter::centredFrame(QRectF(100, 50, 500, 400)), QRect(100, 50, 560, 480));
        // An 820 x 720 window centred in 1440 x 875 from y = 25: x = (1440 - 820) / 2 = 310 and y
        // = 25 + (875 - 720) / 2 = 102.5, shown as 103.
        QCOMPARE(ConversationImagePreviewPresenter::centredFrame(QRectF(0, 25, 1440, 875)), QRect(310, 103, 820, 720));
    }

    static QQuickItem *overlayOf(QQuickView *window)
    {
        // The overlay is a direct child of the content item, found by class name; the result is
        // null if the window has none.
        for (QQuickItem *layer : window->contentItem()->childItems()) {
            if (layer->inherits("QQuickOverlay"))
                return layer;
        }
        return nullptr;
    }
    static bool dialogDrawn(QQuickItem *overlay)
    {
        const QList<QQuickItem *> items = overlay->childItems();
        // Any visible overlay child taller than 100 counts as the drawn dialog, so smaller overlay
        // items are ignored.
        return std::any_of(items.begin(), items.end(), [](QQuickItem *item) { return item->isVisible() && item->height() > 100; });
    }
    static void click(QQuickView *window, QQuickItem *item)
    {
        // Clicks the item's centre, mapped into window coordinates.
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // The save button opens the dialog, drawn in the window's overlay.
    static void openTheSaveDialog(QQuickView *window)
    {
        auto *saveButton = window->rootObject()->findChild<QQuickItem *>("saveButton");
        QVERIFY(saveButton);
        click(window, saveButton);
        auto *dialog = window->rootObject()->findChild<QObject *>("saveDialog");
        QVERIFY(dialog);
        // The dialog becomes visible asynchronously. It must belong to this window and actually be
        // drawn in its overlay.
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("parentWindow").value<QWindow *>(), window);
        QQuickItem *overlay = overlayOf(window);
        QVERIFY(overlay);
        QTRY_VERIFY(dialogDrawn(overlay));
    }
    // In the open dialog, as a user does: picks the folder, types the name
    // (the dialog takes it at Return, and hands it back as a bare path) and
    // presses Save.
    static void chooseInTheSaveDialog(QQuickView *window, const QString &chosen)
    {
        auto *dialog = window->rootObject()->findChild<QObject *>("saveDialog");
        QQuickItem *overlay = overlayOf(window);
        // The folder is set on the dialog directly; only the file name goes through typing.
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(QFileInfo(chosen).absolutePath()));
        QQuickItem *name = nullptr;
        // The name field lives in the overlay's item tree, not among the root object's children,
        // so it is searched there.
        for (QQuickItem *item : drawnItems(overlay)) {
            if (item->objectName() == QLatin1String("fileNameTextField"))
                name = item;
        }
        QVERIFY(name && name->isVisible());
        // A double-click focuses the field, Ctrl+A selects its text so the typed name replaces the
        // suggestion, and Return hands the name to the dialog.
        QTest::mouseDClick(window, Qt::LeftButton, {}, name->mapToScene(QPointF(name->width() / 2, name->height() / 2)).toPoint());
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const char key : QFileInfo(chosen).fileName().toLatin1())
            QTest::keyClick(window, key);
        QTest::keyClick(window, Qt::Key_Return);
        pressSave(window);
    }
    static void pressSave(QQuickView *window)
    {
        QQuickItem *overlay = overlayOf(window);
        QQuickItem *save = nullptr;
        for (QQuickItem *item : drawnItems(overlay)) {
            // The button is matched by type, visibility and its English title.
            if (item->inherits("QQuickAbstractButton") && item->isVisible()
                && item->property("text").toString() == QStringLiteral("Save Image"))
                save = item;
        }
        QVERIFY(save);
        // The button may be enabled only once the dialog has taken the name, so this waits for it.
        QTRY_VERIFY(save->isEnabled());
        click(window, save);
        // Waits until the dialog is no longer drawn.
        QTRY_VERIFY(!dialogDrawn(overlay));
    }

    // The dialog draws inside the preview window; accepting it writes the
    // picture's bytes unchanged to the chosen file.
    void saveWritesTheChosenFile()
    {
        Preview preview(m_first);
        QQuickView *window = preview.window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        openTheSaveDialog(window);
        // A failure inside the helper only ends the helper, so the test stops here.
        if (QTest::currentTestFailed())
            return;
        auto *dialog = window->rootObject()->findChild<QObject *>("saveDialog");
        // The dialog suggests the model's base name with a png extension and offers only the PNG
        // filter.
        QCOMPARE(dialog->property("selectedFile").toUrl().fileName(), QStringLiteral("todays-almanac-image.png"));
        QCOMPARE(dialog->property("nameFilters").toStringList(), QStringList{QStringLiteral("PNG (*.png)")});
        const QString chosen = m_home.filePath(QStringLiteral("kept/almanac.png"));
        // The chosen folder must exist before the dialog is pointed at it.
        QDir().mkpath(QFileInfo(chosen).absolutePath());
        chooseInTheSaveDialog(window, chosen);
        if (QTest::currentTestFailed())
            return;
        // The write is asynchronous, so this waits for saved before comparing bytes with the
        // source.
        QTRY_COMPARE(preview.presenter.model()->saveFeedback(), ConversationImagePreviewModel::SaveFeedback::saved);
        QCOMPARE(bytesOf(QUrl::fromLocalFile(chosen)), bytesOf(m_first));
    }

    // Saving under a name that is taken (here the suggested one, saved
    // before) asks first: refused, the old file stays as it was and nothing
    // is saved; agreed, the picture replaces it.
    void savingOverAFileAsksFirst()
    {
        Preview preview(m_first);
        const QString chosen = preview.presenter.model()->suggestedSaveFile().toLocalFile();
        // Puts the second picture at the suggested path, so pressing Save without typing a name
        // hits an existing file.
        QFile::remove(chosen);
        QVERIFY(QFile::copy(m_second.toLocalFile(), chosen));
        QQuickView *window = preview.window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *question = window->rootObject()->findChild<QQuickItem *>("replaceConfirmation");
        // The question is part of the window and starts hidden.
        QVERIFY(question && !question->isVisible());
        auto *model = preview.presenter.model();

        openTheSaveDialog(window);
        pressSave(window);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(question->isVisible());
        QCOMPARE(model->replacementFileName(), QFileInfo(chosen).fileName());
        // Keeping the file closes the question without saving.
        click(window, question->findChild<QQuickItem *>("keepFileButton"));
        QVERIFY(!question->isVisible());
        // Gives a save time to run if one had started, then checks that feedback stayed idle and
        // the file still holds the second picture.
        QTest::qWait(100);
        QCOMPARE(model->saveFeedback(), ConversationImagePreviewModel::SaveFeedback::idle);
        QCOMPARE(bytesOf(QUrl::fromLocalFile(chosen)), bytesOf(m_second));

        openTheSaveDialog(window);
        pressSave(window);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(question->isVisible());
        // Agreeing writes the first picture over the existing file.
        click(window, question->findChild<QQuickItem *>("replaceFileButton"));
        QVERIFY(!question->isVisible());
        QTRY_COMPARE(model->saveFeedback(), ConversationImagePreviewModel::SaveFeedback::saved);
        QCOMPARE(bytesOf(QUrl::fromLocalFile(chosen)), bytesOf(m_first));
    }

    void theSamePictureKeepsTheOpenWindow()
    {
        Preview preview(m_first);
        auto &presenter = preview.presenter;
        QPointer<QQuickView> window = preview.window;
        QVERIFY(window);
        // The QML must load without errors for the rest of the checks to mean anything.
        QVERIFY2(window->errors().isEmpty(), qPrintable(QDebug::toString(window->errors())));
        QVERIFY(window->rootObject());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->title(), QStringLiteral("Today’s Almanac Image"));
        // Opens at 820 x 720, with a 560 x 480 minimum.
        QCOMPARE(window->size(), QSize(820, 720));
        QCOMPARE(window->minimumSize(), QSize(560, 480));
        presenter.model()->zoomIn();

        // Presenting the same URL again keeps the existing window and model, zoom included.
        present(presenter, m_first);
        QCOMPARE(presenter.window(), window.data());
        QCOMPARE(presenter.model()->zoomScale(), 1.25); // the model is kept as it was

        // Another URL gets a new window and a fresh model at 1.0.
        present(presenter, m_second);
        QVERIFY(presenter.window() != window.data());
        QCOMPARE(presenter.model()->url(), m_second);
        QCOMPARE(presenter.model()->zoomScale(), 1.0);
        QTRY_VERIFY(!window); // the old window is closed and freed
    }

    void closingForgetsTheWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "button";
        QTest::newRow("escape key") << "escape";
        QTest::newRow("title bar") << "window";
    }
    void closingForgetsTheWindow()
    {
        QFETCH(QString, how);
        Preview preview(m_first);
        auto &presenter = preview.presenter;
        QPointer<QQuickView> window = preview.window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Three ways to close: the root object's closeRequested signal, Escape in the active
        // window, or closing the window itself.
        if (how == u"button") {
            QMetaObject::invokeMethod(window->rootObject(), "closeRequested");
        } else if (how == u"escape") {
            window->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window.data(), Qt::Key_Escape);
        } else {
            window->close();
        }
        // The presenter drops the window at once; its deletion follows later.
        QVERIFY(!presenter.window());
        QTRY_VERIFY(!window);
        // A new preview of the same picture opens a new window.
        present(presenter, m_first);
        QVERIFY(presenter.window());
        QVERIFY(QTest::qWaitForWindowExposed(presenter.window()));
    }

    void closingFromFullScreenWaitsForTheWindowToLeaveIt()
    {
        Preview preview(m_first);
        auto &presenter = preview.presenter;
        QPointer<QQuickView> window = preview.window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Full screen is requested through the model and applies to the window right away.
        presenter.model()->setFullScreen(true);
        QCOMPARE(window->visibility(), QWindow::FullScreen);

        // Closing forgets the window at once and leaves full screen immediately, but the window
        // stays visible and alive until 350 ms pass on the manual clock.
        presenter.close();
        QVERIFY(!presenter.window());
        QCOMPARE(window->visibility(), QWindow::Windowed);
        preview.clock.advance(349ms);
        QVERIFY(window && window->isVisible());
        preview.clock.advance(1ms);
        QTRY_VERIFY(!window);
    }
};

QTEST_MAIN(TestImagePreviewWindow)
#include "tst_image_preview_window.moc"
