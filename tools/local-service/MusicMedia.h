#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

#include <algorithm>

class QTcpSocket;

namespace hushwend::local {

class LocalService;

// The stand-in for the music and recitation file hosts: healing-music and
// singing-bowl MP3s (made with LAME on first use) and raw 24 kHz mono PCM
// recitations, served on loopback with their Content-Length at a pace that
// lets a listener watch them buffer. The addresses carry an expiry and a
// signature in their query, as a file host's signed addresses do.
class MusicMedia final : public QObject {
    Q_OBJECT
public:
    static constexpr int mp3SampleRate = 22050;
    static constexpr int mp3Kbps = 32;
    static constexpr int pcmSampleRate = 24000;

    explicit MusicMedia(LocalService &service);
    // The one instance that the service's music routes use.
    static MusicMedia &of(LocalService &service);

    // A signed address of "/media/music/healing-1.mp3" or "/media/sutras/3.pcm".
    QUrl signedUrl(const QString &path);
    // The bytes a path serves; empty for an unknown path.
    QByteArray body(const QString &path);

    // Seconds of audio in every healing or bowl track and every recitation
    // (45 and 40 unless set; takes effect for files not made yet).
    void setTrackSeconds(double seconds) { m_trackSeconds = seconds; }
    void setRecitationSeconds(double seconds) { m_recitationSeconds = seconds; }
    // Healing and bowl tracks requested from now on are served as their MP3
    // repeated `times` over (1 unless set), one stream of frames: a track of
    // hours without encoding one.
    void setTrackRepeats(int times) { m_trackRepeats = std::max(times, 1); }
    // Bodies go out at `factor` times the audio's own rate (4 unless set),
    // with at most 4 MiB waiting in a socket for a listener that reads
    // slower; 0 holds every body after its headers until release.
    void setPaceFactor(double factor);
    double paceFactor() const { return m_paceFactor; }
    // Sends the next `seconds` of audio of every open download (held pace),
    // also of one whose listener has just gone.
    void releaseSeconds(double seconds);
    void releaseAll();
    // The next request of a path answers with this HTTP status and no body.
    void failNextRequest(const QString &path, int status) { m_failures.insert(path, status); }

    int requestCount(const QString &path) const { return m_requestCounts.value(path); }
    int requestCount() const;
    int openDownloads() const;

private:
    struct Download {
        QPointer<QTcpSocket> socket;
        QByteArray body; // sent `length / body.size()` times over
        qint64 length = 0;
        qint64 sent = 0;
        qint64 bytesPerSecond = 0;
        qint64 remaining() const { return length - sent; }
    };

    bool ensureListening();
    void accept();
    void readRequest(QTcpSocket *socket);
    void tick();
    void send(Download &download, qint64 bytes);

    LocalService &m_service;
    QTcpServer m_server;
    QTimer m_pace;
    double m_paceFactor = 4.0;
    double m_trackSeconds = 45.0;
    double m_recitationSeconds = 40.0;
    int m_trackRepeats = 1;
    QHash<QString, QByteArray> m_files;
    QHash<QString, int> m_failures;
    QHash<QString, int> m_requestCounts;
    QHash<QTcpSocket *, QByteArray> m_partial;
    QList<Download> m_downloads;
};

} // namespace hushwend::local
