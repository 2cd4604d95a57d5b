/*
 * Tests the foundation layer: notification order and observer removal, a manually advanced clock
 * that drives coroutine sleeps and timers, waits that end on cancellation or when their sender or
 * clock is destroyed, logging of background task failures, JSON date and integer decoding, service
 * address rules, private file and folder modes, guarded file reads, and handing freed heap memory
 * back to the system. Each slot builds its own objects, so no state passes between slots. Where
 * the code under test posts work to the event loop, a slot runs it with
 * QCoreApplication::sendPostedEvents or QTRY_COMPARE before checking the result.
 */
#include "foundation/NotificationCenter.h"
#include "foundation/BackgroundTask.h"
#include "foundation/FoundationLog.h"
#include "foundation/CancellationToken.h"
#include "foundation/JsonCoding.h"
#include "ManualClock.h"
#include "foundation/MemoryRelease.h"
#include "foundation/PrivateFiles.h"
#include "foundation/ServiceEndpoints.h"
#include "foundation/SignalWait.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <QDir>
#include <stdexcept>
#include <QFile>
#include <QJsonDocument>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#include <limits>
#include <sys/stat.h>
#include <QTemporaryDir>
#include <QTest>

using namespace quorril;
using namespace std::chrono_literals;

// A signal-only sender. The signal-wait tests watch it for an emission or for its destruction.
class Announcer : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void said(int value);
};

class TestFoundation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void notificationsReachObserversInRegistrationOrder()
    {
        NotificationCenter center;
        QStringList calls;
        auto context = std::make_unique<QObject>();
        // Has no context object, so only removeObserver could end it. It records the "k" entry of
        // userInfo so the test can see what each post carried.
        center.addObserver("n", nullptr, [&](const Notification &n) { calls << "a:" + n.userInfo.value("k").toString(); });
        // Bound to a context object, so destroying that object drops this observer without a
        // removeObserver call.
        center.addObserver("n", context.get(), [&](const Notification &) { calls << "b"; });
        // The returned token is kept so this observer can be removed by hand later.
        const auto token = center.addObserver("n", nullptr, [&](const Notification &) { calls << "c"; });
        center.addObserver("other", nullptr, [&](const Notification &) { calls << "x"; });

        // Observers of "n" run in the order they were added, and the observer of "other" stays
        // silent.
        center.post("n", {}, {{"k", 1}});
        QCOMPARE(calls, QStringList({"a:1", "b", "c"}));

        calls.clear();
        // After this reset and the removal below, only the first observer remains. An empty
        // userInfo reads "k" as an empty string, which gives "a:".
        context.reset();
        center.removeObserver(token);
        center.post("n");
        QCOMPARE(calls, QStringList({"a:"}));

        calls.clear();
        // postAsync delivers nothing during the call. QTRY_COMPARE spins the event loop until the
        // posted delivery arrives.
        center.postAsync("n");
        QVERIFY(calls.isEmpty());
        QTRY_COMPARE(calls, QStringList({"a:"}));
    }

    void manualClockRunsSleepsAndTimersInOrder()
    {
        ManualClock clock;
        const QDateTime start = clock.now();
        QStringList events;
        // elapsed is true for a sleep that ran its full length, which leaves no "!" in the event.
        // The suffix after "@" is the clock time at resumption, in ms since start.
        auto sleeper = [&](int ms, QString name) -> QCoro::Task<> {
            const bool elapsed = co_await clock.sleep(std::chrono::milliseconds(ms));
            events << name + (elapsed ? "" : "!") + "@" + QString::number(start.msecsTo(clock.now()));
        };
        auto a = sleeper(300, "a");
        auto b = sleeper(100, "b");
        ClockTimer *timer = clock.createTimer(this);
        connect(timer, &ClockTimer::timeout, this, [&] { events << "t@" + QString::number(start.msecsTo(clock.now())); });
        // The timer repeats, so a 150 ms interval ticks at 150 and 300 within the advance below.
        timer->start(150ms);
        // One advance runs everything due by 320 ms in time order: b at 100, the timer at 150,
        // then a and the timer at 300. At the shared 300 ms mark the sleep registered first runs
        // first. The clock ends at 320, not at the last event.
        clock.advance(320ms);
        QCOMPARE(events, QStringList({"b@100", "t@150", "a@300", "t@300"}));
        QCOMPARE(start.msecsTo(clock.now()), 320);
        timer->stop();
        // A stopped timer no longer counts as active.
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void cancelledSleepEndsEarly()
    {
        ManualClock clock;
        CancellationToken token;
        std::optional<bool> result;
        // Named: a coroutine lambda called as a temporary would lose its captures.
        auto sleeper = [&]() -> QCoro::Task<> { result = co_await clock.sleep(10s, token); };
        auto task = sleeper();
        // Cancelling does not resume the sleeper inside cancel(). It resumes only when posted
        // events run, and the result false marks the sleep as cut short.
        token.cancel();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(result, std::optional<bool>(false));
        // A sleep started on a token that is already cancelled ends with false without the clock
        // being advanced.
        QVERIFY(!hushwend::test::await(clock.sleep(1s, token)));
    }

    void backgroundTasksLogTheirFailureOnce()
    {
        ManualClock clock;
        hushwend::test::LogCapture log("hushwend.foundation");
        // Sleeps 1 s, then either throws a std::exception or returns 1. This covers one failing
        // run and one succeeding run.
        auto failing = [&](bool fails) -> QCoro::Task<int> {
            co_await clock.sleep(1s);
            if (fails)
                throw std::runtime_error("disk full");
            co_return 1;
        };
        auto throwingOther = [&]() -> QCoro::Task<> {
            co_await clock.sleep(2s);
            // Throws a value that is not a std::exception, so its failure has no message text to
            // show.
            throw 7;
        };
        runInBackground(failing(true), lcFoundation, "Saving the notes");
        runInBackground(failing(false), lcFoundation, "Reading the notes");
        runInBackground(throwingOther(), lcFoundation, "Counting");
        // Nothing has run yet, because every task is waiting on the clock.
        QVERIFY(log.messages().isEmpty());
        clock.advance(1s);
        // At 1 s the failing task is logged as "<description> failed: <what()>", and the
        // succeeding task adds nothing.
        QCOMPARE(log.messages(), QStringList({"Saving the notes failed: disk full"}));
        clock.advance(1s);
        // At 2 s the int throw is logged without detail. The first failure is not logged again.
        QCOMPARE(log.messages(), QStringList({"Saving the notes failed: disk full", "Counting failed"}));
    }

    void outOfRangeReferenceDatesAreRejected_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::newRow("huge") << 1e308;
        QTest::newRow("huge negative") << -1e308;
        // 9.2234e15 seconds is 9.2234e18 ms, which is close to the largest qint64 value (about
        // 9.2234e18).
        QTest::newRow("near the 64-bit millisecond limit") << 9.2234e15;
        QTest::newRow("near the negative limit") << -9.2234e15;
        QTest::newRow("not a number") << std::nan("");
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    }

    void outOfRangeReferenceDatesAreRejected()
    {
        QFETCH(double, seconds);
        // Values out of range give no date, not a clamped one.
        QCOMPARE(Json::fromReferenceSeconds(seconds), std::optional<QDateTime>());
    }

    void sleepEndsWhenItsClockGoesAway()
    {
        auto clock = std::make_unique<ManualClock>();
        std::optional<bool> result;
        auto sleeper = [&]() -> QCoro::Task<> { result = co_await clock->sleep(10s); };
        auto task = sleeper();
        // Destroying the clock ends the pending sleep. The result false arrives once posted events
        // have run.
        clock.reset();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(result, std::optional<bool>(false));
    }

    void signalWaitsEndWithTheirSender()
    {
        auto announcer = std::make_unique<Announcer>();
        std::optional<std::optional<int>> heard;
        // nextEmission yields the emitted argument, or an empty inner optional if the sender is
        // destroyed. The outer optional only records that the wait ended.
        auto listener = [&]() -> QCoro::Task<> { heard = co_await nextEmission<int>(announcer.get(), &Announcer::said); };
        auto listening = listener();
        // An emission resumes the waiter from the event loop, never inside the emitting call.
        Q_EMIT announcer->said(7);
        QVERIFY(!heard);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(heard, std::optional<std::optional<int>>(7));

        // A sender that goes away ends the wait at once, with nothing, so no frame is left suspended.
        heard.reset();
        auto waitAgain = listener();
        announcer.reset();
        // No event loop runs between the reset and this check.
        QCOMPARE(heard, std::optional<std::optional<int>>(std::optional<int>()));

        auto other = std::make_unique<Announcer>();
        std::optional<bool> emitted;
        // emittedOrGone gives true on an emission and false when the sender is destroyed.
        auto watcher = [&]() -> QCoro::Task<> { emitted = co_await emittedOrGone(other.get(), &Announcer::said); };
        auto watching = watcher();
        other.reset();
        QCOMPARE(emitted, std::optional<bool>(false));

        // A cancelled token ends the wait too, from the event loop, not inside cancel().
        auto third = std::make_unique<Announcer>();
        CancellationToken token;
        emitted.reset();
        auto cancellable = [&]() -> QCoro::Task<> { emitted = co_await emittedOrGone(third.get(), &Announcer::said, token); };
        auto waiting = cancellable();
        token.cancel();
        QVERIFY(!emitted);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(emitted, std::optional<bool>(false));
        emitted.reset();
        // A wait started on a token that is already cancelled completes with false during the
        // call.
        auto late = cancellable();
        QCOMPARE(emitted, std::optional<bool>(false));
    }

    void referenceDatesAndExactIntegers()
    {
        // Reference seconds count from 2001-01-01 00:00 UTC, so one second past that instant is
        // 1.0.
        QCOMPARE(Json::toReferenceSeconds(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1), Qt::UTC)), 1.0);
        // 86400.5 seconds is one day plus 500 ms, which lands on 2001-01-02 00:00:00.500 UTC.
        QCOMPARE(Json::fromReferenceSeconds(86400.5),
                 std::optional<QDateTime>(QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), Qt::UTC)));

        // 9007199254740993 is 2^53 + 1, which a double would round to 2^53. "f" is fractional, and
        // "s" is a number written as a string.
        const auto doc = QJsonDocument::fromJson(R"({"big":9007199254740993,"f":1.5,"s":"7","n":null,"b":true})");
        const QJsonObject o = doc.object();
        QCOMPARE(Json::exactInteger(o["big"]), std::optional<qint64>(9007199254740993LL));
        // A fractional number is not an exact integer, so the result is empty.
        QCOMPARE(Json::exactInteger(o["f"]), std::optional<qint64>());
        // lossyString gives numbers as their full decimal text and keeps strings, but refuses
        // booleans.
        QCOMPARE(Json::lossyString(o["big"]), std::optional<QString>("9007199254740993"));
        QCOMPARE(Json::lossyString(o["s"]), std::optional<QString>("7"));
        QCOMPARE(Json::lossyString(o["b"]), std::optional<QString>());

        // A Reader's failed() flag is sticky. lossyNumber parses "7" to 7, and a null value reads
        // as absent without failing.
        Json::Reader lenient(o);
        QCOMPARE(lenient.lossyNumber("s"), std::optional<double>(7));
        QVERIFY(!lenient.string("n"));
        QVERIFY(!lenient.failed());
        Json::Reader strict(o);
        // The strict string accessor does not convert a number. It returns nothing and marks the
        // reader failed.
        QVERIFY(!strict.string("big"));
        QVERIFY(strict.failed());
        Json::Reader required(o);
        // A required key that is missing marks the reader failed.
        required.requireString("missing");
        QVERIFY(required.failed());
    }

    void serviceAddressesArePlainOnlyOnLoopback_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://api.example.org/app-api" << true;
        QTest::newRow("wss") << "wss://chat.example.org:10143/x" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/app-api" << true;
        QTest::newRow("ws localhost") << "ws://localhost:1/x" << true;
        QTest::newRow("ws v6 loopback") << "ws://[::1]:1/x" << true;
        QTest::newRow("http remote") << "http://api.example.org/app-api" << false;
        QTest::newRow("ws private") << "ws://192.168.1.2/x" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }
    void serviceAddressesArePlainOnlyOnLoopback()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(ServiceEndpoints::isAllowed(QUrl(url)), allowed);
    }

    void privateFilesAndTheFoldersMadeForThemAreTheUsersAlone()
    {
        QTemporaryDir root;
        const QString file = root.filePath(QStringLiteral("a/b/c/data.json"));
        // The three missing parent folders are created as part of the write.
        QVERIFY(PrivateFiles::writeAtomically(file, "{}"));
        // The file is owner read-write only (0600), and each folder made for it is owner-only
        // (0700).
        QCOMPARE(hushwend::test::posixMode(file), 0600);
        for (const char *folder : {"a", "a/b", "a/b/c"})
            QCOMPARE(hushwend::test::posixMode(root.filePath(QString::fromLatin1(folder))), 0700);
    }

    // The read limit is 10 bytes. The small file holds 5 and the large one 11. Links are refused
    // even when they point at a regular file, and so are devices, pipes, folders and missing
    // paths.
    void onlySmallRegularFilesAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("read");
        QTest::newRow("regular file within the limit") << "small" << true;
        QTest::newRow("regular file past the limit") << "large" << false;
        QTest::newRow("link to a regular file") << "link" << false;
        QTest::newRow("link to /dev/zero") << "zero link" << false;
        QTest::newRow("/dev/zero itself") << "zero" << false;
        QTest::newRow("named pipe") << "fifo" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("missing") << "missing" << false;
    }

    void onlySmallRegularFilesAreRead()
    {
        QFETCH(QString, kind);
        QFETCH(bool, read);
        QTemporaryDir root;
        const QString small = root.filePath("small"), path = root.filePath("probe");
        QVERIFY(PrivateFiles::writeAtomically(small, "12345"));
        // For "zero" and "missing", nothing is created at the probe path.
        if (kind == "small")
            QVERIFY(QFile::copy(small, path));
        else if (kind == "large")
            QVERIFY(PrivateFiles::writeAtomically(path, QByteArray(11, 'x')));
        else if (kind == "link")
            QVERIFY(QFile::link(small, path));
        else if (kind == "zero link")
            QVERIFY(QFile::link("/dev/zero", path));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        // The "zero" row reads the device directly, not through a link.
        const QString target = kind == "zero" ? QStringLiteral("/dev/zero") : path;
        const auto data = PrivateFiles::readRegularFile(target, 10);
        QCOMPARE(data.has_value(), read);
        if (read)
            QCOMPARE(*data, QByteArray("12345"));
    }

    void aLinkIsNoPrivateFolder()
    {
        QTemporaryDir root;
        const QString elsewhere = root.filePath("elsewhere"), link = root.filePath("media");
        QVERIFY(QDir().mkdir(elsewhere));
        // The target is given mode 0750, so a mode change made through the link would show up on
        // it.
        QVERIFY(QFile::setPermissions(elsewhere, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                     | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        QVERIFY(QFile::link(elsewhere, link));
        // Making a private folder at a path that is a symbolic link fails. The check below shows
        // the link's target kept its 0750 mode.
        QVERIFY(!PrivateFiles::makePrivateDirectory(link));
        QCOMPARE(hushwend::test::posixMode(elsewhere), 0750);
    }

    // Small blocks freed below a live one stay resident until handed back.
    void freedMemoryGoesBackToTheSystem()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer keeps freed memory in a quarantine of its own");
#endif
        // Reads the VmRSS value in KiB from /proc/self/status, or gives -1 if the file cannot be
        // opened or has no such line.
        const auto residentKiB = [] {
            QFile status(QStringLiteral("/proc/self/status"));
            if (!status.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:"))
                    return line.mid(6).trimmed().split(' ').value(0).toLongLong();
            return qint64(-1);
        };
        std::vector<std::unique_ptr<char[]>> blocks;
        // 64 × 1024 blocks of 1 KiB each make 64 MiB.
        for (int i = 0; i < 64 * 1024; ++i) { // 64 MiB in 1 KiB blocks, written so that they are resident
            blocks.emplace_back(new char[1024]);
            std::memset(blocks.back().get(), 1, 1024);
        }
        const std::unique_ptr<char[]> top(new char[1024]); // keeps the heap's top in use
        std::memset(top.get(), 2, 1024);
        // Every block holds 1 at byte 512, so the sum equals the block count only if each block
        // really was written.
        qint64 written = 0;
        for (const auto &block : blocks)
            written += block[512];
        QCOMPARE(written, qint64(blocks.size()));
        // The blocks are freed, but the live top block lies above them in the heap.
        blocks.clear();
        const qint64 before = residentKiB();
        releaseFreedMemory();
        const qint64 after = residentKiB();
        // Releasing freed memory must leave the live block's contents alone.
        QCOMPARE(top[512], char(2));
        // More than 32 MiB (32 × 1024 KiB), half of what was freed, must leave the resident set.
        // The message shows both readings.
        QVERIFY2(before - after > 32 * 1024, qPrintable(QStringLiteral("%1 -> %2 KiB").arg(before).arg(after)));
    }
};

// Runs the slots under a QCoreApplication, which supplies the event loop the posted events need.
QTEST_GUILESS_MAIN(TestFoundation)
#include "tst_foundation.moc"
