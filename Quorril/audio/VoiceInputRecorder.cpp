/*
 * Runs one voice recording as a small state machine: idle, then requestingPermission, then
 * recording, ending in ready or failed. start() records into a private temporary WAV through
 * WavFileRecorder. A 50 ms meter tick refreshes duration and level, and it notices when the
 * recorder has stopped by itself. finishRecording() encodes the file to MP3, deletes it and
 * publishes the bytes. reset() tears everything down and defers deleting the recorder. Every
 * change is announced through stateChanged.
 */
#include "VoiceInputRecorder.h"
#include "AudioLog.h"

#include "MP3Encoder.h"
#include "WavFileRecorder.h"
#include "WavPCMExtractor.h"
#include "foundation/Clock.h"
#include "foundation/PrivateFiles.h"
#include "platform/audio/PcmInput.h"
#include "platform/audio/ServerPcmInput.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cmath>

using namespace std::chrono_literals;

namespace quorril {

VoiceInputRecorder::VoiceInputRecorder(std::unique_ptr<PcmInput> input, Clock *clock, QObject *parent)
    : QObject(parent),
      m_input(input ? std::move(input) : std::make_unique<ServerPcmInput>()),
      m_meterTimer((clock ? clock : &Clock::system())->createTimer(this))
{
    connect(m_meterTimer, &ClockTimer::timeout, this, &VoiceInputRecorder::updateMeter);
}

VoiceInputRecorder::~VoiceInputRecorder()
{
    // Cancelling stops any recording and removes its temporary file.
    cancel();
}

bool VoiceInputRecorder::canSend() const
{
    return m_state == VoiceInputRecorderState::ready && m_encodedMP3 && !m_encodedMP3->isEmpty();
}

void VoiceInputRecorder::start()
{
    // A repeated start() while recording is ignored. From any other state, including ready, the
    // previous result is discarded.
    if (m_state == VoiceInputRecorderState::recording)
        return;
    reset(true);
    m_state = VoiceInputRecorderState::requestingPermission;
    Q_EMIT stateChanged();

    const QString folder = PrivateFiles::temporaryDirectory();
    // A fresh UUID, in upper case and without braces, gives each recording its own file name.
    m_recordingPath = QDir(folder).filePath(QStringLiteral("vantelle-voice-input-%1.wav")
                                                .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
    auto recorder = std::make_unique<WavFileRecorder>(*m_input);
    // An empty temporary folder counts as a failure. A failed record() leaves no file behind.
    if (folder.isEmpty() || !recorder->record(m_recordingPath, longestRecording)) {
        reset(true);
        fail(VoiceInputRecorderError::recordingFailed);
        return;
    }
    // This signal is emitted from inside the recorder, which is why reset() deletes it later and
    // not at once.
    connect(recorder.get(), &WavFileRecorder::failed, this, [this] {
        // The device went away mid-recording: nothing trustworthy to send.
        reset(true);
        fail(VoiceInputRecorderError::recordingFailed);
    });
    m_recorder = std::move(recorder);
    m_state = VoiceInputRecorderState::recording;
    Q_EMIT stateChanged();
    m_meterTimer->start(50ms);
}

void VoiceInputRecorder::updateMeter()
{
    if (!m_recorder || m_state != VoiceInputRecorderState::recording)
        return;
    if (m_recorder->isRecording()) {
        m_duration = std::min(m_recorder->currentTime(), longestRecording);
        // Converts decibels to amplitude, scales by 4.5 and clamps the result to 0.04–1. For
        // example, −20 dB gives 0.45, 0 dB gives 1, and −60 dB rises to the 0.04 floor.
        m_level = std::min(std::max(std::pow(10.0, m_recorder->averagePowerDb() / 20) * 4.5, 0.04), 1.0);
        Q_EMIT stateChanged();
    } else {
        // The recorder stopped on its own while the state still says recording, for example at the
        // 60 s cap, so the recording is finished here.
        finishRecording();
    }
}

void VoiceInputRecorder::stop()
{
    if (m_state != VoiceInputRecorderState::recording)
        return;
    if (m_recorder)
        m_recorder->stop();
    finishRecording();
}

void VoiceInputRecorder::finishRecording()
{
    // Stopping the device can run queued events, and with them a meter tick
    // that finishes the recording first.
    if (m_state != VoiceInputRecorderState::recording)
        return;
    m_meterTimer->stop();
    // Takes the larger of the last meter value and the recorder's final time, capped at
    // longestRecording.
    m_duration = std::min(longestRecording, std::max(m_duration, m_recorder ? m_recorder->currentTime() : 0.0));
    if (m_recorder)
        m_recorder->stop();
    m_recorder.reset();
    m_level = 0;
    // Anything under 0.5 s is discarded with its file and reported as too short.
    if (m_duration < shortestRecording) {
        removeTemporaryFile();
        fail(VoiceInputRecorderError::recordingTooShort);
        return;
    }
    std::optional<QByteArray> mp3;
    QFile file(m_recordingPath);
    if (!m_recordingPath.isEmpty() && file.open(QIODevice::ReadOnly)) {
        // Only the data chunk is encoded; a missing or unreadable WAV leaves mp3 empty.
        if (const auto pcm = WavPCMExtractor::pcmData(file.readAll()))
            mp3 = MP3Encoder::encodeMonoPCM(*pcm, 16000, 96);
    }
    removeTemporaryFile();
    // The temporary file is already gone at this point whether encoding succeeded or not.
    if (!mp3 || mp3->isEmpty()) {
        fail(VoiceInputRecorderError::encodingFailed);
        return;
    }
    m_encodedMP3 = std::move(mp3);
    m_state = VoiceInputRecorderState::ready;
    m_error.reset();
    Q_EMIT stateChanged();
}

void VoiceInputRecorder::fail(VoiceInputRecorderError error)
{
    // Too-short recordings are logged as information, all other errors as warnings.
    if (error == VoiceInputRecorderError::recordingTooShort)
        qCInfo(lcAudio) << "voice recording too short";
    else
        qCWarning(lcAudio) << "voice recording failed:" << error;
    // fail() only publishes the error; callers must release the recorder and file first.
    m_state = VoiceInputRecorderState::failed;
    m_error = error;
    Q_EMIT stateChanged();
}

void VoiceInputRecorder::reset(bool removeFile)
{
    m_meterTimer->stop();
    // Dropping the recorder closes its file and releases the device. Deferred,
    // because a failure arrives from inside the recorder's own signal.
    if (m_recorder) {
        m_recorder->stop();
        // Disconnecting keeps the failure lambda from firing into a reset recorder. Parenting it
        // to this object means it is still deleted if this object goes first.
        m_recorder->disconnect(this);
        m_recorder->setParent(this);
        m_recorder.release()->deleteLater();
    }
    if (removeFile)
        removeTemporaryFile();
    m_duration = 0;
    m_level = 0;
    m_error.reset();
    m_encodedMP3.reset();
    // Ends in idle even when the previous state was failed or ready.
    m_state = VoiceInputRecorderState::idle;
    Q_EMIT stateChanged();
}

void VoiceInputRecorder::cancel()
{
    if (m_recorder)
        m_recorder->stop();
    reset(true);
}

void VoiceInputRecorder::removeTemporaryFile()
{
    // The path is cleared so a later removal cannot delete a file again.
    if (!m_recordingPath.isEmpty())
        QFile::remove(m_recordingPath);
    m_recordingPath.clear();
}

} // namespace quorril
