/*
 * Loads a Flickable holding a rectangle with the kit's ToolTip into a shown window and checks that
 * scrolling the view or hiding the rectangle closes the tip. init builds a fresh tree and opens
 * the tip before every test, and cleanup deletes the tree, so each test starts from an open tip.
 * shown() reads the tip's visible property.
 */
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Links the statically built UI module so that the QML import in init resolves.
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)

// The kit's tooltip closes when the item it describes is scrolled away or
// hidden: the item's hover state would otherwise keep it open until the
// pointer moves.
class TestKitToolTip : public QObject {
    Q_OBJECT

    QQmlEngine m_engine;
    // Owns the created QML tree. cleanup resets it so each test gets a fresh tree while the engine
    // and window stay.
    std::unique_ptr<QObject> m_root;
    QQuickWindow m_window;
    QObject *m_tip = nullptr;
    QQuickItem *m_owner = nullptr;

    bool shown() const { return m_tip->property("visible").toBool(); }

private Q_SLOTS:
    void init()
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Quorril.Ui\n"
                          "Flickable {\n"
                          "    width: 240; height: 200; contentHeight: 800\n"
                          "    Rectangle {\n"
                          "        objectName: 'owner'; y: 100; width: 120; height: 30\n"
                          "        ToolTip { objectName: 'tip'; delay: 0; text: 'Send' }\n"
                          "    }\n"
                          "}",
                          QUrl("qrc:/test/ToolTipView.qml"));
        m_root.reset(component.create());
        QVERIFY2(m_root, qPrintable(component.errorString()));
        auto *view = qobject_cast<QQuickItem *>(m_root.get());
        m_window.resize(240, 200);
        view->setParentItem(m_window.contentItem());
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
        m_owner = view->findChild<QQuickItem *>("owner");
        m_tip = m_root->findChild<QObject *>("tip");
        QVERIFY(m_owner && m_tip);
        // The tip is opened by setting visible directly rather than by hovering, and QTRY_VERIFY
        // waits for the change to take effect.
        m_tip->setProperty("visible", true);
        QTRY_VERIFY(shown());
    }
    void cleanup() { m_root.reset(); }

    void closesWhenScrolledAway()
    {
        // The owner stays inside the 200-high view (its y of 100 becomes 60), so the tip must
        // close on any movement of the content, not only when the owner leaves the view.
        m_root->setProperty("contentY", 40);
        QTRY_VERIFY(!shown());
        // Open again, it follows the view as before.
        m_tip->setProperty("visible", true);
        QTRY_VERIFY(shown());
        // Scrolling back to 0 must close the tip again, so the closing reacts to every move and
        // not only the first.
        m_root->setProperty("contentY", 0);
        QTRY_VERIFY(!shown());
    }

    void closesWhenItsItemHides()
    {
        m_owner->setVisible(false);
        QTRY_VERIFY(!shown());
    }
};

QTEST_MAIN(TestKitToolTip)
#include "tst_kit_tooltip.moc"
