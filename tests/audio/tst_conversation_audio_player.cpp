/*
 * Unit tests for ConversationAudioPlayer. The player is given a FakePcmOutput, which plays only
 * when told to render, and a ManualClock, whose advance fires the player's 0.1 s progress timer.
 * Together they make every progress, pause and end check exact. Each test gets a new player and
 * clock from init, drives it through toggle, append and seek calls, and compares progress, state
 * and the bytes scheduled and rendered on the fake output. The file also tests GrowingPcm's shared
 * blocks and heap use, and when a TtsPcmStreamSession counts as playable.
 */
#include "audio/ConversationAudioPlayer.h"
#include "audio/TtsPcmStreamSession.h"
#include "audio/WavEncoder.h"
#include "ManualClock.h"

#include "FakePcmOutput.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>

using namespace quorril;
using namespace std::chrono_literals;
using hushwend::test::FakePcmOutput;

namespace {
// 24 kHz 16-bit mono, so each second is 48000 bytes. Each byte is i * 7 + 1, which makes shifted,
// dropped or repeated ranges show up in byte comparisons.
QByteArray speech(double seconds)
{
    QByteArray pcm(qsizetype(seconds * 24000) * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < pcm.size(); ++i)
        pcm[i] = char(i * 7 + 1);
    return pcm;
}

// Wraps a copy in a GrowingPcm, the form the player's memory calls take.
GrowingPcm held(const QByteArray &pcm)
{
    return GrowingPcm::copyOf(pcm);
}
} // namespace

class TestConversationAudioPlayer : public QObject {
    Q_OBJECT

    ManualClock *clock = nullptr;
    // Points into the fake that the player owns after init moves it in. It stays valid until
    // cleanup resets the player.
    FakePcmOutput *output = nullptr;
    std::unique_ptr<ConversationAudioPlayer> player;

    // Renders `seconds` of audio and lets the 0.1 s progress timer tick once.
    void play(double seconds)
    {
        output->renderSeconds(seconds);
        clock->advance(100ms);
    }

private Q_SLOTS:
    void init()
    {
        clock = new ManualClock(QDateTime::fromSecsSinceEpoch(0), this);
        auto fake = std::make_unique<FakePcmOutput>();
        output = fake.get();
        player = std::make_unique<ConversationAudioPlayer>(std::move(fake), clock);
    }
    void cleanup()
    {
        // The player is destroyed before the clock it was given.
        player.reset();
        delete clock;
    }

    void sessionIsPlayableFromThirtySecondsOrWhenFinished_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("playable");
        // 30 s is 30 * 48000 = 1,440,000 bytes. The first row is one sample short of that.
        QTest::newRow("just under 30 s") << 1'439'998 << false << false;
        QTest::newRow("30 s") << 1'440'000 << false << true;
        // A finished stream is playable only if it holds at least one sample.
        QTest::newRow("empty and finished") << 0 << true << false;
        QTest::newRow("one sample, finished") << 2 << true << true;
    }
    void sessionIsPlayableFromThirtySecondsOrWhenFinished()
    {
        QFETCH(int, bytes);
        QFETCH(bool, finished);
        QFETCH(bool, playable);
        TtsPcmStreamSession session{QUuid::createUuid(), {}, GrowingPcm::copyOf(QByteArray(bytes, '\1')), {}, finished};
        QCOMPARE(session.isPlayable(), playable);
        // Appending nothing must leave the byte count unchanged.
        session.append({});
        QCOMPARE(session.pcmData.size(), bytes);
    }

    void streamedSpeechPausesResumesUnderrunsAndEndsOnlyWhenFinal()
    {
        const QUuid id = QUuid::createUuid();
        const QByteArray full = speech(2.0);
        // The first second of the two, 48000 bytes.
        const QByteArray first = full.left(48000);

        // Toggling a message that is not loaded starts it. Its 48000 bytes give a duration of 1 s.
        player->toggleMemory(id, held(first), false);
        QCOMPARE(player->messageID(), id);
        QVERIFY(player->isPlaying());
        QCOMPARE(player->duration(), 1.0);
        QCOMPARE(output->scheduledChunks, QList<QByteArray>{first});

        play(0.5);
        QCOMPARE(player->progress(), 0.5);
        // The second toggle pauses, and rendering while paused does not advance progress. The
        // third toggle resumes.
        player->toggleMemory(id, held(first), false);
        QVERIFY(player->isPaused() && !player->isPlaying());
        play(0.3); // the output holds while paused
        QCOMPARE(player->progress(), 0.5);
        player->toggleMemory(id, held(first), false);
        QVERIFY(player->isPlaying() && !player->isPaused());

        // Underrun of a stream that is not final: playing on in silence at the end.
        play(0.8);
        QCOMPARE(player->progress(), 1.0);
        QVERIFY(player->isPlaying());

        // Appends schedule only the new bytes, once; other messages are ignored.
        player->appendMemory(QUuid::createUuid(), held(speech(3.0)), false);
        QCOMPARE(player->duration(), 1.0);
        // The same full buffer is appended twice. Only the bytes past the 48000 already scheduled
        // are queued, once, and the duration becomes 2 s.
        player->appendMemory(id, held(full), false);
        player->appendMemory(id, held(full), false);
        QCOMPARE(output->scheduledChunks.size(), 2);
        QCOMPARE(output->scheduledChunks.last(), full.mid(48000));
        QCOMPARE(player->duration(), 2.0);
        // Progress goes from 1.0 to 1.5: the silence played during the underrun did not move it.
        play(0.5);
        QCOMPARE(player->progress(), 1.5);

        // 1.5 + 0.44 = 1.94 s.
        play(0.44);
        QVERIFY(player->isPlaying()); // not final: no end even near the end
        player->appendMemory(id, held(full), true);
        clock->advance(100ms); // 1.94 s < 1.95 s
        QVERIFY(player->isPlaying());
        // 1.96 s is within 0.05 s of 2.0, so the player ends and progress snaps to 2.0.
        play(0.02);
        QVERIFY(!player->isPlaying() && !player->isPaused());
        QCOMPARE(player->progress(), 2.0);
        QCOMPARE(player->messageID(), id);
        // 94080 bytes is 1.96 s at 48000 bytes per second.
        QCOMPARE(output->rendered, full.left(94080)); // gapless; the last 0.04 s is cut by the end rule
        // Ending leaves no timer running.
        QCOMPARE(clock->activeTimerCount(), 0);

        // Toggling a finished message starts it again from the start.
        output->scheduledChunks.clear();
        // Toggling a message that has ended plays it again from 0, scheduling all its bytes.
        player->toggleMemory(id, held(full), true);
        QVERIFY(player->isPlaying());
        QCOMPARE(player->progress(), 0.0);
        QCOMPARE(output->scheduledChunks, QList<QByteArray>{full});
    }

    void growingPcmCopiesShareTheirBytesUntilTheyDiverge()
    {
        const QByteArray block(GrowingPcm::blockBytes, 'b');
        // A full block plus 4 bytes, so the second block is only partly used.
        GrowingPcm owner = GrowingPcm::copyOf(block + "abcd");
        const GrowingPcm handedOut = owner;
        // handedOut sees only its first blockBytes + 4 bytes, so owner can write into the free
        // space of the shared block.
        owner.append("ef");
        QVERIFY(owner.sharesBytesWith(handedOut)); // grown in place, not copied
        QCOMPARE(handedOut.toByteArray(), block + "abcd");
        // The range crosses the block boundary and is cut at the end, returning 8 bytes instead of
        // 10.
        QCOMPARE(owner.mid(GrowingPcm::blockBytes - 2, 10), QByteArray("bbabcdef"));
        GrowingPcm branch = handedOut;
        // branch shares the block that owner has already written past. Appending to it makes a
        // separate copy, so each buffer keeps its own tail.
        branch.append("XY");
        QVERIFY(!branch.sharesBytesWith(owner));
        QCOMPARE(branch.toByteArray(), block + "abcdXY");
        QCOMPARE(owner.toByteArray(), block + "abcdef");
        QCOMPARE(handedOut.toByteArray(), block + "abcd");
    }

    void aBufferMadeAfterAnotherIsGoneHoldsOnlyItsOwnBytes()
    {
        // The block given back serves the next buffer.
        GrowingPcm::copyOf(QByteArray(4096, 'g'));
        GrowingPcm next;
        next.append("ab");
        // The reused block must not show the old 'g' bytes. Reading 4096 bytes returns only the 2
        // written.
        QCOMPARE(next.mid(0, 4096), QByteArray("ab"));
        next.append(QByteArray(GrowingPcm::blockBytes, 'n'));
        // The size is blockBytes + 2, so reading from blockBytes - 1 yields only 3 bytes.
        QCOMPARE(next.mid(GrowingPcm::blockBytes - 1, 4), QByteArray("nnn"));
    }

    void longSpeechIsHeldOutsideTheHeap()
    {
        // A program that has freed a large image has raised the size from
        // which malloc maps blocks of their own past a speech block's size.
        free(malloc(size_t(4 * GrowingPcm::blockBytes)));
        // mallinfo2().uordblks is the number of heap bytes glibc has handed out.
        const size_t heapBefore = mallinfo2().uordblks;
        GrowingPcm pcm;
        const QByteArray second(48000, 's');
        // 180 s at 48000 bytes per second is 8,640,000 bytes. The heap may grow by less than one
        // block, so the blocks must come from outside malloc's heap.
        for (int i = 0; i < 180; ++i)
            pcm.append(second);
        QCOMPARE(pcm.size(), qsizetype(180 * 48000));
        QCOMPARE(pcm.mid(GrowingPcm::blockBytes - 1, 2), QByteArray("ss"));
        const size_t heapAfter = mallinfo2().uordblks;
        QVERIFY2(heapAfter < heapBefore + size_t(GrowingPcm::blockBytes),
                 qPrintable(QStringLiteral("the heap grew by %1 bytes").arg(qint64(heapAfter - heapBefore))));
    }

    void longSpeechIsQueuedOnlyAFewSecondsAheadAndPlaysWhole()
    {
        const QUuid id = QUuid::createUuid();
        const QByteArray whole = speech(40.0);
        // The first 30 s, 1,440,000 bytes.
        GrowingPcm pcm = GrowingPcm::copyOf(QByteArrayView(whole).first(30 * 48000));
        player->toggleMemory(id, pcm, false);
        // Even with 30 s available, only scheduleAheadBytes are queued to the output.
        QCOMPARE(output->queuedBytes(), ConversationAudioPlayer::scheduleAheadBytes);
        pcm.append(QByteArrayView(whole).sliced(30 * 48000));
        player->appendMemory(id, pcm, true);
        QCOMPARE(player->duration(), 40.0);
        // Up to 500 ticks of 0.1 s is 50 s, enough for the 40 s of speech. Each tick checks that
        // the queue stays within its bound.
        for (int i = 0; i < 500 && player->isPlaying(); ++i) {
            play(0.1);
            QVERIFY(output->queuedBytes() <= ConversationAudioPlayer::scheduleAheadBytes);
        }
        QVERIFY(!player->isPlaying());
        QCOMPARE(player->progress(), 40.0);
        // Nothing is left running: the device is closed until the next play.
        QVERIFY(!output->isRunning());
        QCOMPARE(clock->activeTimerCount(), 0);
        // Gapless to the end rule's last 0.05 s.
        QVERIFY(output->rendered.size() >= whole.size() - 2400);
        QCOMPARE(output->rendered, whole.left(output->rendered.size()));
    }

    void oddByteCountsStayAlignedOnWholeSamples()
    {
        const QUuid id = QUuid::createUuid();
        const QByteArray pcm = speech(0.01);
        // 0.01 s is 480 bytes. The growing buffer arrives as 3, then 7, then 480 bytes. Only whole
        // samples are scheduled: 2 bytes, then 4, then the rest. The pieces must join back into
        // the full buffer.
        player->toggleMemory(id, held(pcm.left(3)), false);
        player->appendMemory(id, held(pcm.left(7)), false);
        player->appendMemory(id, held(pcm), true);
        QByteArray scheduled;
        for (const auto &chunk : output->scheduledChunks) {
            QCOMPARE(chunk.size() % 2, 0);
            scheduled += chunk;
        }
        QCOMPARE(scheduled, pcm);
    }

    void veryShortFinalMessageEndsOnFirstTick()
    {
        // 0.01 s is shorter than the end margin, so the first tick ends it. Progress reports the
        // full 0.01 s even though nothing was rendered.
        player->toggleMemory(QUuid::createUuid(), held(speech(0.01)), true);
        clock->advance(100ms);
        QVERIFY(!player->isPlaying());
        QCOMPARE(player->progress(), 0.01);
    }

    void emptySpeechOrFailingDeviceLeavesThePlayerIdle()
    {
        player->toggleMemory(QUuid::createUuid(), held(speech(1)), false);
        // Toggling to an empty message while another plays leaves no message loaded and the output
        // closed.
        player->toggleMemory(QUuid::createUuid(), held(QByteArray()), false);
        QVERIFY(player->messageID().isNull());
        QVERIFY(!player->isPlaying());
        QVERIFY(!output->isRunning());

        // An output that refuses to start must leave the player idle with duration 0 and no timer.
        output->failStart = true;
        player->toggleMemory(QUuid::createUuid(), held(speech(1)), false);
        QVERIFY(player->messageID().isNull());
        QVERIFY(!player->isPlaying());
        QCOMPARE(player->duration(), 0.0);
        QCOMPARE(clock->activeTimerCount(), 0);
    }

    // The output stops by itself while speech plays (the sound server dropped
    // the stream): the next tick opens it again and the speech plays on from
    // where it was. While no output opens (a server restarting in place) the
    // ticks keep trying, and the player stops two seconds after the first
    // try failed.
    void droppedOutputOpensAgainOrStopsThePlayer_data()
    {
        QTest::addColumn<bool>("file");
        QTest::addColumn<int>("refusedTicks"); // ticks on which no output opens; -1: none ever does
        QTest::newRow("memory, opens again") << false << 0;
        QTest::newRow("memory, back after a second") << false << 10;
        QTest::newRow("memory, no output") << false << -1;
        QTest::newRow("file, opens again") << true << 0;
        QTest::newRow("file, back after a second") << true << 10;
        QTest::newRow("file, no output") << true << -1;
    }
    void droppedOutputOpensAgainOrStopsThePlayer()
    {
        QFETCH(bool, file);
        QFETCH(int, refusedTicks);
        const QByteArray pcm = speech(2.0);
        const QUuid id = QUuid::createUuid();
        QTemporaryDir dir;
        if (file) {
            QFile wav(dir.filePath("speech.wav"));
            QVERIFY(wav.open(QIODevice::WriteOnly));
            wav.write(WavEncoder::encode(pcm, 24000, 1, 16));
            wav.close();
            player->toggleFile(id, QUrl::fromLocalFile(wav.fileName()));
        } else {
            player->toggleMemory(id, held(pcm), true);
        }
        play(0.5);
        QCOMPARE(player->progress(), 0.5);

        // The output refuses to start on the first refusedTicks ticks, or on every tick when
        // refusedTicks is -1.
        output->failStart = refusedTicks != 0;
        output->stopByItself();
        // -1 is tried for 20 ticks, which is 2 s of ticks.
        const int triedTicks = refusedTicks < 0 ? 20 : refusedTicks;
        for (int tick = 0; tick < triedTicks; ++tick) {
            clock->advance(100ms);
            QVERIFY2(player->isPlaying(), qPrintable(QStringLiteral("stopped on tick %1").arg(tick + 1)));
        }
        // One start when playback began, plus one retry per tick.
        QCOMPARE(output->startCount, 1 + triedTicks);
        output->failStart = refusedTicks < 0;
        // With a finite count this tick reopens the output. With -1 it is the first tick past the
        // two-second limit and stops the player.
        clock->advance(100ms);
        if (refusedTicks >= 0) {
            QVERIFY(player->isPlaying());
            QVERIFY(output->isRunning() && output->isPlaying());
            play(0.5);
            QCOMPARE(player->progress(), 1.0);
            // 0.5 s before the drop and 0.5 s after, joined without a repeat or a skip: exactly
            // the first 48000 bytes.
            QCOMPARE(output->rendered, pcm.left(48000));
        } else {
            QVERIFY(!player->isPlaying() && !player->isPaused());
            QVERIFY(player->messageID().isNull());
            QCOMPARE(clock->activeTimerCount(), 0);
        }
    }

    void seekPositionsAreClampedAndRoundedToWholeSamples_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("fromByte");
        QTest::newRow("before the start") << -3.0 << 0;
        QTest::newRow("1.00001 s truncates") << 1.00001 << 48000;
        // 0.500021 s is 24001.0 bytes, rounded down to the even 24000. 1.00001 s is 48000.48
        // bytes, cut to 48000.
        QTest::newRow("0.500021 s rounds down to even") << 0.500021 << 24000;
        QTest::newRow("beyond the end") << 9.0 << 96000;
    }
    void seekPositionsAreClampedAndRoundedToWholeSamples()
    {
        QFETCH(double, seconds);
        QFETCH(int, fromByte);
        const QUuid id = QUuid::createUuid();
        const QByteArray pcm = speech(2.0);
        player->toggleMemory(id, held(pcm), false);
        output->scheduledChunks.clear();
        player->seekMemory(id, held(pcm), false, seconds);
        // Progress follows the requested time, clamped to the 0 to 2 s of the message.
        QCOMPARE(player->progress(), std::clamp(seconds, 0.0, 2.0));
        QVERIFY(player->isPlaying()); // seeking the playing message keeps it playing
        // Seeking to the end or beyond schedules nothing.
        if (fromByte < pcm.size())
            QCOMPARE(output->scheduledChunks, QList<QByteArray>{pcm.mid(fromByte)});
        else
            QVERIFY(output->scheduledChunks.isEmpty());
        play(0.25);
        // 0.25 s more, capped at the 2 s end.
        QCOMPARE(player->progress(), std::min(2.0, std::clamp(seconds, 0.0, 2.0) + 0.25));
    }

    void seekOfAnotherMessageLoadsItPaused()
    {
        player->toggleMemory(QUuid::createUuid(), held(speech(1)), false);
        const QUuid other = QUuid::createUuid();
        const QByteArray pcm = speech(3);
        // Seeking a message other than the loaded one loads it paused at 1.5 s without opening the
        // output.
        player->seekMemory(other, held(pcm), true, 1.5);
        QCOMPARE(player->messageID(), other);
        QVERIFY(player->isPaused() && !player->isPlaying());
        QCOMPARE(player->progress(), 1.5);
        QVERIFY(!output->isRunning());

        // Toggling the paused message plays on from 1.5 s. One second of rendering is bytes 72000
        // to 120000.
        player->toggleMemory(other, held(pcm), true);
        QVERIFY(player->isPlaying());
        QVERIFY(output->isRunning());
        play(1.0);
        QCOMPARE(player->progress(), 2.5);
        QCOMPARE(output->rendered, pcm.mid(72000, 48000));
    }

    void storedSpeechFilePlaysPausesSeeksAndEnds()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("speech.wav");
        const QByteArray pcm = speech(1.0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A 24 kHz mono 16-bit WAV file of one second.
        file.write(WavEncoder::encode(pcm, 24000, 1, 16));
        file.close();

        const QUuid id = QUuid::createUuid();
        player->toggleFile(id, QUrl::fromLocalFile(path));
        QVERIFY(player->isPlaying());
        QCOMPARE(player->duration(), 1.0);
        play(0.25);
        QCOMPARE(player->progress(), 0.25);
        player->toggleFile(id, QUrl::fromLocalFile(path));
        QVERIFY(player->isPaused());
        // While a file is loaded, memory appends for the same id are ignored, so the duration
        // stays 1 s.
        player->appendMemory(id, held(speech(5)), true); // ignored while a file is loaded
        QCOMPARE(player->duration(), 1.0);
        player->seekFile(id, QUrl::fromLocalFile(path), 0.5);
        QCOMPARE(player->progress(), 0.5);
        player->toggleFile(id, QUrl::fromLocalFile(path));
        // 0.5 + 0.6 runs past the 1 s end, so the player ends at progress 1.0 and keeps the
        // message id.
        play(0.6);
        QVERIFY(!player->isPlaying());
        QCOMPARE(player->progress(), 1.0);
        QCOMPARE(player->messageID(), id);
        // 0.25 s (12000 bytes) before the pause, then from the 0.5 s seek (byte 24000) to the end.
        // The seek skips the part in between.
        QCOMPARE(output->rendered, pcm.left(12000) + pcm.mid(24000));

        // A missing file, whether seeked or toggled, leaves no message loaded and nothing playing.
        player->seekFile(QUuid::createUuid(), QUrl::fromLocalFile(dir.filePath("missing.wav")), 0.1);
        QVERIFY(player->messageID().isNull());
        player->toggleFile(QUuid::createUuid(), QUrl::fromLocalFile(dir.filePath("missing.wav")));
        QVERIFY(player->messageID().isNull());
        QVERIFY(!player->isPlaying());
    }

    void changesAreAnnouncedBeforeTheyHappen()
    {
        QList<bool> playingWhenAnnounced;
        QObject context;
        // Records isPlaying at each announcement. Because announcements come before the change,
        // the start of playback is announced while isPlaying is still false.
        player->onMeditationStateChanges(&context, [&] { playingWhenAnnounced << player->isPlaying(); });
        player->toggleMemory(QUuid::createUuid(), held(speech(1)), false);
        QVERIFY(!playingWhenAnnounced.isEmpty());
        QCOMPARE(playingWhenAnnounced.last(), false);
        player->stop();
        QCOMPARE(playingWhenAnnounced.count(true) >= 1, true);
        const auto count = playingWhenAnnounced.size();
        // Stopping an idle player still announces, and leaves no message and progress 0.
        player->stop();
        QVERIFY(player->messageID().isNull());
        QCOMPARE(player->progress(), 0.0);
        QVERIFY(playingWhenAnnounced.size() > count); // every assignment announces, even unchanged
    }
};

QTEST_GUILESS_MAIN(TestConversationAudioPlayer)
#include "tst_conversation_audio_player.moc"
