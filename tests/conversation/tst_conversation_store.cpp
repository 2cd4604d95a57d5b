/*
 * ConversationStore is driven through ConversationStoreFixture. The fixture provides a scripted
 * chat socket (f->chat), a fake audio player, voice and image stores, preferences, a settable
 * clock and a fake account. A test sends a question, pushes socket events with deliver (optionally
 * to a given request index), and ends the stream with fail, cancel or drain. It then checks rows,
 * flags, signals, player calls and saved files. The send task is expected to complete only once
 * its stream fails, is cancelled or is drained; a finished event alone is not enough. Timers such
 * as the abort shutdown, image polling and its deadline, and the speech-length throttle fire only
 * as the fixture clock is advanced. init builds a fresh fixture for every test and cleanup
 * destroys it.
 */
#include "ConversationStoreFixture.h"
#include "l10n/L10n.h"
#include "characters/PetCharacterPlugin.h"
#include "conversation/ConversationActivityState.h"

#include <QSignalSpy>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;
using Event = TextChatSocketEvent;

namespace {

// Reads a key in English, the language init sets, so messages can be compared with their localized
// text.
QString english(L10nKey key)
{
    return L10n::text(key, AppLanguage::english);
}

// 24 kHz mono 16-bit speech of the given length.
QByteArray speech(double seconds)
{
    // One second is 48,000 bytes (24,000 samples of 2 bytes); speech(0.5) is 24,000 bytes.
    // Fractions are truncated by the qsizetype cast.
    return QByteArray(qsizetype(seconds * 48'000), '\x02');
}

// Serves both as the answer the fake account gives when polled and as the record the tests expect
// to find stored.
ZavuriConversationImageInfo imageInfo(const QString &url = QStringLiteral("https://img.example/fortune.png"))
{
    ZavuriConversationImageInfo info;
    info.imageURL = url;
    return info;
}

} // namespace

class TestConversationStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // A fresh fixture per test, so no scripted stream, timer or saved file carries over.
    std::unique_ptr<ConversationStoreFixture> f;

    // Sends a question and returns its (still running) task.
    QCoro::Task<void> ask(const QString &text)
    {
        // The caller keeps the returned task so it can check isReady after the stream ends.
        return f->store->send(text);
    }
    // fromEnd 0 is the last row; when there are not enough rows the result is nullopt.
    std::optional<QString> reply(const ConversationStoreFixture &fixture, int fromEnd = 0) const
    {
        const auto &rows = fixture.messages();
        if (rows.size() <= fromEnd)
            return std::nullopt;
        return rows.at(rows.size() - 1 - fromEnd).text;
    }

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserFolders(m_home);
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
    }
    void init()
    {
        // Reset in every test because greetingAndLanguage switches the language.
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
        // Removed so that no test inherits a selected character from an earlier one.
        Preferences::standard().remove(QStringLiteral("quorril.selectedCharacter"));
        f = std::make_unique<ConversationStoreFixture>();
    }
    void cleanup() { f.reset(); }

    void greetingAndLanguage()
    {
        f->store->ensureGreeting();
        // A second call adds nothing, so the conversation still has one greeting.
        f->store->ensureGreeting();
        QCOMPARE(f->messages().size(), 1);
        const ConversationMessage greeting = f->messages().first();
        QCOMPARE(greeting.source, ConversationMessage::Source::greeting);
        QCOMPARE(greeting.text, english(PetCharacter::selected().plugin().copy().initialGreetingKey));

        // With only the greeting shown, a language change swaps in a new greeting row with a new
        // id and the new language's wording.
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("chinese"));
        f->store->languageDidChange();
        QCOMPARE(f->messages().size(), 1);
        QVERIFY(f->messages().first().id != greeting.id);
        QCOMPARE(f->messages().first().text,
                 L10n::text(PetCharacter::selected().plugin().copy().initialGreetingKey, AppLanguage::chinese));

        // A greeting followed by anything keeps its wording.
        f->store->appendServiceMessage(L10nKey::chatConnectionError);
        // Once another message follows the greeting, a language change leaves the greeting's
        // wording as it was.
        const QString before = f->messages().first().text;
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
        f->store->languageDidChange();
        QCOMPARE(f->messages().first().text, before);
    }

    // The use count lives under a key with the trimmed IMEI, so " dev-1\n" and "dev-1" count
    // together. The count stops at 10: after the 10th use starters still show, after the 11th they
    // do not. A missing or blank id shows them again without writing a key with an empty suffix.
    void starterCounter()
    {
        const QString key = QStringLiteral("quorril.conversationStarters.useCount.imei.dev-1");
        for (int showing = 1; showing <= 11; ++showing) {
            f->store->registerStarterUse(showing % 2 ? QStringLiteral(" dev-1\n") : QStringLiteral("dev-1"));
            // For showing 10 the count is 10 and starters show; for 11 the count stays 10 and they
            // are hidden.
            QCOMPARE(f->store->showsConversationStarters(), showing <= 10);
            QVERIFY(f->store->canShowConversationStarters());
            QCOMPARE(f->preferences.integerValue(key), std::optional<qint64>(std::min(showing, 10)));
        }
        f->store->registerStarterUse(std::nullopt);
        QVERIFY(f->store->showsConversationStarters());
        f->store->registerStarterUse(QStringLiteral("  "));
        QVERIFY(f->store->showsConversationStarters());
        QVERIFY(!f->preferences.contains(QStringLiteral("quorril.conversationStarters.useCount.imei.")));
    }

    void characterChangeAndSignOut()
    {
        auto task = ask(QStringLiteral("hello"));
        f->chat->deliver({Event::started(), Event::sentence(QStringLiteral("Partial"))});
        // Reporting the same character with its IMEI keeps the running reply and both rows.
        f->store->characterDidChange(f->store->conversationCharacter(), QStringLiteral("dev-1"));
        QCOMPARE(f->messages().size(), 2);
        QVERIFY(f->store->isReplying());

        // Picks whichever character is not the current one, so the change below is always real.
        const PetCharacter other = f->store->conversationCharacter() == PetCharacter::corwinThale
            ? PetCharacter::aldricVenn
            : PetCharacter::corwinThale;
        // Set off here so the reset below can be seen returning it to true.
        f->store->setMessageListNearBottom(false);
        // A real change drops the conversation back to a single greeting, ends the reply, shows
        // starters again and scrolls back to the bottom.
        f->store->characterDidChange(other, std::nullopt);
        QCOMPARE(f->messages().size(), 1);
        QCOMPARE(f->messages().first().source, ConversationMessage::Source::greeting);
        QVERIFY(!f->store->isReplying() && !f->store->hasActiveRequest());
        QVERIFY(f->store->isMessageListNearBottom());
        QVERIFY(f->store->showsConversationStarters());
        // The cancel reaches the socket asynchronously, so the count is polled.
        QTRY_COMPARE(f->chat->cancelActiveCount, 1);
        // Late events of the dropped reply change nothing.
        f->chat->deliver({Event::sentence(QStringLiteral("late"))});
        // The dropped reply's late sentence adds nothing.
        QCOMPARE(f->messages().size(), 1);
        f->chat->cancel();
        // Cancelling the stream completes the send task without adding rows.
        QVERIFY(task.isReady());
        QCOMPARE(f->messages().size(), 1);

        f->store->setDraft(QStringLiteral("draft"));
        // Sign-out clears the rows and the draft, and starters cannot show until
        // registerStarterUse runs again.
        f->store->clearForSignOut();
        QVERIFY(f->messages().isEmpty());
        QVERIFY(f->store->draft().isEmpty());
        QVERIFY(!f->store->canShowConversationStarters() && !f->store->showsConversationStarters());
        // After sign-out a greeting can still be added, and one registration brings the starters
        // back.
        f->store->ensureGreeting();
        f->store->registerStarterUse(std::nullopt);
        QCOMPARE(f->messages().size(), 1);
        QVERIFY(f->store->showsConversationStarters());
    }

    void streamedReply()
    {
        // A question of only blanks completes at once and adds nothing.
        auto blank = ask(QStringLiteral(" \n "));
        QVERIFY(blank.isReady());
        QVERIFY(f->messages().isEmpty() && !f->store->isReplying());

        // The question is trimmed before it is sent and shown; the request carries the fixture
        // account's IMEI.
        auto task = ask(QStringLiteral("  What is calm?  "));
        QCOMPARE(f->chat->requests.size(), 1);
        QCOMPARE(f->chat->requests[0].text, QStringLiteral("What is calm?"));
        QCOMPARE(f->chat->requests[0].deviceIMEI, QStringLiteral("imei-1"));
        QCOMPARE(f->messages().size(), 2);
        QCOMPARE(f->messages()[0].text, QStringLiteral("What is calm?"));
        // Two rows appear right away: the question and an empty reply row that is streaming.
        QVERIFY(f->last().isStreaming && f->last().text.isEmpty());
        // Awaiting stays set until the first event arrives, and the composer is locked meanwhile.
        QVERIFY(f->store->isAwaitingResponse() && f->store->isInteractionLocked());
        QVERIFY(ConversationActivityState::shared().isUsingWebSocket());
        // The pet and the reminder fetcher hear each real change once, not every streamed event.
        QSignalSpy replyingChanges(&ConversationActivityState::shared(), &ConversationActivityState::isReplyingChanged);
        // Both spies start after the send, so each count below is the single change that happens
        // after this point.
        QSignalSpy socketChanges(&ConversationActivityState::shared(),
                                 &ConversationActivityState::isUsingWebSocketChanged);

        // A question while one is in flight is dropped.
        auto second = ask(QStringLiteral("another"));
        // A second question while one is in flight completes at once, sends nothing and adds no
        // row.
        QVERIFY(second.isReady());
        QCOMPARE(f->messages().size(), 2);

        // The chat item id gives the reply its serverItemID; the two sentences join into "Calm is
        // a lake." because the first already ends in a space.
        f->chat->deliver({Event::chatItem(QStringLiteral("item-7")), Event::started(),
                          Event::sentence(QStringLiteral("Calm is ")), Event::sentence(QStringLiteral("a lake."))});
        QVERIFY(!f->store->isAwaitingResponse());
        QCOMPARE(f->last().text, QStringLiteral("Calm is a lake."));
        QCOMPARE(f->last().serverItemID, std::optional<QString>(QStringLiteral("item-7")));

        // Events after finished are ignored, and the replying, request and lock flags all clear.
        f->chat->deliver({Event::finished(), Event::sentence(QStringLiteral(" Ignored."))});
        QVERIFY(!f->store->isReplying() && !f->store->hasActiveRequest() && !f->store->isInteractionLocked());
        QVERIFY(!ConversationActivityState::shared().isReplying());
        QVERIFY(!f->last().isStreaming);
        QCOMPARE(f->last().text, QStringLiteral("Calm is a lake."));
        // The send task is still running after finished; only the drain ends it.
        QVERIFY(!task.isReady());
        f->chat->drain();
        QVERIFY(task.isReady());
        QCOMPARE(f->messages().size(), 2);
        // One change each, however many events streamed.
        QCOMPARE(replyingChanges.count(), 1);
        QCOMPARE(socketChanges.count(), 1);
    }

    // Missing identity shows the character-unavailable text and a timeout shows its own message;
    // every other error shows the connection error.
    void failures_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("key");
        QTest::newRow("missing identity") << int(TextChatSocketError::missingDeviceIMEI)
                                          << int(L10nKey::chatCharacterUnavailable);
        QTest::newRow("connection") << int(TextChatSocketError::connectionFailed) << int(L10nKey::chatConnectionError);
        QTest::newRow("timeout") << int(TextChatSocketError::responseTimedOut) << int(L10nKey::chatResponseTimeout);
        QTest::newRow("invalid") << int(TextChatSocketError::invalidResponse) << int(L10nKey::chatConnectionError);
        QTest::newRow("rejected") << int(TextChatSocketError::serverRejected) << int(L10nKey::chatConnectionError);
        QTest::newRow("interrupted") << int(TextChatSocketError::responseInterrupted)
                                     << int(L10nKey::chatConnectionError);
    }
    // The failure completes the task. The empty reply row is replaced by one message in the
    // reply's role, so the question plus the message make two rows.
    void failures()
    {
        QFETCH(int, error);
        QFETCH(int, key);
        auto task = ask(QStringLiteral("question"));
        f->chat->fail(TextChatSocketError(error));
        QVERIFY(task.isReady());
        QCOMPARE(f->messages().size(), 2); // the empty reply row is gone
        QCOMPARE(f->last().text, english(L10nKey(key)));
        QCOMPARE(f->last().role, ConversationMessage::Role::zenMaster);
        QVERIFY(!f->store->isReplying() && !f->store->isAwaitingResponse());
    }

    // Text that had arrived stays in a row that is no longer streaming, its speech is marked
    // failed, and the error message is added after it.
    void failureKeepsArrivedTextAndMarksSpeechFailed()
    {
        auto task = ask(QStringLiteral("question"));
        f->chat->deliver({Event::started(), Event::sentence(QStringLiteral("Half")), Event::pcm(speech(1))});
        f->chat->fail(TextChatSocketError::responseInterrupted);
        // Question, partial reply and error message make three rows.
        QCOMPARE(f->messages().size(), 3);
        QCOMPARE(f->messages()[1].text, QStringLiteral("Half"));
        QCOMPARE(f->messages()[1].audio->state, ConversationAudioState::failed);
        QVERIFY(!f->messages()[1].isStreaming);

        // A cancellation adds no message.
        auto cancelled = ask(QStringLiteral("again"));
        // Cancelling removes the empty reply row without adding a message, so only the new
        // question is added.
        f->chat->cancel();
        QCOMPARE(f->messages().size(), 4);
        QCOMPARE(f->last().text, QStringLiteral("again"));
    }

    void noCharacterInstance()
    {
        // Without an IMEI there is no character instance to ask.
        f->account.deviceIMEI.reset();
        auto task = ask(QStringLiteral("hello"));
        QVERIFY(task.isReady());
        QVERIFY(f->chat->requests.isEmpty());
        QCOMPARE(f->messages().size(), 2);
        QCOMPARE(f->messages()[0].text, QStringLiteral("hello"));
        QCOMPARE(f->last().text, english(L10nKey::chatCharacterUnavailable));

        // A voice question without an IMEI fills its placeholder with the recognition-failed text,
        // then adds the unavailable message.
        auto voice = f->store->sendVoice(QByteArray("mp3"));
        // Rows 0 and 1 belong to the text question, so row 2 is the voice question's placeholder.
        QCOMPARE(f->messages()[2].text, english(L10nKey::voiceRecognitionFailed));
        QCOMPARE(f->last().text, english(L10nKey::chatCharacterUnavailable));
    }

    void voiceQuestion()
    {
        // An empty recording completes at once and adds nothing.
        QVERIFY(f->store->sendVoice({}).isReady());
        QVERIFY(f->messages().isEmpty());

        // The recording bytes are sent unchanged, and the question row first shows the recognizing
        // text.
        auto heard = f->store->sendVoice(QByteArray("mp3-bytes"));
        QCOMPARE(f->chat->requests[0].recording, QByteArray("mp3-bytes"));
        QCOMPARE(f->messages()[0].text, english(L10nKey::voiceRecognizing));
        // The empty transcription is skipped and the next one replaces the placeholder text.
        f->chat->deliver({Event::transcription(QString()), Event::transcription(QStringLiteral("Is it raining?")),
                          Event::started(), Event::sentence(QStringLiteral("No.")), Event::finished()});
        QCOMPARE(f->messages()[0].text, QStringLiteral("Is it raining?"));
        f->chat->drain();

        auto unheard = f->store->sendVoice(QByteArray("mp3"));
        f->chat->deliver({Event::started(), Event::sentence(QStringLiteral("Hm.")), Event::finished()});
        // A reply with no transcription leaves its question row at the recognition-failed text.
        QCOMPARE(f->messages()[2].text, english(L10nKey::voiceRecognitionFailed));
        f->chat->drain();

        auto failed = f->store->sendVoice(QByteArray("mp3"));
        f->chat->fail(TextChatSocketError::connectionFailed);
        // A failure does the same to the question row, followed by the error message.
        QCOMPARE(f->messages()[4].text, english(L10nKey::voiceRecognitionFailed));
        QCOMPARE(f->last().text, english(L10nKey::chatConnectionError));
    }

    // Three exchanges at 10:00, 10:10 and 10:25:01. The rows expect a timestamp only on the first
    // and third questions and never on a reply; the third comes 1501 seconds after the first and
    // 901 seconds after the second.
    void timestamps()
    {
        const QDateTime ten = QDateTime(QDate(2027, 3, 1), QTime(10, 0), Qt::UTC);
        // Each exchange runs to drain before the clock moves, so no reply is still open when the
        // next question starts.
        for (const QDateTime &at : {ten, ten.addSecs(600), ten.addSecs(25 * 60 + 1)}) {
            f->clock.setNow(at);
            auto task = ask(QStringLiteral("q"));
            f->chat->deliver({Event::sentence(QStringLiteral("a")), Event::finished()});
            f->chat->drain();
        }
        QList<bool> shown;
        for (const ConversationMessage &m : f->messages())
            shown.append(m.showsTimestamp);
        QCOMPARE(shown, (QList<bool>{true, false, false, false, true, false}));
    }

    void speechBufferingAndSaves()
    {
        auto task = ask(QStringLiteral("speak"));
        // 29 seconds of speech: still receiving and not playable.
        f->chat->deliver({Event::started(), Event::sentence(QStringLiteral("Breathe in.")), Event::pcm(speech(29))});
        QCOMPARE(f->last().audio->state, ConversationAudioState::receiving);
        QVERIFY(!f->last().audio->isPlayable());
        // One more second makes 30 and the attachment turns ready; the empty packet adds no
        // length.
        f->chat->deliver({Event::pcm(speech(1)), Event::pcm({})});
        QCOMPARE(f->last().audio->state, ConversationAudioState::ready);
        QCOMPARE(f->last().audio->duration, 30.0);
        // The player has had two appends so far, and neither is marked final.
        QCOMPARE(f->player->appends.size(), 2);
        QVERIFY(!f->player->appends.last().isFinal);

        // Finishing marks the speech complete and the last append final.
        f->chat->deliver({Event::finished()});
        QCOMPARE(f->last().audio->state, ConversationAudioState::complete);
        QVERIFY(f->player->appends.last().isFinal);
        // The first save happens when the reply finishes, pending under the reply id.
        QTRY_VERIFY(f->last().audio->fileURL.has_value());
        // The first save is written when the reply finishes, before any chat item id is known.
        const QString firstFile = f->last().audio->fileURL->toLocalFile();
        // A 44-byte WAV header plus 30 seconds of PCM, 1,440,000 bytes.
        QCOMPARE(QFileInfo(firstFile).size(), 44 + qint64(speech(30).size()));

        // Speech while draining stays complete and reaches the player as final.
        f->chat->deliver({Event::pcm(speech(2)), Event::chatItem(QStringLiteral("item-9"))});
        // Speech that arrives while draining keeps the attachment complete and raises the duration
        // to 32.
        QCOMPARE(f->last().audio->state, ConversationAudioState::complete);
        QCOMPARE(f->last().audio->duration, 32.0);
        QVERIFY(f->player->appends.last().isFinal);
        f->chat->drain();
        // The second save carries everything, filed under the chat item.
        QTRY_COMPARE(f->last().audio->fileURL->fileName(), QStringLiteral("item-9.wav"));
        // The second save holds all 32 seconds under item-9.wav.
        QCOMPARE(QFileInfo(f->last().audio->fileURL->toLocalFile()).size(), 44 + qint64(speech(32).size()));
        // The save filed under the item replaces the first file, which is deleted.
        QVERIFY(!QFileInfo::exists(firstFile));

        // A reply without speech saves nothing at drain.
        auto quiet = ask(QStringLiteral("quiet"));
        // A reply with no speech has no audio attachment, so nothing is saved at drain.
        f->chat->deliver({Event::started(), Event::sentence(QStringLiteral("...")), Event::finished()});
        f->chat->drain();
        QVERIFY(!f->last().audio);
    }

    void drainWithNothingNewSavesTheSpeechOnce()
    {
        auto task = ask(QStringLiteral("speak"));
        f->chat->deliver({Event::started(), Event::chatItem(QStringLiteral("item-3")),
                          Event::sentence(QStringLiteral("Rest.")), Event::pcm(speech(2)), Event::finished()});
        // The save made when the reply finished.
        QTRY_VERIFY(f->last().audio->fileURL.has_value());
        const QString file = f->last().audio->fileURL->toLocalFile();
        // The file is removed by hand; a second save at drain would bring it back.
        QVERIFY(QFile::remove(file));
        f->chat->drain();
        // The voice store works in order: once a later job is done, a save
        // asked for at drain would be too.
        auto later = f->voiceStore.records({}, QStringLiteral("imei-1"));
        // Waiting for a later job on the voice store proves any save queued at drain has already
        // run.
        QCoro::waitFor(later);
        // The file stays gone, so the drain did not save again.
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(f->last().audio->state, ConversationAudioState::complete);
    }

    void earlierReplyNeverClaimsTheNewSpeechBuffer()
    {
        auto first = ask(QStringLiteral("first"));
        // The trailing index picks the scripted stream: 0 is the first request, 1 the second.
        f->chat->deliver({Event::started(), Event::sentence(QStringLiteral("One.")), Event::finished()}, 0);
        const QUuid firstReply = f->last().id;
        auto second = ask(QStringLiteral("second"));
        const QUuid secondReply = f->last().id;
        // The first reply drains late speech and its id after the second was sent.
        f->chat->deliver({Event::pcm(speech(5)), Event::chatItem(QStringLiteral("old-item"))}, 0);
        // The second reply's own events: one second of speech and its item id.
        f->chat->deliver({Event::started(), Event::pcm(speech(1)), Event::chatItem(QStringLiteral("new-item"))}, 1);
        const auto &rows = f->messages();
        const auto secondRow = std::find_if(rows.begin(), rows.end(), [&](auto &m) { return m.id == secondReply; });
        // The second row has only its own second of speech; the five seconds the first reply
        // drained late did not land on it.
        QCOMPARE(secondRow->audio->duration, 1.0);
        QCOMPARE(secondRow->audio->state, ConversationAudioState::receiving);
        // Every packet handed to the player belongs to the second reply.
        for (const auto &append : f->player->appends)
            QCOMPARE(append.messageID, secondReply);
        const auto firstRow = std::find_if(rows.begin(), rows.end(), [&](auto &m) { return m.id == firstReply; });
        // The first reply finished without speech and got none from its late packets either.
        QVERIFY(!firstRow->audio);

        f->chat->deliver({Event::finished()}, 1);
        f->chat->drain(1);
        // The voice store saves on its worker: the file name appears a moment later.
        const auto savedName = [&] {
            // Looks the row up afresh on every poll, since rows are replaced as they update.
            const auto &current = f->messages();
            const auto row = std::find_if(current.begin(), current.end(), [&](auto &m) { return m.id == secondReply; });
            return row != current.end() && row->audio && row->audio->fileURL ? row->audio->fileURL->fileName()
                                                                               : QString();
        };
        // The second reply's speech is saved under its own item id, not the first reply's.
        QTRY_COMPARE(savedName(), QStringLiteral("new-item.wav"));
        // Drains the first stream too, so no task is left running.
        f->chat->drain(0);
    }

    void speechReachesThePlayerSharedAndGrowsWithoutCopies()
    {
        auto task = ask(QStringLiteral("speak"));
        f->chat->deliver({Event::started(), Event::pcm(speech(31))});
        const QUuid id = f->last().id;
        f->store->toggleAudioPlayback(id);
        // Tracks every byte sent so the last append can be compared against all of them.
        QByteArray sent = speech(31);
        for (int i = 0; i < 3; ++i) {
            // Each chunk is 24,001 bytes with a distinct last byte, so chunks in the wrong order
            // would fail the comparison.
            const QByteArray chunk = speech(0.5) + QByteArray(1, char(i));
            sent += chunk;
            f->chat->deliver({Event::pcm(chunk)});
        }
        f->chat->deliver({Event::finished()});
        // Every copy handed over shares one set of bytes with the store's,
        // so that a later packet never copies what came before it.
        const quorril::GrowingPcm &first = f->player->toggles[0].pcm;
        // Every append, like the buffer handed over by the toggle, refers to the same stored
        // bytes.
        for (const auto &append : f->player->appends)
            QVERIFY(append.pcm.sharesBytesWith(first));
        // The last append holds all 31 seconds plus the three chunks.
        QCOMPARE(f->player->appends.last().pcm.toByteArray(), sent);
        // The buffer handed over earlier still reads as 31 seconds, so growth after the hand-over
        // is not seen through it.
        QCOMPARE(first.toByteArray(), speech(31));
        f->chat->drain();
    }

    void speechControls()
    {
        auto task = ask(QStringLiteral("speak"));
        f->chat->deliver({Event::started(), Event::pcm(speech(31))});
        const QUuid id = f->last().id;
        // Toggling a receiving reply hands the player its speech so far, 1,488,000 bytes (31
        // seconds).
        f->store->toggleAudioPlayback(id);
        QCOMPARE(f->player->toggles.size(), 1);
        QCOMPARE(f->player->toggles[0].bytes, speech(31).size());
        f->store->toggleMessageText(id);
        QVERIFY(f->last().audio->isTextExpanded);
        // The expanded-text flag survives the row being rebuilt for new speech.
        f->chat->deliver({Event::pcm(speech(1))});
        QVERIFY(f->last().audio->isTextExpanded); // carried across updates
        // The store reads play state and position from the fake player.
        f->player->playingID = id;
        f->player->playing = true;
        f->player->position = 4.5;
        QVERIFY(f->store->isAudioPlaying(id) && !f->store->isAudioPaused(id));
        QCOMPARE(f->store->audioProgress(id), 4.5);
        // Any message other than the playing one has progress 0.
        QCOMPARE(f->store->audioProgress(QUuid::createUuid()), 0.0);
        QSignalSpy changes(f->store.get(), &ConversationStore::audioPlaybackChanged);
        // The first announced change differs from the store's last view, so it signals once.
        f->player->changed();
        QCOMPARE(changes.size(), 1);
        // Each packet of speech the player is given announces a change that
        // no row shows; a moving position concerns only the playing row.
        QSignalSpy moves(f->store.get(), &ConversationStore::speechProgressChanged);
        // A change with nothing new signals neither way.
        f->player->changed();
        f->player->position = 4.6;
        f->player->changed();
        // Only the position moved, so audioPlaybackChanged stays at one and only the progress
        // signal fires.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(moves.size(), 1);
        f->chat->deliver({Event::finished()});
        f->chat->drain();
    }

    void abortHoldsTheLockUntilTheShutdownEnds()
    {
        // With nothing in flight an abort does nothing.
        f->store->abortInFlightReply();
        QVERIFY(!f->store->isAbortingReply());

        auto aborted = ask(QStringLiteral("long question"));
        f->chat->deliver({Event::started()});
        // Aborting right after the start removes the empty reply row, so only the question is
        // left.
        f->store->abortInFlightReply();
        QCOMPARE(f->messages().size(), 1); // the empty reply row is gone, no message added
        QVERIFY(f->store->isAbortingReply() && !f->store->isReplying());
        QVERIFY(f->store->isInteractionLocked());
        QVERIFY(ConversationActivityState::shared().isUsingWebSocket());
        // The socket gets one abort.
        QCOMPARE(f->chat->abortCount, 1);
        // Repeating the abort during the shutdown sends no second one.
        f->store->abortInFlightReply();
        QCOMPARE(f->chat->abortCount, 1);

        // A question sent meanwhile waits for the shutdown.
        auto next = ask(QStringLiteral("next"));
        // The question asked during the shutdown is not sent yet.
        QCOMPARE(f->chat->requests.size(), 1);
        // 999 milliseconds is not enough; the extra millisecond shows the shutdown lasts exactly
        // 1000 milliseconds of fixture time.
        f->clock.advance(std::chrono::milliseconds(999));
        QVERIFY(f->store->isAbortingReply());
        QCOMPARE(f->chat->cancelActiveCount, 0);
        // At 1000 milliseconds the active request is cancelled, the abort ends, and the waiting
        // question goes out as request 2.
        f->clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(f->chat->cancelActiveCount, 1);
        QVERIFY(!f->store->isAbortingReply());
        QCOMPARE(f->chat->requests.size(), 2);
        QCOMPARE(f->chat->requests[1].text, QStringLiteral("next"));
        // Ends both scripted streams so no task is left running.
        f->chat->cancel(0);
        f->chat->drain(1);
    }

    void abortAfterTextKeepsIt()
    {
        // An abort after text has arrived keeps that text, marks the speech failed and stops
        // streaming.
        auto aborted = ask(QStringLiteral("q"));
        f->chat->deliver({Event::started(), Event::sentence(QStringLiteral("Some")), Event::pcm(speech(1))});
        f->store->abortInFlightReply();
        QCOMPARE(f->last().text, QStringLiteral("Some"));
        QCOMPARE(f->last().audio->state, ConversationAudioState::failed);
        QVERIFY(!f->last().isStreaming);
        // Lets the 1000-millisecond shutdown run out before the stream is cancelled.
        f->clock.advance(std::chrono::milliseconds(1000));
        f->chat->cancel();
    }

    void lateEventsOfAClearedReplyAreDropped_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::newRow("aborted") << true;
        QTest::newRow("cleared locally") << false;
    }

    // Both an abort and a local clear freeze the rows; nothing the socket delivers afterwards,
    // including 31 seconds of speech, a finished event and the drain, changes them.
    void lateEventsOfAClearedReplyAreDropped()
    {
        QFETCH(bool, abort);
        auto task = ask(QStringLiteral("q"));
        f->chat->deliver({Event::started(), Event::sentence(QStringLiteral("Some")), Event::pcm(speech(1))});
        if (abort)
            f->store->abortInFlightReply();
        else
            f->store->clearInFlightReplyLocally(false, false);
        // A snapshot of every row, compared whole below.
        const QList<ConversationMessage> before = f->messages();
        QCOMPARE(before.last().audio->state, ConversationAudioState::failed);
        // The socket still delivers what was on the wire.
        f->chat->deliver({Event::sentence(QStringLiteral(" late")), Event::pcm(speech(31)), Event::finished()});
        QCOMPARE(f->messages(), before);
        f->clock.advance(std::chrono::milliseconds(1000));
        f->chat->drain();
        QCOMPARE(f->messages(), before);
    }

    void publishedValuesSignalOnlyOnChange()
    {
        ConversationStore *store = f->store.get();
        QSignalSpy presentation(store, &ConversationStore::presentationIDChanged);
        QSignalSpy anchor(store, &ConversationStore::historyPrependAnchorIDChanged);
        QSignalSpy draft(store, &ConversationStore::draftChanged);
        QSignalSpy replying(store, &ConversationStore::isReplyingChanged);
        QSignalSpy locked(store, &ConversationStore::isInteractionLockedChanged);
        QSignalSpy starters(store, &ConversationStore::showsConversationStartersChanged);
        QSignalSpy finished(store, &ConversationStore::sendFinished);
        // The repeated "Hi" does not signal, so three edits give two draft changes.
        for (const QString &typed : {QStringLiteral("H"), QStringLiteral("Hi"), QStringLiteral("Hi")})
            store->setDraft(typed);
        QCOMPARE(draft.size(), 2);
        // Runs the send by hand through beginReplying and startSending, so the spies see each
        // step.
        store->beginReplying();
        store->setDraft(QString());
        store->startSending(QStringLiteral("Hi"));
        f->chat->deliver({Event::started(), Event::sentence(QStringLiteral("One. ")),
                          Event::sentence(QStringLiteral("Two."))});
        // Streaming two sentences changes replying and lock once each, at the start.
        QCOMPARE(replying.size(), 1);
        QCOMPARE(locked.size(), 1);
        f->chat->deliver({Event::finished()});
        f->chat->drain();
        QCOMPARE(finished.size(), 1);
        // One sendFinished, with false as its argument.
        QCOMPARE(finished[0][0].toBool(), false);
        QCOMPARE(replying.size(), 2);
        QCOMPARE(locked.size(), 2);
        // Presentation id, history anchor and starters never change during a plain exchange.
        QCOMPARE(presentation.size(), 0);
        QCOMPARE(anchor.size(), 0);
        QCOMPARE(starters.size(), 0);
        // Renewing the presentation id is what signals it.
        store->renewPresentationID();
        QCOMPARE(presentation.size(), 1);
    }

    void speechControlsForViews()
    {
        auto task = ask(QStringLiteral("q"));
        f->chat->deliver({Event::sentence(QStringLiteral("Hello")), Event::pcm(speech(2)), Event::finished()});
        f->chat->drain();
        const QUuid reply = f->last().id;
        // Views address rows by the braceless id text.
        const QString id = reply.toString(QUuid::WithoutBraces);
        // The reply is row 1, after the question; text that is no id gives -1.
        QCOMPARE(f->store->messageList()->rowOf(id), 1);
        QCOMPARE(f->store->messageList()->rowOf(QStringLiteral("nonsense")), -1);
        // The string-id toggle reaches the player with the reply's id.
        f->store->toggleAudio(id);
        QCOMPARE(f->player->toggles.size(), 1);
        QCOMPARE(f->player->toggles[0].messageID, reply);

        // Rows re-read the player's state when it announces a change.
        QSignalSpy playback(f->store.get(), &ConversationStore::audioPlaybackChanged);
        // Once the player announces a change, the store's speech properties reflect its state.
        f->player->playingID = reply;
        f->player->playing = true;
        f->player->position = 1.5;
        f->player->changed();
        QCOMPARE(playback.size(), 1);
        QCOMPARE(f->store->property("speechMessageID").toString(), id);
        QVERIFY(f->store->property("isSpeechPlaying").toBool());
        QCOMPARE(f->store->property("speechProgress").toDouble(), 1.5);
        // pauseSpeech reaches the player once.
        f->store->pauseSpeech();
        QCOMPARE(f->player->pauses, 1);
        f->store->toggleText(id);
        QVERIFY(f->last().audio->isTextExpanded);
    }

    void sendWhenAvailableWaitsForTheReply()
    {
        auto running = ask(QStringLiteral("first"));
        f->chat->deliver({Event::started()});
        // Cancelling this token later drops its prompt before it is sent.
        CancellationToken cancelled;
        auto dropped = f->store->sendWhenAvailable(QStringLiteral("never"), cancelled);
        auto queued = f->store->sendWhenAvailable(QStringLiteral("fortune prompt"));
        auto second = f->store->sendWhenAvailable(QStringLiteral("second prompt"));
        // The cancelled prompt completes without a request.
        cancelled.cancel();
        QTRY_VERIFY(dropped.isReady());
        QCOMPARE(f->chat->requests.size(), 1);
        // The reply's end frees the store: one waiting prompt goes at once, the
        // other waits for the next reply.
        f->chat->deliver({Event::sentence(QStringLiteral("Done.")), Event::finished()});
        // When the first reply ends, the first waiting prompt goes out.
        QTRY_COMPARE(f->chat->requests.size(), 2);
        QCOMPARE(f->chat->requests[1].text, QStringLiteral("fortune prompt"));
        // One more pass of the event loop sends nothing, so the second prompt is still waiting for
        // a reply to end.
        QCoreApplication::processEvents();
        QCOMPARE(f->chat->requests.size(), 2);
        QVERIFY(!second.isReady());
        // Finishes request 1, which frees the store for the last prompt.
        f->chat->deliver({Event::started(), Event::finished()}, 1);
        QTRY_COMPARE(f->chat->requests.size(), 3);
        QCOMPARE(f->chat->requests[2].text, QStringLiteral("second prompt"));
        // Drains all three streams so no task is left running.
        f->chat->drain(0);
        f->chat->drain(1);
        f->chat->drain(2);
    }

    void sendWhenAvailableEndsWithTheStore()
    {
        auto running = ask(QStringLiteral("first"));
        auto waiting = f->store->sendWhenAvailable(QStringLiteral("never"));
        // Destroying the store completes the waiting prompt's task.
        f->store.reset();
        QVERIFY(waiting.isReady());
    }

    void imagePollingAfterStopAndSuccess()
    {
        int fetched = 0;
        // Counts every poll and always answers with the default image.
        f->account.imageAnswer = [&]() -> std::optional<ZavuriConversationImageInfo> {
            ++fetched;
            return imageInfo();
        };
        auto task = ask(QStringLiteral("my fortune"));
        f->chat->deliver({Event::started(), Event::sentence(QStringLiteral("Your fortune is being drawn.")),
                          Event::imageGeneration(ZavuriConversationImageKind::dailyPersonalFortune,
                                                 ZavuriImageGenerationMethod::started)});
        // A started event marks the reply as generating an image.
        QVERIFY(f->store->isGeneratingImage());
        QCOMPARE(f->last().image->state, ConversationImageState::generating);
        f->clock.advance(std::chrono::seconds(5));
        QCOMPARE(fetched, 0); // no polling while the reply streams

        // Finishing the reply keeps the composer locked while the image is still pending.
        f->chat->deliver({Event::finished()});
        QVERIFY(f->store->isInteractionLocked()); // the image keeps the composer locked
        // A poll runs 1000 milliseconds after finishing, and its answer is discarded because no
        // success event has arrived yet.
        f->clock.advance(std::chrono::milliseconds(1000));
        QCOMPARE(fetched, 1); // fetched, but success was not announced: discarded
        QCOMPARE(f->last().image->state, ConversationImageState::generating);

        // Success for another kind changes nothing.
        f->chat->deliver({Event::imageGeneration(ZavuriConversationImageKind::dailyAlmanac,
                                                 ZavuriImageGenerationMethod::succeeded)});
        // A success event for another kind leaves this image generating.
        f->clock.advance(std::chrono::seconds(2));
        QCOMPARE(f->last().image->state, ConversationImageState::generating);

        f->chat->deliver({Event::imageGeneration(ZavuriConversationImageKind::dailyPersonalFortune,
                                                 ZavuriImageGenerationMethod::succeeded)});
        // After the matching success, the next poll's answer makes the image ready.
        f->clock.advance(std::chrono::seconds(2));
        QTRY_COMPARE(f->last().image->state, ConversationImageState::ready);
        QCOMPARE(f->last().image->info, std::optional(imageInfo()));
        QVERIFY(!f->store->isGeneratingImage());

        // The chat item id arriving late files the record under it too.
        f->chat->deliver({Event::chatItem(QStringLiteral("fortune-item"))});
        // The chat item id arrives after the image is ready, and the record is filed under that id
        // as well.
        f->chat->drain();
        // A history row with only that id; the lookup below goes through the image store's
        // task-returning records.
        ChatHistoryItem item;
        item.id = QStringLiteral("fortune-item");
        // Through the store's worker, so the check never races the pending save.
        QTRY_COMPARE(await(f->imageStore.records({item}, QStringLiteral("imei-1"))).value(item.id).info, imageInfo());
    }

    void imageFailureAndDeadline()
    {
        // Every poll returns an ftp address, which is never accepted.
        f->account.imageAnswer = [] { return std::optional(imageInfo(QStringLiteral("ftp://nope"))); };
        auto task = ask(QStringLiteral("fortune"));
        f->chat->deliver({Event::started(), Event::sentence(QStringLiteral("Drawing.")), Event::finished(),
                          Event::imageGeneration(ZavuriConversationImageKind::dailyPersonalFortune,
                                                 ZavuriImageGenerationMethod::started),
                          Event::imageGeneration(ZavuriConversationImageKind::dailyPersonalFortune,
                                                 ZavuriImageGenerationMethod::succeeded)});
        // The stream has already finished and drained, so only polling and the deadline remain.
        f->chat->drain();
        // 1799 seconds after the success event the image is still generating.
        f->clock.advance(std::chrono::seconds(1799));
        QVERIFY(f->store->isGeneratingImage()); // an unusable address is never shown
        QCOMPARE(f->last().image->state, ConversationImageState::generating);
        // Two more seconds, 1801 in all, pass the deadline and the image fails.
        f->clock.advance(std::chrono::seconds(2));
        QCOMPARE(f->last().image->state, ConversationImageState::failed);
        QVERIFY(!f->store->isGeneratingImage());

        auto second = ask(QStringLiteral("almanac"));
        f->chat->deliver({Event::started(), Event::sentence(QStringLiteral("Drawing.")),
                          Event::imageGeneration(ZavuriConversationImageKind::dailyAlmanac,
                                                 ZavuriImageGenerationMethod::started),
                          Event::imageGeneration(ZavuriConversationImageKind::dailyAlmanac,
                                                 ZavuriImageGenerationMethod::failed)});
        // A failed event ends generation at once, with no deadline.
        QCOMPARE(f->last().image->state, ConversationImageState::failed);
        QVERIFY(!f->store->isGeneratingImage());
        f->chat->deliver({Event::finished()});
        f->chat->drain();
    }

    void listModelChangesRowByRow()
    {
        ConversationMessageList *list = f->store->messageList();
        QSignalSpy inserted(list, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(list, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(list, &QAbstractItemModel::modelReset);
        auto task = ask(QStringLiteral("q"));
        // A send inserts the question row and the reply row.
        QCOMPARE(inserted.size(), 2);
        // Cleared so only changes from the events below are counted.
        changed.clear();
        f->chat->deliver({Event::sentence(QStringLiteral("One. "))});
        QCOMPARE(changed.size(), 1);
        // A sentence changes only the reply row.
        QCOMPARE(changed[0][0].value<QModelIndex>().row(), 1);
        const QModelIndex row = list->index(1);
        QCOMPARE(row.data(ConversationMessageList::TextRole).toString(), QStringLiteral("One. "));
        QCOMPARE(row.data(ConversationMessageList::RoleRole).toString(), QStringLiteral("zenMaster"));
        QVERIFY(row.data(ConversationMessageList::IsStreamingRole).toBool());
        // Each change names the roles it changed, so a view re-reads only those.
        const auto roles = [&] { return changed.takeFirst().at(2).value<QList<int>>(); };
        // A sentence changes the text and display roles, nothing more.
        QCOMPARE(roles(), (QList<int>{ConversationMessageList::TextRole, Qt::DisplayRole}));
        // The first speech changes the three audio roles together.
        f->chat->deliver({Event::pcm(speech(1))});
        QCOMPARE(roles(), (QList<int>{ConversationMessageList::HasAudioRole, ConversationMessageList::AudioStateRole,
                                      ConversationMessageList::AudioDurationRole}));
        // Speech that only grows shows its length with the next sentence, in
        // the sentence's change of the row, or after a second without one.
        f->chat->deliver({Event::pcm(speech(1)), Event::pcm(speech(1)), Event::pcm({})});
        // Speech that only grows sends no change of its own.
        QCOMPARE(changed.size(), 0);
        // The next sentence carries the held length: the reply row now reads 3.0 seconds.
        f->chat->deliver({Event::sentence(QStringLiteral("Two."))});
        QCOMPARE(roles(), (QList<int>{ConversationMessageList::TextRole, Qt::DisplayRole,
                                      ConversationMessageList::AudioDurationRole}));
        QCOMPARE(row.data(ConversationMessageList::AudioDurationRole).toDouble(), 3.0);
        f->chat->deliver({Event::pcm(speech(1))});
        // One more second of speech with no sentence after it: nothing at 999 milliseconds.
        f->clock.advance(std::chrono::milliseconds(999));
        QCOMPARE(changed.size(), 0);
        f->clock.advance(std::chrono::milliseconds(1));
        // At 1000 milliseconds only the duration role changes, now 4.0 seconds.
        QCOMPARE(roles(), QList<int>{ConversationMessageList::AudioDurationRole});
        QCOMPARE(row.data(ConversationMessageList::AudioDurationRole).toDouble(), 4.0);
        // With no further growth, another second brings no change.
        f->clock.advance(std::chrono::milliseconds(1000));
        QCOMPARE(changed.size(), 0);
        f->chat->deliver({Event::finished()});
        f->chat->drain();
        // The model is never reset; every change goes row by row.
        QCOMPARE(reset.size(), 0);
    }

    void eventForRemovedActiveReplyRecreatesRow()
    {
        auto task = ask(QStringLiteral("q"));
        const QUuid reply = f->last().id;
        // Removes the active reply's row from the list directly.
        f->store->messageList()->removeAt(1);
        f->chat->deliver({Event::sentence(QStringLiteral("back"))});
        // The next event brings the row back with the reply's id and the new text.
        QCOMPARE(f->last().id, reply);
        QCOMPARE(f->last().text, QStringLiteral("back"));
        f->chat->deliver({Event::finished()});
        f->chat->drain();
    }
};

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(TestConversationStore)
#include "tst_conversation_store.moc"
