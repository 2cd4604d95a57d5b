/*
 * Loads a VantelleCardActionButton from inline QML into a window and drives it with synthetic
 * mouse events. The test checks three things: pressing moves the fill's opacity from the theme's
 * unpressed value to its pressed value and back, the border keeps the theme's colour throughout,
 * and one press and release emits exactly one click.
 */
#include "ui/VantelleConversationTheme.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Links the static Quorril_UiPlugin so that the inline QML's import Quorril.Ui can be resolved.
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)

using namespace quorril;

class TestCardAction : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plateTakesThePressAndDarkens()
    {
        QQmlEngine engine;
        // The module is looked up under the resource root.
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Quorril.Ui\n"
                          "VantelleCardActionButton { width: 160; height: 40; text: \"Hi\" }",
                          QUrl("qrc:/test/Button.qml"));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *button = qobject_cast<QQuickItem *>(object.get());
        QQuickWindow window;
        window.resize(200, 80);
        button->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The surface is the button's first direct QQuickItem child of any name; the test relies
        // on that child drawing both fill and border.
        auto *surface = button->findChild<QQuickItem *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(surface);
        // Only alpha is compared, so this pins the fill's opacity, not its hue.
        QCOMPARE(surface->property("color").value<QColor>().alphaF(), VantelleConversationTheme::cardActionFill(false).alphaF());
        const QColor border = surface->property("border").value<QObject *>()->property("color").value<QColor>();
        QCOMPARE(border, VantelleConversationTheme::cardActionBorder());

        QSignalSpy clicks(button, SIGNAL(clicked()));
        // Near the plate's end, far from the centred label.
        const QPoint emptyArea(150, 20);
        // The button sits at the window origin, so (150, 20) falls inside its 160x40 area, 10
        // points from its right end.
        QTest::mousePress(&window, Qt::LeftButton, {}, emptyArea);
        QVERIFY(button->property("pressed").toBool());
        QCOMPARE(surface->property("color").value<QColor>().alphaF(), VantelleConversationTheme::cardActionFill(true).alphaF());
        // The border must keep the colour read before the press.
        QCOMPARE(surface->property("border").value<QObject *>()->property("color").value<QColor>(), border);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, emptyArea);
        QVERIFY(!button->property("pressed").toBool());
        QCOMPARE(surface->property("color").value<QColor>().alphaF(), VantelleConversationTheme::cardActionFill(false).alphaF());
        // One press and release at the same point gives exactly one clicked().
        QCOMPARE(clicks.size(), 1);
    }
};

QTEST_MAIN(TestCardAction)
#include "tst_cardaction.moc"
