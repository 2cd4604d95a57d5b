// The usage-lock overlay over a host: it swallows every click, reads in the
// host's language and fits a narrow host.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)

class TestMeditationOverlay : public QObject {
    Q_OBJECT

    std::unique_ptr<QQuickView> host(int width, const QString &language)
    {
        auto view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        // Initial properties are set before setSource so the root's language is in place when the
        // overlay binds to it.
        view->setInitialProperties({{QStringLiteral("language"), language}});
        // The width is inserted with arg, so each test picks the host's width. The host counts the
        // clicks that reach its own full-size MouseArea, which lies beneath the overlay.
        view->setSource(QUrl(QStringLiteral("data:text/plain,") + QStringLiteral(R"(
            import QtQuick
            import Quorril.Ui
            Item {
                id: host
                property string language
                property int clicks: 0
                width: %1; height: 260
                MouseArea { anchors.fill: parent; onClicked: host.clicks++ }
                MeditationUsageLockOverlay { objectName: "overlay"; language: host.language }
            })").arg(width)));
        // On a load error the view is still returned but not shown, and callers then fail on a
        // null rootObject.
        if (view->status() != QQuickView::Ready)
            qWarning() << view->errors();
        else
            view->show();
        return view;
    }

    static QStringList texts(QQuickItem *item)
    {
        QStringList result;
        // Only items that have both a text and a font property count as text items. Their texts
        // are collected depth-first in child order from the whole tree.
        if (item->metaObject()->indexOfProperty("text") >= 0 && item->metaObject()->indexOfProperty("font") >= 0)
            result.append(item->property("text").toString());
        for (QQuickItem *child : item->childItems())
            result += texts(child);
        return result;
    }

private Q_SLOTS:
    void swallowsEveryClick()
    {
        auto view = host(480, QStringLiteral("english"));
        QVERIFY(view->rootObject());
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // A corner, the centre and the far corner of the 480 by 260 host. None of these clicks may
        // reach the host's MouseArea, so clicks must stay 0.
        for (const QPoint point : {QPoint(5, 5), QPoint(240, 130), QPoint(470, 250)})
            QTest::mouseClick(view.get(), Qt::LeftButton, {}, point);
        QCOMPARE(view->rootObject()->property("clicks").toInt(), 0);
        QCOMPARE(texts(view->rootObject()),
                 (QStringList{"Meditation in Progress", "Close the meditation window before using this feature."}));
    }

    void readsInTheHostsLanguageAndFitsANarrowHost()
    {
        auto view = host(200, QStringLiteral("chinese"));
        QVERIFY(view->rootObject());
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QCOMPARE(texts(view->rootObject()), (QStringList{"正在冥想", "请先关闭冥想界面，再使用此功能。"}));
        auto *overlay = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("overlay"));
        QVERIFY(overlay);
        for (QQuickItem *child : overlay->childItems()) {
            // The panel is picked out as the overlay child with radius 18. On a 200-wide host its
            // width must equal the host's 200.
            if (child->property("radius").toDouble() == 18)
                QCOMPARE(child->width(), 200.0);
        }
    }
};

QTEST_MAIN(TestMeditationOverlay)
#include "tst_meditation_overlay.moc"
