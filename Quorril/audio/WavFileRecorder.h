#pragma once

#include <QFile>
#include <QObject>

#include <memory>

namespace quorril {

class PcmInput;

// Records 16 kHz mono 16-bit input into a WAV file for at most a given time,
// then stops by itself. The file is created private to the user (0600).
class WavFileRecorder final : public QObject {
    Q_OBJECT
public:
    explicit WavFileRecorder(PcmInput &input, QObject *parent = nullptr);
    ~WavFileRecorder() override;

    // False when the file cannot be created or the input does not start;
    // no file is left behind then.
    bool record(const QString &path, double maxSeconds);
    void stop();
    bool isRecording() const { return m_recording; }
    // Seconds recorded so far.
    double currentTime() const;
    double averagePowerDb() const;

Q_SIGNALS:
    // The input failed while recording; the recording has stopped.
    void failed();

private:
    void append(const QByteArray &pcm);
    void finish();

    PcmInput &m_input;
    QFile m_file;
    bool m_recording = false;
    qint64 m_maxBytes = 0;
    qint64 m_dataBytes = 0;
    QByteArray m_oddByte;
};

} // namespace quorril
