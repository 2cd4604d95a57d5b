#include "conversation_ui/ConversationImagePreviewPresenter.h"
#include "foundation/ManualClock.h"
#include "TestSupport.h"

#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorril_ConversationUiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)

using namespace quorril;
using namespace std::chrono_literals;

// The single preview window: the same picture again keeps the open window,
// another one replaces it, and closing forgets it (after leaving full screen).
class TestImagePreviewWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    QUrl m_first, m_second;

    QUrl picture(const QString &name, QColor color)
    {
        QImage image(64, 80, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_home.filePath(name);
        image.save(path);
        return QUrl::fromLocalFile(path);
    }

    static void present(ConversationImagePreviewPresenter &presenter, const QUrl &url)
    {
        presenter.present(url, QStringLiteral("Today’s Almanac Image"), QStringLiteral("calendar"),
                          QStringLiteral("todays-almanac-image"), AppLanguage::english);
    }

    // A presenter on a manual clock that has opened a picture.
    struct Preview {
        ManualClock clock;
        ConversationImagePreviewPresenter presenter;
        QPointer<QQuickView> window;

        explicit Preview(const QUrl &url)
        {
            presenter.setClock(clock);
            present(presenter, url);
            window = presenter.window();
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        hushwend::test::isolateUserFolders(m_home);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        m_first = picture(QStringLiteral("first.png"), Qt::darkGreen);
        m_second = picture(QStringLiteral("second.png"), Qt::darkRed);
    }

    void theSamePictureKeepsTheOpenWindow()
    {
        Preview preview(m_first);
        auto &presenter = preview.presenter;
        QPointer<QQuickView> window = preview.window;
        QVERIFY(window);
        QVERIFY2(window->errors().isEmpty(), qPrintable(QDebug::toString(window->errors())));
        QVERIFY(window->rootObject());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->title(), QStringLiteral("Today’s Almanac Image"));
        QCOMPARE(window->size(), QSize(820, 720));
        QCOMPARE(window->minimumSize(), QSize(560, 480));
        presenter.model()->zoomIn();

        present(presenter, m_first);
        QCOMPARE(presenter.window(), window.data());
        QCOMPARE(presenter.model()->zoomScale(), 1.25); // the model is kept as it was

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
        if (how == u"button") {
            QMetaObject::invokeMethod(window->rootObject(), "closeRequested");
        } else if (how == u"escape") {
            window->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window.data(), Qt::Key_Escape);
        } else {
            window->close();
        }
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
        presenter.model()->setFullScreen(true);
        QCOMPARE(window->visibility(), QWindow::FullScreen);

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
