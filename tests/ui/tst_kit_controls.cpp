/*
 * Checks the Quorril.Ui kit's Button variants, Chip, TextField, ConfirmationDialog, MonthGrid and
 * CardShadow. Each is loaded as inline QML into one shared window, and the tests then check
 * geometry, colours, signals and rendered pixels. load() compiles a snippet, parents its root into
 * the window, shows the window and returns the root only once it is exposed. m_root owns that root
 * until the next load() or cleanup(), which also hides the window. Helpers find a Text item by its
 * string and read a descendant named plate. One test moves the real pointer; another changes TZ
 * and restores it.
 */
#include "ui/CardShadow.h"
#include "ui/VantelleConversationTheme.h"

#include <cmath>
#include <ctime>

#include <QCursor>
#include <QScopeGuard>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Links the static Quorril_UiPlugin so that the snippets' import Quorril.Ui resolves.
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)

using namespace quorril;

// The kit's controls as the views use them: a button given no size keeps
// its label off its edges, a press anywhere on a plate counts, a disabled
// control takes none, a chip leaves its state to the view, and a field's
// placeholder gives way to typed text; a shadow is made only for the looks
// that draw one, fades out beyond its edge and is drawn only while it shows;
// a badge lights up under the pointer.
class TestKitControls : public QObject {
    Q_OBJECT

    QQmlEngine m_engine;
    // Owns the current snippet's root; replacing it deletes the previous root, whose items were
    // parented into m_window.
    std::unique_ptr<QObject> m_root;
    // One window serves every test. load() resizes it to 240x80 each time, and a test may enlarge
    // it afterwards, as the dialog test does.
    QQuickWindow m_window;

    // Returns null when the QML fails to compile, with the error logged, or when the window is not
    // exposed in time.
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

    // Walks every descendant, not just direct children, and returns the first QQuickText whose
    // text matches exactly, or null.
    static QQuickItem *textItem(QObject *root, const QString &text)
    {
        for (QQuickItem *item : root->findChildren<QQuickItem *>()) {
            if (item->inherits("QQuickText") && item->property("text").toString() == text)
                return item;
        }
        return nullptr;
    }

    // Requires the button to have a descendant whose objectName is plate.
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

    void buttonWithoutSizeFitsItsContentWithRoomAround_data()
    {
        QTest::addColumn<QString>("variant");
        for (const char *variant : {"Filled", "Primary", "Submit", "Outlined", "Secondary", "Plate", "Action", "Soft",
                                    "Tab", "Round", "Scrim", "Option", "Badge", "Card"})
            QTest::newRow(variant) << QString::fromLatin1(variant);
    }
    void buttonWithoutSizeFitsItsContentWithRoomAround()
    {
        QFETCH(QString, variant);
        // The variant name is spliced in as an enum member of Button, so a misspelt row fails to
        // load and leaves button null.
        QQuickItem *button = load("Button { variant: Button." + variant.toLatin1() + "; symbol: 'plus'; text: 'Add a tag' }");
        QVERIFY(button);
        QQuickItem *label = textItem(button, QStringLiteral("Add a tag"));
        QVERIFY(label);
        QCOMPARE(label->width(), label->implicitWidth()); // not shrunk or cut
        const QRectF inButton = label->mapRectToItem(button, QRectF(0, 0, label->width(), label->height()));
        // The label needs at least 5 points of room on each side horizontally and 4 vertically.
        // Both are measured in the button's coordinates, so offsets of nested items count.
        const qreal least = 5;
        QVERIFY2(inButton.left() >= least && button->width() - inButton.right() >= least,
                 qPrintable(QStringLiteral("label at %1..%2 of %3").arg(inButton.left()).arg(inButton.right()).arg(button->width())));
        QVERIFY2(inButton.top() >= 4 && button->height() - inButton.bottom() >= 4,
                 qPrintable(QStringLiteral("label at %1..%2 of %3").arg(inButton.top()).arg(inButton.bottom()).arg(button->height())));
    }

    // Each variant has its look: one missing from the table warns and would
    // draw a bare label.
    void everyVariantHasALook_data()
    {
        QTest::addColumn<QString>("variant");
        for (const char *variant : {"Filled", "Primary", "Submit", "Outlined", "Secondary", "Close", "Plate", "Action",
                                    "RoundPlate", "Soft", "Faint", "Toolbar", "Disc", "PlayDisc", "HoverDisc", "Tab",
                                    "Day", "Round", "RoundClose", "Scrim", "Option", "Badge", "Card", "Picture",
                                    "Plain", "Link", "Muted"})
            QTest::newRow(variant) << QString::fromLatin1(variant);
    }
    void everyVariantHasALook()
    {
        QFETCH(QString, variant);
        // The pattern matches both the kit's no-variant warning and QML's Unable to assign
        // warning, so either one fails the row.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("no variant|Unable to assign")));
        QQuickItem *button = load("Button { variant: Button." + variant.toLatin1() + "; width: 80; height: 30; text: 'Go'; checked: true }");
        QVERIFY(button);
        // Plain, Link and Muted are the bare looks: their plate must be hidden, and every other
        // variant's plate must be shown.
        const bool bare = variant == QLatin1String("Plain") || variant == QLatin1String("Link")
                          || variant == QLatin1String("Muted");
        QCOMPARE(button->findChild<QQuickItem *>(QStringLiteral("plate"))->isVisible(), !bare);
        const QColor plate = plateColour(button);
        // Even a hidden plate must hold a valid colour whose alpha is in range.
        QVERIFY(plate.isValid() && plate.alphaF() <= 1);
    }

    // A shadow is made only for the looks that draw one.
    void shadowIsMadeOnlyForTheLooksThatDrawOne_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("shadow");
        for (const char *variant : {"Round", "RoundClose", "Badge", "Card"})
            QTest::newRow(variant) << QString::fromLatin1(variant) << true;
        // RoundToolbar is listed only here, where its row checks that it gets no shadow.
        for (const char *variant : {"Filled", "RoundPlate", "RoundToolbar", "Disc", "HoverDisc", "Plain"})
            QTest::newRow(variant) << QString::fromLatin1(variant) << false;
    }
    void shadowIsMadeOnlyForTheLooksThatDrawOne()
    {
        QFETCH(QString, variant);
        QFETCH(bool, shadow);
        QQuickItem *button = load("Button { variant: Button." + variant.toLatin1() + "; width: 80; height: 30; symbol: 'plus' }");
        QVERIFY(button);
        // Counts CardShadow items anywhere below the button, so a shadow nested deeper still
        // counts.
        QCOMPARE(button->findChildren<CardShadow *>().size(), shadow ? 1 : 0);
    }

    // Under the pointer a badge's plate, border and badge light up to their
    // full look, and go back once it leaves.
    void badgeLightsUpUnderThePointer()
    {
        QQuickItem *button = load("Button { variant: Button.Badge; x: 20; y: 20; width: 120; height: 34; symbol: 'sun.max';"
                                  " text: 'Daily' }");
        QVERIFY(button);
        auto *plate = button->findChild<QQuickItem *>(QStringLiteral("plate"));
        QObject *border = plate->property("border").value<QObject *>();
        const QColor bronze = VantelleConversationTheme::bronze();
        // At rest the plate's alpha is 0.76 and the border is 0.8 wide.
        QVERIFY(std::abs(plateColour(button).alphaF() - 0.76) < 0.01);
        QCOMPARE(border->property("width").toReal(), 0.8);

        // The real pointer: under X the window follows it, not a synthetic move.
        m_window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&m_window));
        // The badge spans 20..140 by 20..54 in the window, so (80, 37) is its middle.
        QCursor::setPos(m_window.mapToGlobal(QPoint(80, 37)));
        // Waits until hover reaches the control, then checks the other values once.
        QTRY_COMPARE(border->property("width").toReal(), 1.0);
        QCOMPARE(plateColour(button).alphaF(), 1.0);
        const QColor lit = border->property("color").value<QColor>();
        QCOMPARE(lit.rgb(), bronze.rgb());
        // The lit border keeps the bronze's RGB with 0.42 of its alpha.
        QVERIFY(std::abs(lit.alphaF() - 0.42 * bronze.alphaF()) < 0.01);

        // (220, 75) is inside the 240x80 window but outside the badge, so the pointer leaves the
        // badge without leaving the window.
        QCursor::setPos(m_window.mapToGlobal(QPoint(220, 75)));
        QTRY_COMPARE(border->property("width").toReal(), 0.8);
        QVERIFY(std::abs(plateColour(button).alphaF() - 0.76) < 0.01);
    }

    // A size set by the view wins over the padding: what the button shows
    // stays centred in it, also where the padding would leave no room.
    void explicitSizeKeepsItsContentCentred_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("label") << QByteArray("Button { width: 200; height: 24; text: 'Send' }") << QSizeF(200, 24);
        QTest::newRow("small symbol") << QByteArray("Button { variant: Button.Secondary; width: 22; height: 22; symbol: 'xmark' }")
                                      << QSizeF(22, 22);
    }
    void explicitSizeKeepsItsContentCentred()
    {
        QFETCH(QByteArray, control);
        QFETCH(QSizeF, size);
        QQuickItem *button = load(control);
        QVERIFY(button);
        // The size is compared exactly before centring is checked.
        QCOMPARE(button->size(), size);
        // The label row shows the Send text. The symbol row has no such text, so the first visible
        // SymbolImage is used instead.
        QQuickItem *shown = textItem(button, QStringLiteral("Send"));
        for (QQuickItem *item : button->findChildren<QQuickItem *>()) {
            if (!shown && item->inherits("quorril::SymbolImage") && item->isVisible())
                shown = item;
        }
        QVERIFY(shown);
        const QRectF inButton = shown->mapRectToItem(button, QRectF(0, 0, shown->width(), shown->height()));
        // The shown item's centre must lie within half a point of the button's centre on both
        // axes: (100, 12) for the label row and (11, 11) for the symbol row.
        QVERIFY2(std::abs(inButton.center().x() - size.width() / 2) <= 0.5
                     && std::abs(inButton.center().y() - size.height() / 2) <= 0.5,
                 qPrintable(QStringLiteral("centred at %1, %2").arg(inButton.center().x()).arg(inButton.center().y())));
    }

    // The view's picture fills the button under the label, which sits in the
    // lower trailing corner.
    void pictureFillsTheButtonUnderItsLabel()
    {
        QQuickItem *button = load("Button { variant: Button.Picture; width: 200; height: 70; text: 'Open';"
                                  " picture: Rectangle { objectName: 'picture'; color: 'red' } }");
        QVERIFY(button);
        auto *picture = button->findChild<QQuickItem *>(QStringLiteral("picture"));
        QVERIFY(picture);
        // The picture must be in the button's tree and cover exactly 0,0 to 200x70 in button
        // coordinates.
        QVERIFY(button->isAncestorOf(picture));
        QCOMPARE(picture->mapRectToItem(button, QRectF(0, 0, picture->width(), picture->height())),
                 QRectF(0, 0, 200, 70));
        QQuickItem *label = textItem(button, QStringLiteral("Open"));
        QVERIFY(label);
        const QRectF inButton = label->mapRectToItem(button, QRectF(0, 0, label->width(), label->height()));
        // The label lies past the middle (x above 100, y above 35) and keeps more than 9 points
        // from the right and bottom edges.
        QVERIFY(inButton.left() > 100 && inButton.top() > 35);
        QVERIFY(inButton.right() < 200 - 9 && inButton.bottom() < 70 - 9);
    }

    void plateTakesThePressAndDarkens()
    {
        // Button.Plate is checked against the same theme fill and border values as the standalone
        // card action button.
        QQuickItem *button = load("Button { variant: Button.Plate; width: 160; height: 40; text: 'Hi' }");
        QVERIFY(button);
        QCOMPARE(plateColour(button).alphaF(), VantelleConversationTheme::cardActionFill(false).alphaF());
        const QColor border = button->findChild<QQuickItem *>(QStringLiteral("plate"))
                                  ->property("border").value<QObject *>()->property("color").value<QColor>();
        QCOMPARE(border, VantelleConversationTheme::cardActionBorder());

        QSignalSpy clicks(button, SIGNAL(clicked()));
        // Near the plate's end, far from the centred label.
        const QPoint emptyArea(150, 20);
        // With the button at the window origin, (150, 20) is inside the 160x40 plate near its
        // right end.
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
        QTest::newRow("round button") << QByteArray("Button { variant: Button.Round; width: 40; height: 40; symbol: 'xmark'; enabled: false }");
        QTest::newRow("chip") << QByteArray("Chip { width: 160; text: 'Calm'; enabled: false }");
    }

    void disabledControlsTakeNoClick()
    {
        QFETCH(QByteArray, control);
        QQuickItem *item = load(control);
        QVERIFY(item);
        QSignalSpy clicks(item, SIGNAL(clicked()));
        // The controls are loaded at the window origin, so (20, 13) lands near the top left of
        // each one.
        QTest::mouseClick(&m_window, Qt::LeftButton, {}, QPoint(20, 13));
        QCOMPARE(clicks.size(), 0);
    }

    void chipLeavesItsStateToTheView()
    {
        QQuickItem *chip = load("Chip { width: 160; text: 'Calm'; checked: false }");
        QVERIFY(chip);
        QSignalSpy clicks(chip, SIGNAL(clicked()));
        // The click is emitted but checked stays false, so any toggling is up to whoever handles
        // clicked().
        QTest::mouseClick(&m_window, Qt::LeftButton, {}, QPoint(80, 13));
        QCOMPARE(clicks.size(), 1);
        QVERIFY(!chip->property("checked").toBool());
    }

    // The dialog opens and closes with the view's model; a press beside it
    // cancels, and neither answer closes it on its own.
    void confirmationDialogAnswersAndFollowsItsModel()
    {
        // The alias exposes the dialog to C++ as the root's dialog property.
        QQuickItem *root = load("Item { width: 400; height: 300; property alias dialog: dialog\n"
                                " ConfirmationDialog { id: dialog; objectName: 'ask'; title: 'Delete this reminder?'; cancelText: 'No';"
                                " confirmText: 'Yes'; destructive: true } }");
        QVERIFY(root);
        // Enlarged after load() set 240x80, so the 400x300 root fits the window.
        m_window.resize(400, 300);
        auto *dialog = root->property("dialog").value<QObject *>();
        QSignalSpy confirmed(dialog, SIGNAL(confirmed()));
        QSignalSpy cancelled(dialog, SIGNAL(cancelled()));
        // Setting presented is the model's request. opened is then awaited with QTRY rather than
        // expected at once.
        dialog->setProperty("presented", true);
        QTRY_VERIFY(dialog->property("opened").toBool());
        // The card's objectName is the dialog's objectName with .card appended.
        auto *card = dialog->findChild<QQuickItem *>(QStringLiteral("ask.card"));
        QVERIFY(card && card->isVisible());
        // The title takes the card's width, not a word to a line.
        QTRY_COMPARE(textItem(dialog, QStringLiteral("Delete this reminder?"))->property("lineCount").toInt(), 1);

        QQuickItem *yes = textItem(dialog, QStringLiteral("Yes"));
        QVERIFY(yes);
        // The click goes to the scene position of the Yes label's centre.
        QTest::mouseClick(&m_window, Qt::LeftButton, {}, yes->mapToScene(QPointF(yes->width() / 2, yes->height() / 2)).toPoint());
        QCOMPARE(confirmed.size(), 1);
        // Confirming alone leaves the dialog visible.
        QVERIFY(dialog->property("visible").toBool());

        // (2, 2) is at the window corner, outside the card, so it is the press beside the dialog.
        QTest::mouseClick(&m_window, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(cancelled.size(), 1);
        QCOMPARE(confirmed.size(), 1);
        dialog->setProperty("presented", false);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // Opens again on the next request.
        dialog->setProperty("presented", true);
        QTRY_VERIFY(dialog->property("opened").toBool());
    }

    void placeholderGivesWayToText()
    {
        QQuickItem *field = load("TextField { width: 200; placeholderText: 'E-mail' }");
        QVERIFY(field);
        QQuickItem *placeholder = nullptr;
        // Only direct children are searched, and the placeholder is found by its text, not its
        // type.
        for (QQuickItem *child : field->childItems()) {
            if (child->property("text").toString() == QLatin1String("E-mail"))
                placeholder = child;
        }
        QVERIFY(placeholder);
        QVERIFY(placeholder->isVisible());
        field->forceActiveFocus();
        // A QByteArray built from the literal holds its five characters without the terminator, so
        // exactly five keys are typed.
        for (const char key : QByteArray("a@b.c"))
            QTest::keyClick(&m_window, key);
        QCOMPARE(field->property("text").toString(), QStringLiteral("a@b.c"));
        QVERIFY(!placeholder->isVisible());
    }
    // Each month shows 42 days in a row from the locale's first day of the
    // week, opening with some of the month before, also in the zones whose
    // clocks jump at midnight (where a local midnight may not exist).
    void monthGridShowsEveryDayOnce_data()
    {
        QTest::addColumn<QByteArray>("zone");
        for (const char *zone :
             {"UTC", "America/Santiago", "America/Havana", "Africa/Cairo", "America/Sao_Paulo", "Asia/Beirut"})
            QTest::newRow(zone) << QByteArray(zone);
    }
    void monthGridShowsEveryDayOnce()
    {
        QFETCH(QByteArray, zone);
        // TZ is saved here. The guard restores or unsets it and tells the engine, even when a
        // QVERIFY returns early.
        const QByteArray zoneBefore = qgetenv("TZ");
        const auto restoreZone = qScopeGuard([&] {
            if (zoneBefore.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", zoneBefore);
            // tzset() makes the C library reread TZ; Date.timezoneUpdated() tells the QML engine
            // that the zone has changed.
            tzset();
            m_engine.evaluate(QStringLiteral("Date.timezoneUpdated()"));
        });
        qputenv("TZ", zone);
        tzset();
        m_engine.evaluate(QStringLiteral("Date.timezoneUpdated()"));
        // The delegate declares the roles the model must supply: year, month and day.
        QQuickItem *grid = load("MonthGrid { width: 210; height: 156; delegate: Item { required property int year;"
                                " required property int month; required property int day } }");
        QVERIFY(grid);
        auto *days = grid->property("days").value<QAbstractItemModel *>();
        QVERIFY(days);
        const QHash<int, QByteArray> roles = days->roleNames();
        // Model months are zero-based, so month + 1 is used to build each cell's QDate.
        const auto dayAt = [&](int row) {
            const QModelIndex index = days->index(row, 0);
            return QDate(days->data(index, roles.key("year")).toInt(), days->data(index, roles.key("month")).toInt() + 1,
                         days->data(index, roles.key("day")).toInt());
        };
        // The two locales give two different first days of the week.
        for (const char *localeName : {"en_US", "zh_CN"}) {
            const QLocale locale(QString::fromLatin1(localeName));
            grid->setProperty("locale", locale);
            for (int year = 1980; year <= 2031; ++year) {
                for (int month = 1; month <= 12; ++month) {
                    // The model's month is zero-based, hence month - 1.
                    grid->setProperty("year", year);
                    grid->setProperty("month", month - 1);
                    QCOMPARE(days->rowCount(), 42);
                    const QDate first = dayAt(0);
                    const QString where = QStringLiteral("%1-%2 in %3").arg(year).arg(month).arg(localeName);
                    // dayOfWeek runs 1..7 from Monday, and % 7 maps Sunday (7) to 0 on both sides.
                    QVERIFY2(first.dayOfWeek() % 7 == locale.firstDayOfWeek() % 7, qPrintable(where));
                    // The first cell lies 1 to 7 days before the 1st. A month that starts on the
                    // locale's first weekday therefore opens with a full week of the month before.
                    QVERIFY2(first < QDate(year, month, 1) && first.daysTo(QDate(year, month, 1)) <= 7, qPrintable(where));
                    // The remaining 41 cells must follow one day at a time.
                    for (int i = 1; i < 42; ++i)
                        QVERIFY2(dayAt(i) == first.addDays(i), qPrintable(where + QStringLiteral(": cell %1").arg(i)));
                }
            }
        }
    }

    // Half its density at the card's edge, none beyond its blur, the offset
    // moving all of it; hidden, nothing is drawn, and shown again, it is.
    void shadowFadesBeyondTheEdgeAndShowsOnlyWhileVisible()
    {
        QQuickItem *item = load("Item { width: 240; height: 80; CardShadow { objectName: 'shadow'; x: 80; y: 20;"
                                " width: 60; height: 30; blur: 4; offsetY: 2; color: Qt.rgba(0, 0, 0, 0.4) } }");
        QVERIFY(item);
        auto *shadow = item->findChild<CardShadow *>(QStringLiteral("shadow"));
        QVERIFY(shadow);
        QPointF origin;
        // Renders the shadow for a 60x30 card at scale 1. origin receives the image's top left in
        // card coordinates, so a card point maps to pixel point minus origin.
        const QImage image = shadow->render(QSizeF(60, 30), 1, &origin);
        const auto alphaAt = [&](QPointF inCard) {
            return qAlpha(image.pixel((inCard - origin).toPoint())) / 255.0;
        };
        // The layers stack over each other: a little under the colour's 0.4 inside.
        const double inside = alphaAt({30, 17});
        QVERIFY2(inside > 0.3 && inside <= 0.4, qPrintable(QString::number(inside)));
        // At the card's left edge the alpha must be between 40% and 80% of the inside value, about
        // half.
        const double edge = alphaAt({0, 17});
        QVERIFY2(edge > 0.4 * inside && edge < 0.8 * inside, qPrintable(QString::number(edge)));
        QVERIFY(alphaAt({30, 1}) < alphaAt({30, 31})); // two points lower
        // Five points left of the card, beyond the 4-point blur, nothing is drawn.
        QCOMPARE(alphaAt({-5, 17}), 0.0);

        m_window.setColor(Qt::white);
        // The shadow's middle in the window: x is 80 + 30 = 110 and y is 20 + 15 + offset 2 = 37.
        const QPoint middle(110, 37);
        // On the white window, the shadow darkens that pixel below lightness 200.
        QTRY_VERIFY(m_window.grabWindow().pixelColor(middle).lightness() < 200);
        shadow->setVisible(false);
        QTRY_COMPARE(m_window.grabWindow().pixelColor(middle), QColor(Qt::white));
        shadow->setVisible(true);
        QTRY_VERIFY(m_window.grabWindow().pixelColor(middle).lightness() < 200);
    }
};

QTEST_MAIN(TestKitControls)
#include "tst_kit_controls.moc"
