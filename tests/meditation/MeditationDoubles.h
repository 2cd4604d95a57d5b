/*
 * Test doubles for the meditation code. FakeMeditationAudioPlayer keeps its playback state in
 * public fields that tests set and read. FakeMeditationAccount answers identity and theme requests
 * from its fields. The player emits aboutToChange at the start of toggleMemory, stop and complete,
 * and onMeditationStateChanges connects handlers to that signal.
 */
#pragma once

#include "audio/MeditationAudioPlaying.h"
#include "conversation/TextChatServing.h"
#include "service/MeditationGuidanceServing.h"

#include <QObject>

#include <optional>

namespace hushwend::test {

// A speech player that plays whatever it is given until the test says otherwise.
class FakeMeditationAudioPlayer : public QObject, public quorril::MeditationAudioPlaying {
    Q_OBJECT
public:
    bool isPlaying() const override { return playing; }
    bool isPaused() const override { return paused; }
    double progress() const override { return position; }
    double duration() const override { return length; }
    QMetaObject::Connection onMeditationStateChanges(QObject *context, std::function<void()> handler) override
    {
        // The returned connection lets the caller disconnect. The handler's connection ends with
        // `context`.
        return connect(this, &FakeMeditationAudioPlayer::aboutToChange, context, std::move(handler));
    }
    // For the loaded id, toggling pauses a playing track or resumes a paused one. Otherwise it
    // loads `pcm` from position 0. If failStart is set or pcm is empty, nothing is loaded and
    // nothing plays. Length is pcm.size() / 48000, so 96000 gives 2.0.
    void toggleMemory(const QUuid &id, const quorril::GrowingPcm &pcm, bool) override
    {
        Q_EMIT aboutToChange();
        // A loaded track that is neither playing nor paused, as after complete, falls to the last
        // branch and restarts.
        if (id == loaded && playing) {
            playing = false;
            paused = true;
        } else if (id == loaded && paused) {
            playing = true;
            paused = false;
        } else {
            loaded = failStart || pcm.isEmpty() ? QUuid() : id;
            playing = !loaded.isNull();
            paused = false;
            position = 0;
            length = playing ? pcm.size() / 48000.0 : 0;
        }
    }
    // Only the length grows; play state is untouched, and other ids are ignored.
    void appendMemory(const QUuid &id, const quorril::GrowingPcm &pcm, bool) override
    {
        if (id == loaded)
            length = pcm.size() / 48000.0;
    }
    void stop() override
    {
        Q_EMIT aboutToChange();
        loaded = {};
        playing = paused = false;
        position = length = 0;
    }
    // As the player does when the audio has played to its end.
    void complete()
    {
        Q_EMIT aboutToChange();
        playing = paused = false;
        position = length;
    }

    // Set to make the next load fail.
    bool failStart = false;
    QUuid loaded;
    bool playing = false;
    bool paused = false;
    double position = 0;
    double length = 0;

Q_SIGNALS:
    void aboutToChange();
};

// The account as the meditation store sees it: a device identity and a theme list.
class FakeMeditationAccount : public quorril::TextChatIdentityProviding, public quorril::MeditationGuidanceServing {
public:
    // Set deviceIMEI to nullopt for an account with no device identity.
    QCoro::Task<std::optional<QString>> currentDeviceIMEI() override { co_return std::optional<QString>(deviceIMEI); }
    bool isMeditationGuidanceAuthenticated() const override { return signedIn; }
    // The language is ignored; the same list is returned for both.
    QCoro::Task<QList<quorril::MeditationGuidance>> fetchMeditationGuidances(quorril::AppLanguage) override
    {
        co_return QList<quorril::MeditationGuidance>(guidances);
    }

    std::optional<QString> deviceIMEI = QStringLiteral("imei-1");
    bool signedIn = true;
    QList<quorril::MeditationGuidance> guidances;
};

} // namespace hushwend::test
