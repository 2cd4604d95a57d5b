#pragma once

#include "VoiceInputRecorderError.h"
#include "WavFileRecorder.h"
#include "platform/audio/PcmInput.h"

#include <QObject>

#include <memory>
#include <optional>

namespace quorril {

class Clock;
class ClockTimer;

// Records the user's spoken question (at most 60 s, 16 kHz mono) into a
// private temporary WAV file and encodes it as MP3 when it ends. Reports no
// errors to its caller: the state and error are published.
class VoiceInputRecorder final : public QObject {
    Q_OBJECT
    Q_PROPERTY(quorril::VoiceInput::VoiceInputRecorderState state READ state NOTIFY stateChanged)
    Q_PROPERTY(double duration READ duration NOTIFY stateChanged)
    Q_PROPERTY(double level READ level NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(quorril::VoiceInput::VoiceInputRecorderError error READ errorValue NOTIFY stateChanged)
    Q_PROPERTY(QByteArray encodedMP3 READ encodedMP3Bytes NOTIFY stateChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY stateChanged)
public:
    static constexpr double longestRecording = 60;
    static constexpr double shortestRecording = 0.5;

    // Without an input the recorder captures from the default input device.
    explicit VoiceInputRecorder(std::unique_ptr<PcmInput> input = {}, Clock *clock = nullptr,
                                QObject *parent = nullptr);
    ~VoiceInputRecorder() override;

    VoiceInputRecorderState state() const { return m_state; }
    double duration() const { return m_duration; }
    double level() const { return m_level; }
    std::optional<VoiceInputRecorderError> error() const { return m_error; }
    const std::optional<QByteArray> &encodedMP3() const { return m_encodedMP3; }
    bool canSend() const;

    // There is no microphone permission to ask for here: a missing or
    // failing input device ends in `failed` with `recordingFailed`.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void cancel();

    // The temporary file of the recording in progress (for diagnostics and tests).
    QString recordingPath() const { return m_recordingPath; }

Q_SIGNALS:
    void stateChanged();

private:
    bool hasError() const { return m_error.has_value(); }
    VoiceInputRecorderError errorValue() const { return m_error.value_or(VoiceInputRecorderError::recordingFailed); }
    QByteArray encodedMP3Bytes() const { return m_encodedMP3.value_or(QByteArray()); }

    void reset(bool removeTemporaryFile);
    void updateMeter();
    void finishRecording();
    void removeTemporaryFile();
    void fail(VoiceInputRecorderError error);

    std::unique_ptr<PcmInput> m_input;
    std::unique_ptr<WavFileRecorder> m_recorder;
    ClockTimer *m_meterTimer;
    QString m_recordingPath;
    VoiceInputRecorderState m_state = VoiceInputRecorderState::idle;
    double m_duration = 0;
    double m_level = 0;
    std::optional<VoiceInputRecorderError> m_error;
    std::optional<QByteArray> m_encodedMP3;
};

} // namespace quorril
