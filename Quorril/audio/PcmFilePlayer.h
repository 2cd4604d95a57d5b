#pragma once

#include <QByteArray>
#include <QString>

namespace quorril {

class PcmOutput;

// Plays a stored 16-bit mono WAV file through a PcmOutput: open, play,
// pause, stop, current time (read and set), duration, playing flag.
class PcmFilePlayer {
public:
    explicit PcmFilePlayer(PcmOutput &output) : m_output(output) {}

    // False when the file cannot be read, is no WAV file, or its format is
    // not 16-bit mono at the output's rate.
    bool open(const QString &path);
    bool play();
    void pause();
    void stop();
    double duration() const;
    double currentTime() const;
    void setCurrentTime(double seconds);
    // True while playing and the end has not been reached.
    bool isPlaying() const;

private:
    PcmOutput &m_output;
    QByteArray m_pcm;
    double m_base = 0;
    bool m_playing = false;
    bool m_scheduled = false;
};

} // namespace quorril
