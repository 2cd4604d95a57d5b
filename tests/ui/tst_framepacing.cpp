/*
 * Tests PacedAnimationDriver, which is installed once, fed by a ManualClock and never by real
 * time, against the kit's endless Spinner and ActivityIndicator. Each test loads inline QML into a
 * fresh window made by init(), moves the clock by hand and reads isRunning() on the driver.
 * cleanup() deletes the loaded root, then the window, then settles the clock, so each test starts
 * with no animation left over. A FramePacing hold set on an ancestor, a hidden item or a hidden or
 * minimised window is expected to leave the driver idle.
 */
#include "ManualClock.h"
#include "ui/FramePacing.h"
#include "ui/PacedAnimationDriver.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)

using namespace quorril;
using namespace std::chrono_literals;

// The kit's endless animations under the program's paced driver: how often
// they step, and that they stop where nobody can see them.
class TestFramePacing : public QObject {
    Q_OBJECT
private:
    // All time these tests see comes from advance() calls on this clock, from which the driver is
    // built.
    ManualClock m_clock;
    // Declared after the clock, so it is destroyed before the clock it was built from.
    std::unique_ptr<PacedAnimationDriver> m_driver;
    QQmlEngine m_engine;
    // A unique_ptr so that init() and cleanup() can give each test its own window.
    std::unique_ptr<QQuickWindow> m_window;
    // Holds only one loaded root at a time; load() deletes the previous one when it resets this.
    std::unique_ptr<QObject> m_root;

    // Needs init() to have made m_window. Returns the root parented into that window, or null when
    // the QML fails to compile (the error is logged) or the root is not an item.
    QQuickItem *load(const QByteArray &body)
    {
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Quorril.Ui\n" + body, QUrl("qrc:/test/View.qml"));
        m_root.reset(component.create());
        if (!m_root)
            qWarning() << component.errorString();
        auto *item = qobject_cast<QQuickItem *>(m_root.get());
        if (item)
            item->setParentItem(m_window->contentItem());
        return item;
    }
    // Searches the whole tree under the loaded root by objectName, so m_root must be set.
    QQuickItem *child(const char *name) const { return m_root->findChild<QQuickItem *>(QLatin1String(name)); }
    // Lets queued starts and stops of animations happen, as the event loop would.
    void settle() { m_clock.advance(0ms); }

private Q_SLOTS:
    void initTestCase()
    {
        // Built and installed once for the process, before init() makes any window.
        m_driver = std::make_unique<PacedAnimationDriver>(m_clock);
        m_driver->install();
        m_engine.addImportPath(QStringLiteral("qrc:/"));
    }
    void init()
    {
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(200, 200);
    }
    void cleanup()
    {
        // The root goes before the window so its items leave the window first; settle() then lets
        // the resulting stops run.
        m_root.reset();
        m_window.reset();
        settle();
    }

    void spinnersStepAtMost24TimesASecond_data()
    {
        QTest::addColumn<QByteArray>("view");
        QTest::addColumn<QByteArray>("property");
        QTest::newRow("spinner") << QByteArray("Item { Spinner { objectName: \"moving\" } }") << QByteArray("angle");
        QTest::newRow("activity indicator")
            << QByteArray("Item { ActivityIndicator { objectName: \"moving\" } }") << QByteArray("phase");
    }
    void spinnersStepAtMost24TimesASecond()
    {
        QFETCH(QByteArray, view);
        QFETCH(QByteArray, property);
        QVERIFY(load(view));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        settle();
        // The driver must run here, or a low step count below would not be caused by pacing.
        QVERIFY(m_driver->isRunning());

        QObject *moving = child("moving");
        // The property named in the row (angle or phase) is looked up so its notify signal can be
        // spied on, whichever control was loaded.
        const QMetaProperty changed = moving->metaObject()->property(moving->metaObject()->indexOfProperty(property));
        QSignalSpy steps(moving, changed.notifySignal());
        // 100 steps of 10 ms make one second of clock time, so at most 24 steps a second means the
        // spy must count between 20 and 24 changes.
        for (int i = 0; i < 100; ++i)
            m_clock.advance(10ms);
        QVERIFY2(steps.size() >= 20 && steps.size() <= 24, qPrintable(QString::number(steps.size())));
    }

    // A hidden or minimised window, a hidden spinner and one under a holding
    // item all leave the driver idle: no timer ticks for them.
    void nothingStepsWhereNobodyLooks_data()
    {
        QTest::addColumn<QByteArray>("view");
        // -1 leaves the window unshown, 0 shows it normally, and any other value is applied as
        // window states after exposure.
        QTest::addColumn<int>("windowState");
        QTest::newRow("hidden window") << QByteArray("Item { Spinner {} }") << -1;
        QTest::newRow("minimised window") << QByteArray("Item { Spinner {} }") << int(Qt::WindowMinimized);
        QTest::newRow("hidden spinner") << QByteArray("Item { Spinner { visible: false } }") << 0;
        QTest::newRow("hidden parent") << QByteArray("Item { visible: false; Item { Spinner {} } }") << 0;
        QTest::newRow("held above") << QByteArray("Item { FramePacing.hold: true; Item { Spinner {} } }") << 0;
    }
    void nothingStepsWhereNobodyLooks()
    {
        QFETCH(QByteArray, view);
        QFETCH(int, windowState);
        QVERIFY(load(view));
        // Shown windows must be exposed first, so that minimising acts on a window that was really
        // on screen.
        if (windowState >= 0) {
            m_window->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
            m_window->setWindowStates(Qt::WindowStates(windowState));
        }
        settle();
        // The driver must still be idle after 500 ms of clock time, not just right after the
        // queued work.
        m_clock.advance(500ms);
        QVERIFY(!m_driver->isRunning());
    }

    // A hold lifted, or a window shown again, starts the animation again.
    void holdingIsUndone()
    {
        // The hold sits on the root itself, with the spinner as its direct child.
        QQuickItem *root = load("Item { objectName: \"host\"; FramePacing.hold: true; Spinner {} }");
        QVERIFY(root);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        settle();
        QVERIFY(!m_driver->isRunning());

        // FramePacing::of(root) returns the attached object the QML set, so the hold is lifted
        // from C++ as a view would lift it.
        FramePacing::of(root)->setHold(false);
        settle();
        QVERIFY(m_driver->isRunning());

        m_window->hide();
        settle();
        // Time passes while hidden so the check shows the driver stays stopped, not only that the
        // hide was seen.
        m_clock.advance(100ms);
        QVERIFY(!m_driver->isRunning());
        m_window->show();
        settle();
        QVERIFY(m_driver->isRunning());
    }
};

QTEST_MAIN(TestFramePacing)
#include "tst_framepacing.moc"
