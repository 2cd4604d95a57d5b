#include "ui/VantelleConversationTheme.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)

using namespace quorril;

// The kit's controls as the views use them: a press anywhere on a plate
// counts, a disabled control takes none, a chip leaves its state to the
// view, and a field's placeholder gives way to typed text.
class TestKitControls : public QObject {
    Q_OBJECT

    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_root;
    QQuickWindow m_window;

    QQuickItem *load(const QByteArray &control)
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Quorril.Ui\n" + control, QUrl("qrc:/test/Control.qml"));
        m_root.reset(component.create());
        if (!m_root) {
            qWarning() << component.errorString();
            return nullptr;
        }
        auto *item = qobject_cast<QQuickItem *>(m_root.get());
        m_window.resize(240, 80);
        item->setParentItem(m_window.contentItem());
        m_window.show();
        return QTest::qWaitForWindowExposed(&m_window) ? item : nullptr;
    }

    static QColor plateColour(QQuickItem *button)
    {
        return button->findChild<QQuickItem *>(QStringLiteral("plate"))->property("color").value<QColor>();
    }

private Q_SLOTS:
    void cleanup()
    {
        m_root.reset();
        m_window.hide();
    }

    void plateTakesThePressAndDarkens()
    {
        QQuickItem *button = load("Button { variant: 'plate'; width: 160; height: 40; text: 'Hi' }");
        QVERIFY(button);
        QCOMPARE(plateColour(button).alphaF(), VantelleConversationTheme::cardActionFill(false).alphaF());
        const QColor border = button->findChild<QQuickItem *>(QStringLiteral("plate"))
                                  ->property("border").value<QObject *>()->property("color").value<QColor>();
        QCOMPARE(border, VantelleConversationTheme::cardActionBorder());

        QSignalSpy clicks(button, SIGNAL(clicked()));
        // Near the plate's end, far from the centred label.
        const QPoint emptyArea(150, 20);
        QTest::mousePress(&m_window, Qt::LeftButton, {}, emptyArea);
        QVERIFY(button->property("pressed").toBool());
        QCOMPARE(plateColour(button).alphaF(), VantelleConversationTheme::cardActionFill(true).alphaF());
        QTest::mouseRelease(&m_window, Qt::LeftButton, {}, emptyArea);
        QVERIFY(!button->property("pressed").toBool());
        QCOMPARE(plateColour(button).alphaF(), VantelleConversationTheme::cardActionFill(false).alphaF());
        QCOMPARE(clicks.size(), 1);
    }

    void disabledControlsTakeNoClick_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::newRow("filled button") << QByteArray("Button { width: 160; height: 40; text: 'Send'; enabled: false }");
        QTest::newRow("round button") << QByteArray("Button { variant: 'round'; width: 40; height: 40; symbol: 'xmark'; enabled: false }");
        QTest::newRow("chip") << QByteArray("Chip { width: 160; text: 'Calm'; enabled: false }");
    }

    void disabledControlsTakeNoClick()
    {
        QFETCH(QByteArray, control);
        QQuickItem *item = load(control);
        QVERIFY(item);
        QSignalSpy clicks(item, SIGNAL(clicked()));
        QTest::mouseClick(&m_window, Qt::LeftButton, {}, QPoint(20, 13));
        QCOMPARE(clicks.size(), 0);
    }

    void chipLeavesItsStateToTheView()
    {
        QQuickItem *chip = load("Chip { width: 160; text: 'Calm'; checked: false }");
        QVERIFY(chip);
        QSignalSpy clicks(chip, SIGNAL(clicked()));
        QTest::mouseClick(&m_window, Qt::LeftButton, {}, QPoint(80, 13));
        QCOMPARE(clicks.size(), 1);
        QVERIFY(!chip->property("checked").toBool());
    }

    void placeholderGivesWayToText()
    {
        QQuickItem *field = load("TextField { width: 200; placeholderText: 'E-mail' }");
        QVERIFY(field);
        QQuickItem *placeholder = nullptr;
        for (QQuickItem *child : field->childItems()) {
            if (child->property("text").toString() == QLatin1String("E-mail"))
                placeholder = child;
        }
        QVERIFY(placeholder);
        QVERIFY(placeholder->isVisible());
        field->forceActiveFocus();
        for (const char key : QByteArray("a@b.c"))
            QTest::keyClick(&m_window, key);
        QCOMPARE(field->property("text").toString(), QStringLiteral("a@b.c"));
        QVERIFY(!placeholder->isVisible());
    }
};

QTEST_MAIN(TestKitControls)
#include "tst_kit_controls.moc"
