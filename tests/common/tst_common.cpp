/*
 * Checks two shared helpers: how IMEIScopedStorage::fileComponent turns an optional identity
 * string into a file-name part, and how AppFeatureActivity tracks open features using a
 * ManualClock for time and a NotificationCenter for posts. The data rows set out which characters
 * are kept, which become underscores and when no component comes back at all. The activity tests
 * cover the queued "became active" post, the time stamp taken when the last open feature closes,
 * and the release of the meditation usage lock.
 */
#include "common/AppFeatureActivity.h"
#include "common/NotificationNames.h"
#include "common/IMEIScopedStorage.h"
#include "foundation/NotificationCenter.h"
#include "ManualClock.h"

#include "TestSupport.h"

#include <QTest>

using namespace quorril;
using namespace std::chrono_literals;
using Feature = AppFeatureActivity::Feature;

class TestCommon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows show the rules: absent, empty or whitespace-only input gives no component; outer blanks
    // are trimmed and inner ones become underscores, so " 123 456 789 " gives "123_456_789"; slash
    // and full stop are replaced, so ".." cannot name a parent directory.
    void fileComponent_data()
    {
        QTest::addColumn<std::optional<QString>>("imei");
        QTest::addColumn<std::optional<QString>>("expected");
        const std::optional<QString> none;
        QTest::newRow("no value") << none << none;
        QTest::newRow("empty") << std::optional<QString>(u""_qs) << none;
        QTest::newRow("blanks and line breaks") << std::optional<QString>(u" \n\t \r\n"_qs) << none;
        QTest::newRow("inner blanks") << std::optional<QString>(u" 123 456 789 "_qs) << std::optional<QString>(u"123_456_789"_qs);
        QTest::newRow("path characters") << std::optional<QString>(u"a/b.c"_qs) << std::optional<QString>(u"a_b_c"_qs);
        QTest::newRow("two full stops") << std::optional<QString>(u".."_qs) << std::optional<QString>(u"__"_qs);
        // Letters, digits and combining marks of any script, letter case, dash and underscore all
        // pass through unchanged.
        QTest::newRow("other scripts kept") << std::optional<QString>(u"设备Ω٣"_qs) << std::optional<QString>(u"设备Ω٣"_qs);
        QTest::newRow("combining mark kept") << std::optional<QString>(u"e\u0301"_qs) << std::optional<QString>(u"e\u0301"_qs);
        QTest::newRow("dash and underscore") << std::optional<QString>(u"-"_qs) << std::optional<QString>(u"-"_qs);
        QTest::newRow("case kept") << std::optional<QString>(u"AbC-d_e"_qs) << std::optional<QString>(u"AbC-d_e"_qs);
        // The emoji takes two UTF-16 units yet yields one underscore, so replacement goes by code
        // point rather than by QChar.
        QTest::newRow("emoji is one scalar") << std::optional<QString>(u"a😀b"_qs) << std::optional<QString>(u"a_b"_qs);
    }

    void fileComponent()
    {
        QFETCH(std::optional<QString>, imei);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(IMEIScopedStorage::fileComponent(imei), expected);
    }

    // The post marks only the change from no open feature to some open feature and is delivered
    // through the event loop: the three set calls produce one post, and only after processEvents.
    // Closing every feature and then opening another gives the second post.
    void firstActiveFeaturePostsOnceAfterSetReturns()
    {
        ManualClock clock;
        NotificationCenter center;
        AppFeatureActivity activity(clock, center);
        int posts = 0;
        center.addObserver(QString::fromLatin1(NotificationNames::quorrilFeatureDidBecomeActive), nullptr,
                           [&](const Notification &) { ++posts; });

        activity.set(Feature::conversation, true);
        QCOMPARE(posts, 0); // queued, not synchronous
        activity.set(Feature::musicPlayer, true);
        activity.set(Feature::conversation, true);
        QCoreApplication::processEvents();
        QCOMPARE(posts, 1);
        QCOMPARE(activity.activeFeatures(), (QSet<Feature>{Feature::conversation, Feature::musicPlayer}));

        // Idle again, then busy again: a second post.
        activity.set(Feature::conversation, false);
        activity.set(Feature::musicPlayer, false);
        activity.set(Feature::petQuickActions, true);
        QCoreApplication::processEvents();
        QCOMPARE(posts, 2);
    }

    // lastAllFeaturesClosedAt starts at construction time and moves only when closing an open
    // feature leaves none open. Trace: at 5 s, closing the never-open dailyFortune and then login,
    // with conversation still open, changes nothing; at 10 s closing conversation stamps
    // created+10 s; a repeated close at 15 s keeps that stamp.
    void lastClosedSurfaceStampsTheTime()
    {
        ManualClock clock;
        NotificationCenter center;
        AppFeatureActivity activity(clock, center);
        const QDateTime created = clock.now();
        QCOMPARE(activity.lastAllFeaturesClosedAt(), created);

        activity.set(Feature::conversation, true);
        activity.set(Feature::login, true);
        clock.advance(5s);
        activity.set(Feature::dailyFortune, false); // was never open
        activity.set(Feature::login, false);
        QCOMPARE(activity.lastAllFeaturesClosedAt(), created);
        clock.advance(5s);
        activity.set(Feature::conversation, false);
        QCOMPARE(activity.lastAllFeaturesClosedAt(), created.addSecs(10));
        clock.advance(5s);
        activity.set(Feature::conversation, false); // already idle: nothing changes
        QCOMPARE(activity.lastAllFeaturesClosedAt(), created.addSecs(10));
    }

    // Closing meditation clears the lock whether or not meditation was open, closing another
    // feature leaves it set, and reopening meditation while locked keeps it set.
    void meditationInactiveReleasesTheLock()
    {
        ManualClock clock;
        NotificationCenter center;
        AppFeatureActivity activity(clock, center);
        activity.setMeditationUsageLocked(true);
        activity.set(Feature::musicPlayer, false);
        QVERIFY(activity.isMeditationUsageLocked());
        // Released even though the meditation surface was never recorded as open.
        activity.set(Feature::meditation, false);
        QVERIFY(!activity.isMeditationUsageLocked());

        activity.set(Feature::meditation, true);
        activity.setMeditationUsageLocked(true);
        activity.set(Feature::meditation, true);
        QVERIFY(activity.isMeditationUsageLocked());
        activity.set(Feature::meditation, false);
        QVERIFY(!activity.isMeditationUsageLocked());
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, which the queued post and processEvents need.
QTEST_GUILESS_MAIN(TestCommon)
#include "tst_common.moc"
