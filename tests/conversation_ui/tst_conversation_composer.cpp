/*
 * Drives FullConversationViewModel over the window fixture's store, fake chat, account gate,
 * feature activity and a recorder fed by FakePcmInput, with the fixture's clock standing in for
 * time. Tests act through the view model and check what reaches f->chat->requests, the draft, the
 * gate's sign-in count and the focus request counter. A test that starts a reply ends it with
 * finishReply, so the next send is not refused as a running reply. Preferences are the shared
 * standard store, so init sets the language and clears the selected character before each test.
 */
#include "ConversationWindowFixture.h"
#include "common/NotificationNames.h"
#include "l10n/L10n.h"
#include "characters/PetCharacterPlugin.h"
#include "conversation_ui/FullConversationViewModel.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;
using Event = TextChatSocketEvent;

class TestConversationComposer : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // vm keeps references into f and m_recorder, so cleanup resets vm first, then the recorder,
    // then the fixture.
    std::unique_ptr<ConversationWindowFixture> f;
    std::unique_ptr<VoiceInputRecorder> m_recorder;
    std::unique_ptr<FullConversationViewModel> vm;

    // Delivers finished and drains; afterwards the store is no longer interaction-locked, as
    // focusReturnsWhenTheLockReleases checks.
    void finishReply(int request = -1)
    {
        f->chat->deliver({Event::finished()}, request);
        f->chat->drain(request);
    }

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserFolders(m_home);
        // Keeps anything placed under the runtime folder inside the temporary home.
        qputenv("XDG_RUNTIME_DIR", m_home.path().toUtf8());
    }
    void init()
    {
        // English makes the compared texts, such as "Listening…", fixed.
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
        // recordingCancelled selects aldricVenn, so each test clears the selection to start from
        // the default character.
        Preferences::standard().remove(QStringLiteral("quorril.selectedCharacter"));
        f = std::make_unique<ConversationWindowFixture>();
        // makeRecorder also sets f->input, which speak feeds.
        m_recorder = f->makeRecorder();
        vm = std::make_unique<FullConversationViewModel>(*f->store, f->gate, *m_recorder, Preferences::standard(),
                                                         f->activity, f->center, f->clock);
    }
    void cleanup()
    {
        vm.reset();
        m_recorder.reset();
        f.reset();
    }

    // Something to send, no request, no meditation, then sign-in: a refused
    // send changes nothing.
    void textGates_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("replying");
        QTest::addColumn<bool>("meditation");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("signInRequests");
        // The draft is sent trimmed, " How to rest? \n" becoming "How to rest?"; blank drafts
        // never reach the gate, so even signed out they ask for no sign-in.
        QTest::newRow("sent") << " How to rest? \n" << false << false << true << 1 << 0;
        QTest::newRow("blank") << " \n " << false << false << true << 0 << 0;
        QTest::newRow("reply running") << "q" << true << false << true << 0 << 0;
        QTest::newRow("meditation") << "q" << false << true << true << 0 << 0;
        QTest::newRow("blank and signed out") << " " << false << false << false << 0 << 0;
        QTest::newRow("signed out") << "q" << false << false << false << 0 << 1;
    }
    void textGates()
    {
        QFETCH(QString, draft);
        QFETCH(bool, replying);
        f->store->setDraft(draft);
        if (replying)
            f->store->beginReplying();
        QFETCH(bool, meditation);
        f->activity.setMeditationUsageLocked(meditation);
        QFETCH(bool, signedIn);
        f->gate.signedIn = signedIn;
        // Sign-in is not part of canSendText; a signed-out send passes this check and is parked by
        // the gate instead.
        QCOMPARE(vm->canSendText(), !draft.trimmed().isEmpty() && !replying && !f->activity.isMeditationUsageLocked());
        vm->send();
        QFETCH(int, requests);
        QCOMPARE(f->chat->requests.size(), requests);
        QFETCH(int, signInRequests);
        QCOMPARE(f->gate.signInRequests, signInRequests);
        if (requests) {
            QCOMPARE(f->chat->requests[0].text, QStringLiteral("How to rest?"));
            QCOMPARE(f->store->draft(), QString());
            finishReply();
        } else {
            // A refused or parked send leaves the draft as typed.
            QCOMPARE(f->store->draft(), draft);
        }
    }

    void signedOutSendWaitsForSignIn()
    {
        f->gate.signedIn = false;
        f->store->setDraft(QStringLiteral("first"));
        vm->send();
        f->store->setDraft(QStringLiteral("second"));
        // The gate keeps only the latest parked action, so the first send is dropped.
        vm->send();
        f->store->setDraft(QStringLiteral("edited later"));
        QCOMPARE(f->chat->requests.size(), 0);
        f->gate.signIn();
        QCOMPARE(f->chat->requests.size(), 1);
        // The parked send carries the draft from when it was made, not the later edit.
        QCOMPARE(f->chat->requests[0].text, QStringLiteral("second"));
        QCOMPARE(f->store->draft(), QString());
        finishReply();
    }

    void focusReturnsWhenTheSendEnds()
    {
        f->store->setDraft(QStringLiteral("q"));
        vm->send();
        // The focus ID is a counter that grows with each focus request.
        const int before = vm->inputFocusRequestID();
        finishReply();
        QVERIFY(vm->inputFocusRequestID() > before);
        QVERIFY(vm->wantsInputFocus());
    }

    // A spoken question's send asks for no focus: the editor gets it back
    // when the reply ends and the conversation unlocks, unless a meditation
    // holds the window by then.
    void focusReturnsWhenTheLockReleases_data()
    {
        QTest::addColumn<bool>("meditation");
        QTest::newRow("spoken question") << false;
        QTest::newRow("meditation began meanwhile") << true;
    }
    void focusReturnsWhenTheLockReleases()
    {
        QFETCH(bool, meditation);
        // One second of speech, above the half-second minimum, so the voice send goes out.
        vm->switchToVoiceInput();
        f->speak(1);
        vm->sendRecordedVoice();
        QVERIFY(!vm->isVoiceMode());
        QVERIFY(f->store->isInteractionLocked());
        f->chat->deliver({Event::started(), Event::sentence(QStringLiteral("Rest."))});
        if (meditation)
            f->activity.setMeditationUsageLocked(true);
        const int before = vm->inputFocusRequestID();
        finishReply();
        QVERIFY(!f->store->isInteractionLocked());
        QCOMPARE(vm->inputFocusRequestID() > before, !meditation);
        QCOMPARE(vm->wantsInputFocus(), !meditation);
    }

    void focusShortlyAfterShowing()
    {
        vm->viewShown();
        // The focus request comes exactly 500 ms after showing: none at 499, one at 500.
        f->clock.advance(std::chrono::milliseconds(499));
        QCOMPARE(vm->inputFocusRequestID(), 0);
        f->clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(vm->inputFocusRequestID(), 1);
        // Hidden within the half second: no request.
        vm->viewShown();
        vm->viewRemoved();
        f->clock.advance(std::chrono::milliseconds(600));
        QCOMPARE(vm->inputFocusRequestID(), 1);
    }

    void promptsAndQuickActions()
    {
        const PetConversationStarter starter = PetCharacter(PetCharacter::corwinThale).plugin().conversationStarters().first();
        f->store->setDraft(QStringLiteral("typed"));
        // sendPrompt takes the raw key and sends its English text, replacing the typed draft.
        vm->sendPrompt(rawValue(starter.promptKey));
        QCOMPARE(f->chat->requests.size(), 1);
        QCOMPARE(f->chat->requests[0].text, L10n::text(starter.promptKey, AppLanguage::english));
        QCOMPARE(f->store->draft(), QString());
        vm->sendPrompt(rawValue(starter.promptKey)); // a reply runs: nothing
        QCOMPARE(f->chat->requests.size(), 1);
        finishReply();

        QStringList posted;
        // The observers record names in posting order, which the comparison below relies on.
        for (const char *name : {NotificationNames::quorrilRequestDailyFortune, NotificationNames::quorrilRequestFortuneTelling})
            f->center.addObserver(QString::fromLatin1(name), this,
                                  [&posted, name](const Notification &) { posted.append(QString::fromLatin1(name)); });
        // The form chips only post; the first prompt chip sends, and the
        // later ones find the reply running.
        for (const PetConversationQuickAction &action :
             PetCharacter(PetCharacter::corwinThale).plugin().conversationQuickActions())
            vm->performQuickAction(action.id);
        QCOMPARE(posted, (QStringList{NotificationNames::quorrilRequestDailyFortune, NotificationNames::quorrilRequestFortuneTelling}));
        // The second request is the almanac prompt sent by the first prompt chip.
        QCOMPARE(f->chat->requests.size(), 2);
        QCOMPARE(f->chat->requests[1].text, L10n::text(L10nKey::dailyAlmanacPrompt, AppLanguage::english));
        finishReply();
    }

    void voiceRecordingAndSending()
    {
        vm->switchToVoiceInput();
        QVERIFY(vm->isVoiceMode());
        QVERIFY(vm->isRecording());
        QCOMPARE(vm->voiceRecorderStatusText(), QStringLiteral("Listening…"));
        // speak rounds seconds × 20 to whole 50 ms steps: 0.45 gives 9 steps (450 ms), short of
        // the half second, and the next 0.05 adds one step to reach 500 ms.
        f->speak(0.45);
        QVERIFY(!vm->canSendVoice());
        f->speak(0.05);
        QVERIFY(vm->canSendVoice());
        f->speak(1);
        // 1.5 s recorded in all shows as "0:01", whole seconds only.
        QCOMPARE(vm->voiceDurationText(), QStringLiteral("0:01"));
        vm->sendRecordedVoice();
        QVERIFY(!vm->isVoiceMode());
        QCOMPARE(f->chat->requests.size(), 1);
        QVERIFY(!f->chat->requests[0].recording.isEmpty());
        QCOMPARE(m_recorder->state(), VoiceInputRecorderState::idle);
        QVERIFY(f->store->isReplying());
        finishReply();
    }

    void tooShortRecordingIsNotSent()
    {
        vm->switchToVoiceInput();
        // 0.3 s is 6 steps, 300 ms, below the minimum, so stopping fails.
        f->speak(0.3);
        vm->stopVoiceRecording();
        QVERIFY(vm->voiceHasError());
        QCOMPARE(vm->voiceRecorderStatusText(), QStringLiteral("Keep speaking for at least half a second."));
        vm->sendRecordedVoice();
        QCOMPARE(f->chat->requests.size(), 0);
        // A refused voice send keeps the composer in voice mode.
        QVERIFY(vm->isVoiceMode());
    }

    void signedOutVoiceWaitsForSignIn()
    {
        f->gate.signedIn = false;
        vm->switchToVoiceInput();
        // Signed out, the switch is parked by the gate and the microphone stays closed until
        // signIn runs it.
        QVERIFY(!vm->isVoiceMode());
        QVERIFY(!vm->isRecording());
        f->gate.signIn();
        QVERIFY(vm->isVoiceMode());
        QVERIFY(vm->isRecording());
    }

    // Hiding the window, the meditation lock and a character switch each
    // close the microphone and delete the recording.
    void recordingCancelled_data()
    {
        QTest::addColumn<int>("cause");
        QTest::newRow("window hidden") << 0;
        QTest::newRow("meditation starts") << 1;
        QTest::newRow("character switched") << 2;
    }
    void recordingCancelled()
    {
        QFETCH(int, cause);
        f->store->setDraft(QStringLiteral("typed"));
        vm->viewShown();
        vm->switchToVoiceInput();
        f->speak(1);
        // The recording's file exists while recording, so its removal below can be checked.
        const QString file = m_recorder->recordingPath();
        QVERIFY(QFile::exists(file));
        const int focusBefore = vm->inputFocusRequestID();
        if (cause == 0) {
            vm->viewRemoved();
        } else if (cause == 1) {
            f->activity.setMeditationUsageLocked(true);
            // The lock withdraws the focus wish at once.
            QVERIFY(!vm->wantsInputFocus());
        } else {
            // The gate needs an IMEI for aldricVenn before the switch takes effect; the switch
            // also clears the typed draft.
            f->gate.imeis.insert(PetCharacter::aldricVenn, QStringLiteral("imei-aldric"));
            Preferences::standard().setString(QStringLiteral("quorril.selectedCharacter"), QStringLiteral("aldricVenn"));
            QCOMPARE(f->store->conversationCharacter(), PetCharacter::aldricVenn);
            QCOMPARE(f->store->draft(), QString());
        }
        QVERIFY(!f->input->isCapturing());
        QVERIFY(!QFile::exists(file));
        QCOMPARE(m_recorder->state(), VoiceInputRecorderState::idle);
        // Hiding leaves the composer as it was; the lock and a switch return it to text.
        QCOMPARE(vm->isVoiceMode(), cause == 0);
        if (cause == 1) {
            f->activity.setMeditationUsageLocked(false);
            // Releasing the lock asks for focus again.
            QVERIFY(vm->inputFocusRequestID() > focusBefore);
        }
    }

    void characterTexts()
    {
        QCOMPARE(vm->characterGlyph(), QStringLiteral("HU"));
        // English shows the glyph at 9 points; after the switch to Chinese it is 16.
        QCOMPARE(vm->headerGlyphFontSize(), 9.0);
        QSignalSpy changed(vm.get(), &FullConversationViewModel::characterOrLanguageChanged);
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("chinese"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(vm->headerGlyphFontSize(), 16.0);
        // An unknown character name falls back to corwinThale.
        Preferences::standard().setString(QStringLiteral("quorril.selectedCharacter"), QStringLiteral("nobody"));
        QCOMPARE(f->store->conversationCharacter(), PetCharacter::corwinThale);
        QVERIFY(!vm->guidance().isEmpty());
        QCOMPARE(vm->starters().size(), PetCharacter(PetCharacter::corwinThale).plugin().conversationStarters().size());
    }
};

QTEST_GUILESS_MAIN(TestConversationComposer)
#include "tst_conversation_composer.moc"
