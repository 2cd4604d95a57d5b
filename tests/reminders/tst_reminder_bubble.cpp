// A reminder whose picture came from the service, shown in the pet's bubble
// on a real X server. With HUSHWEND_SCREENSHOT_DIR set it leaves pictures of
// the bubble in both languages there.
#include "AwaitResult.h"
#include "LocalService.h"
#include "ReminderTestSupport.h"
#include "TestSupport.h"
#include "ManualClock.h"
#include "foundation/Preferences.h"
#include "pet/PetHitTestState.h"
#include "pet/PetViewModel.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"
#include "reminders/DailyAlmanacReminderWebSocketFetcher.h"

#include <QCursor>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorril_PetPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)

using namespace quorril;
using namespace hushwend::test;

// Owns a temporary home folder, a local service, the view, and the hit-test state into which the
// QML reports whether the bubble is visible.
class TestReminderBubble : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    hushwend::local::LocalService m_service;
    std::unique_ptr<QQuickView> m_view;
    PetHitTestState m_state;

    // Reads the root object's "pet" property, so it is valid only after setSource has made the
    // view ready.
    PetViewModel *pet() const { return m_view->rootObject()->property("pet").value<PetViewModel *>(); }
    void shoot(const QString &name)
    {
        // Waits so the scene can update before the grab. Without HUSHWEND_SCREENSHOT_DIR the image
        // is only checked to be non-null.
        QTest::qWait(450);
        const QImage image = m_view->grabWindow();
        QVERIFY(!image.isNull());
        const QString folder = qEnvironmentVariable("HUSHWEND_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The user folders are isolated before anything reads them. The software graphics API lets
        // grabWindow render without a GPU.
        isolateUserFolders(m_home);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QVERIFY(m_service.start());
    }

    void deliveredReminderWithItsPicture()
    {
        // The picture as the fetcher downloads it from the service.
        QUrl address = m_service.restBaseUrl();
        address.setPath(QStringLiteral("/media/images/zavuri_daily_almanac_image.png"));
        // awaitResult drives the download to completion. The bytes are saved later along with the
        // payload.
        const std::optional<QByteArray> picture =
            awaitResult(DailyAlmanacReminderWebSocketFetcher::downloadImage(address, {}));
        QVERIFY(picture.has_value());

        Preferences preferences{QString()};
        ManualClock clock(QDateTime::currentDateTimeUtc());
        DailyAlmanacReminderStore store(preferences,
                                        {QString::fromLatin1(DailyAlmanacReminderStore::almanacStorageKey), {},
                                         m_home.filePath(QStringLiteral("images")), QStringLiteral("8615"),
                                         ReminderCalendar()},
                                        clock);
        // A reminder for every weekday, one hour ahead of the manual clock, must be accepted.
        QCOMPARE(store.addRepeating(clock.now().addSecs(3600), DailyAlmanacReminder::allWeekdays(), clock.now(),
                                    PetReminderContentKind::dailyAlmanac, std::nullopt),
                 DailyAlmanacReminderAddResult::added);
        const QUuid id = store.reminders().first().id;
        ZavuriConversationImageInfo info;
        info.imageURL = address.toString();
        // The text starts with the thinking preface. The saved delivery must point to a local
        // file, so the picture was written under the temporary images folder.
        store.savePayload(QStringLiteral("Thinking, please wait a moment. Today favours quiet study and patience; "
                                         "avoid hasty promises and long journeys."),
                          AppLanguage::english, info, *picture, id, clock.now());
        const DailyAlmanacReminderDelivery delivery = *store.savedDelivery(id);
        QVERIFY(delivery.imageURL.isLocalFile());
        // Enqueued on the shared centre before the view loads.
        DailyAlmanacReminderDeliveryCenter::shared().enqueue(delivery);

        m_view = std::make_unique<QQuickView>();
        m_view->setColor(QColor(0x8e, 0xa7, 0xb8));
        m_view->engine()->addImportPath(QStringLiteral("qrc:/")); // as the pet's window controller does
        m_view->setInitialProperties({{QStringLiteral("hitTestState"), QVariant::fromValue<QObject *>(&m_state)}});
        m_view->setSource(QUrl(QStringLiteral("qrc:/Quorril/Pet/PetView.qml")));
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(QDebug::toString(m_view->errors())));
        m_view->setPosition(600, 40);
        // Moves the cursor to 5,5, away from the view placed at 600,40.
        QCursor::setPos(5, 5);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));

        // Each language gets its own picture, and the bubble and its image button frame must be
        // present in both.
        for (const char *language : {"english", "chinese"}) {
            pet()->selectLanguage(QString::fromLatin1(language));
            shoot(QStringLiteral("bubble-") + QString::fromLatin1(language));
            QVERIFY(m_state.isReminderBubbleVisible());
            QVERIFY(!m_state.reminderImageButtonFrame().isNull());
        }
        // Dismissing the current delivery must hide the bubble.
        pet()->reminder()->dismissCurrentDelivery();
        QVERIFY(!m_state.isReminderBubbleVisible());
    }
};

QTEST_MAIN(TestReminderBubble)
#include "tst_reminder_bubble.moc"
