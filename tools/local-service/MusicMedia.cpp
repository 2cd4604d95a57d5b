/*
 * Serves generated audio over HTTP on the loopback interface: healing and bowl tones encoded as
 * MP3 with LAME, and raw PCM recitations. signedUrl starts the server on first use and builds an
 * address. accept hands each connection to readRequest, which waits for the full header block and
 * takes any queued failure for the path. It then gets the body from body() (generated once and
 * cached), writes the headers and queues a Download. The 100 ms pace timer sends each queued
 * download a share of its bytes per tick, while releaseSeconds and releaseAll push bytes
 * regardless of pace. A Download repeats its body until its announced length is sent.
 */
#include "MusicMedia.h"

#include "LocalService.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QDateTime>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtEndian>

#include <lame/lame.h>

#include <algorithm>
#include <cmath>

namespace hushwend::local {

namespace {
constexpr int tickMs = 100;
// What a paced body leaves waiting in a socket at most: a listener that
// reads slower holds the rest back, not the service's memory.
constexpr qint64 mostWaiting = qint64(4) << 20;

// Signed 16-bit mono samples from a generator of values in -1...1.
template <typename Generator>
QByteArray synthesize(double seconds, int rate, Generator sample)
{
    // Two bytes per sample: 45 seconds at 22050 Hz is 992250 samples, 1984500 bytes.
    const qsizetype n = qsizetype(seconds * rate);
    QByteArray pcm(n * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        // A linear fade over the first and last half second: at t = 0.25 s the factor is 0.5, and
        // in the middle it is 1.
        const double fade = std::min({1.0, t / 0.5, (seconds - t) / 0.5});
        // The mix is scaled to a peak of 9000, well below the 16-bit limit, and clamped first in
        // case a generator leaves -1...1.
        qToLittleEndian<qint16>(qint16(std::clamp(sample(t) * fade, -1.0, 1.0) * 9000), pcm.data() + 2 * i);
    }
    return pcm;
}

QByteArray healing(double seconds, int index)
{
    // The root rises index % 5 semitones above 196 Hz; index 2 gives 196 * 2^(2/12), about 220 Hz.
    // The swell moves between 0.5 and 1.0 over eight seconds.
    const double root = 196.0 * std::pow(2.0, (index % 5) / 12.0);
    return synthesize(seconds, MusicMedia::mp3SampleRate, [root](double t) {
        const double swell = 0.75 + 0.25 * std::sin(2 * M_PI * t / 8);
        return swell * (0.5 * std::sin(2 * M_PI * root * t) + 0.3 * std::sin(2 * M_PI * root * 1.5 * t)
                        + 0.2 * std::sin(2 * M_PI * root * 2.5198 * t));
    });
}

QByteArray singingBowl(double seconds, int index)
{
    // The roots are 220, 250, 280 or 310 Hz by index % 4. The bowl is struck every 6 s and decays
    // with a 2.5 s time constant, down to about e^-2.4 ≈ 0.09 just before the next strike.
    const double root = 220.0 + 30.0 * (index % 4);
    return synthesize(seconds, MusicMedia::mp3SampleRate, [root](double t) {
        const double sinceStrike = std::fmod(t, 6.0);
        const double ring = std::exp(-sinceStrike / 2.5);
        return ring * (0.6 * std::sin(2 * M_PI * root * t) + 0.3 * std::sin(2 * M_PI * root * 2.71 * t)
                       + 0.1 * std::sin(2 * M_PI * root * 5.15 * t));
    });
}

QByteArray recitation(double seconds, int index)
{
    // Made at the PCM rate, not the MP3 rate, because recitations are served unencoded. The drone
    // runs from 110 to 150 Hz in steps of 8, and the absolute sine pulses five times a second.
    const double drone = 110.0 + 8.0 * (index % 6);
    return synthesize(seconds, MusicMedia::pcmSampleRate, [drone](double t) {
        const double syllables = 0.55 + 0.45 * std::abs(std::sin(M_PI * 2.5 * t));
        return syllables * (0.6 * std::sin(2 * M_PI * drone * t) + 0.25 * std::sin(2 * M_PI * drone * 2 * t)
                            + 0.15 * std::sin(2 * M_PI * drone * 3 * t));
    });
}

// Constant bit rate, no tag frame: every frame announces the same rate.
QByteArray encodeMp3(const QByteArray &pcm)
{
    lame_global_flags *lame = lame_init();
    // A failed init gives an empty body, which readRequest answers with 404.
    if (!lame)
        return {};
    lame_set_in_samplerate(lame, MusicMedia::mp3SampleRate);
    lame_set_out_samplerate(lame, MusicMedia::mp3SampleRate);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, MusicMedia::mp3Kbps);
    lame_set_VBR(lame, vbr_off);
    lame_set_bWriteVbrTag(lame, 0);
    QByteArray mp3;
    if (lame_init_params(lame) >= 0) {
        const int samples = int(pcm.size() / 2);
        // LAME's stated worst case for one encode call is 1.25 * samples + 7200 bytes, which also
        // covers the flush; the same buffer is reused for both.
        QByteArray buffer(int(1.25 * samples + 7200), Qt::Uninitialized);
        const auto *input = reinterpret_cast<const short *>(pcm.constData());
        // The same samples are passed for both channels; with one channel set, the encoder reads
        // only the first.
        const int written = lame_encode_buffer(lame, input, input, samples,
                                               reinterpret_cast<unsigned char *>(buffer.data()), int(buffer.size()));
        if (written >= 0) {
            // Copies the encoded bytes out before the flush overwrites the buffer; if the encode
            // fails, the result stays empty.
            mp3 = buffer.left(written);
            const int flushed = lame_encode_flush(lame, reinterpret_cast<unsigned char *>(buffer.data()),
                                                  int(buffer.size()));
            if (flushed >= 0)
                mp3 += buffer.left(flushed);
        }
    }
    lame_close(lame);
    return mp3;
}
} // namespace

// Parenting to the service lets of() find this object later among the service's children.
MusicMedia::MusicMedia(LocalService &service) : QObject(&service), m_service(service)
{
    connect(&m_server, &QTcpServer::newConnection, this, &MusicMedia::accept);
    m_pace.setInterval(tickMs);
    connect(&m_pace, &QTimer::timeout, this, &MusicMedia::tick);
}

MusicMedia &MusicMedia::of(LocalService &service)
{
    // The first call creates the object, and later calls return that same one; only direct
    // children are searched.
    auto *media = service.findChild<MusicMedia *>(QString(), Qt::FindDirectChildrenOnly);
    return media ? *media : *new MusicMedia(service);
}

bool MusicMedia::ensureListening()
{
    // Port 0 lets the system pick a free port, read back through serverPort.
    return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl MusicMedia::signedUrl(const QString &path)
{
    ensureListening();
    QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    // Valid for an hour from now. The signature is the first 32 hex digits of SHA-256 over the
    // path followed by the expiry text; nothing in readRequest reads it back.
    const QString expires = QString::number(QDateTime::currentSecsSinceEpoch() + 3600);
    const QByteArray signature =
        QCryptographicHash::hash((path + expires).toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    url.setQuery(QUrlQuery{{QStringLiteral("expires"), expires}, {QStringLiteral("signature"), QString::fromLatin1(signature)}});
    return url;
}

QByteArray MusicMedia::body(const QString &path)
{
    // Cached bodies are returned as made, so later changes to track or recitation seconds affect
    // only paths not yet generated.
    if (const auto it = m_files.constFind(path); it != m_files.constEnd())
        return *it;
    // Only indexes of one to three digits for tracks and one to four for sutras match; any other
    // path yields empty data.
    static const QRegularExpression music(QStringLiteral("^/media/music/(healing|bowl)-(\\d{1,3})\\.mp3$"));
    static const QRegularExpression sutra(QStringLiteral("^/media/sutras/(\\d{1,4})\\.pcm$"));
    QByteArray data;
    if (const auto match = music.match(path); match.hasMatch()) {
        const int index = match.captured(2).toInt();
        data = encodeMp3(match.captured(1) == QLatin1String("bowl") ? singingBowl(m_trackSeconds, index)
                                                                    : healing(m_trackSeconds, index));
    } else if (const auto match = sutra.match(path); match.hasMatch()) {
        data = recitation(m_recitationSeconds, match.captured(1).toInt());
    }
    // Empty results are not cached, so a failed encode is tried again on the next request.
    if (!data.isEmpty())
        m_files.insert(path, data);
    return data;
}

void MusicMedia::setPaceFactor(double factor)
{
    // Negative factors are clamped to 0, which holds every body until released.
    m_paceFactor = std::max(factor, 0.0);
}

void MusicMedia::accept()
{
    // Drains every pending connection. Sockets are parented here and deleted after they
    // disconnect, which turns the QPointer in their Download to null.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void MusicMedia::readRequest(QTcpSocket *socket)
{
    // Bytes build up per socket until the blank line ending the headers arrives; only the request
    // line is read, and any request body is ignored.
    QByteArray &buffer = m_partial[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    m_partial.remove(socket);
    // Only the path of the target is kept, so the query with expiry and signature does not affect
    // routing or the counts.
    const QString path = QUrl(QString::fromUtf8(requestLine.value(1))).path();
    // Counted before any failure or 404 decision, so every complete request counts.
    ++m_requestCounts[path];
    Q_EMIT m_service.logLine(QStringLiteral("media: GET %1").arg(path));

    // take removes the queued status, so only one request fails. A method other than GET with no
    // queued failure gets 404.
    const int failure = m_failures.take(path);
    const QByteArray data = requestLine.value(0) == "GET" && failure == 0 ? body(path) : QByteArray();
    if (data.isEmpty()) {
        const int status = failure ? failure : 404;
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " Failed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const bool mp3 = path.endsWith(QLatin1String(".mp3"));
    // For example, a 45-second track at 32 kbit/s is about 45 * 4000 = 180000 bytes; three repeats
    // announce about 540000.
    const qint64 length = data.size() * (mp3 ? m_trackRepeats : 1);
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + QByteArray(mp3 ? "audio/mpeg" : "application/octet-stream")
                  + "\r\nContent-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n");
    // The pace base is the audio's own byte rate: 32 * 1000 / 8 = 4000 B/s for MP3 and 24000 * 2 =
    // 48000 B/s for PCM.
    m_downloads.append(Download{socket, data, length, 0, mp3 ? mp3Kbps * 1000 / 8 : qint64(pcmSampleRate) * 2});
    if (!m_pace.isActive())
        m_pace.start();
}

void MusicMedia::send(Download &download, qint64 bytes)
{
    if (!download.socket)
        return;
    // The offset wraps at the body size to repeat it; with a 1000-byte body and 1500 sent, the
    // next piece starts at byte 500 and runs to the end of the body.
    for (bytes = std::min(bytes, download.remaining()); bytes > 0;) {
        const qint64 at = download.sent % download.body.size();
        const qint64 piece = std::min(bytes, download.body.size() - at);
        download.socket->write(download.body.constData() + at, piece);
        download.sent += piece;
        bytes -= piece;
    }
    // The headers promised Connection: close, so the socket is closed once the last byte is
    // queued.
    if (download.remaining() == 0)
        download.socket->disconnectFromHost();
}

void MusicMedia::tick()
{
    if (m_paceFactor > 0) {
        for (Download &download : m_downloads) {
            if (!download.socket)
                continue;
            // Once more than 4 MiB is waiting, the limit goes negative and send writes nothing
            // this tick.
            const qint64 paced = qint64(download.bytesPerSecond * m_paceFactor * tickMs / 1000);
            send(download, std::min(paced, mostWaiting - download.socket->bytesToWrite()));
        }
    }
    // Drops finished downloads and those whose socket is gone. The timer stops when none remain
    // and restarts in readRequest.
    m_downloads.removeIf([](const Download &d) { return !d.socket || d.remaining() == 0; });
    if (m_downloads.isEmpty())
        m_pace.stop();
}

void MusicMedia::releaseSeconds(double seconds)
{
    // Ignores the pace factor and the waiting limit; a download whose socket is gone is skipped by
    // send and then removed.
    for (Download &download : m_downloads)
        send(download, qint64(download.bytesPerSecond * seconds));
    m_downloads.removeIf([](const Download &d) { return !d.socket || d.remaining() == 0; });
}

void MusicMedia::releaseAll()
{
    for (Download &download : m_downloads)
        send(download, download.remaining());
    // Every download has been sent in full or had no socket, so the whole list can go.
    m_downloads.clear();
}

int MusicMedia::requestCount() const
{
    int count = 0;
    // Sums every path's count, including requests that failed or got 404.
    for (int n : m_requestCounts)
        count += n;
    return count;
}

int MusicMedia::openDownloads() const
{
    // Counts only downloads that still have a live socket and unsent bytes, since ones that have
    // finished may wait in the list until the next tick.
    return int(std::count_if(m_downloads.cbegin(), m_downloads.cend(),
                             [](const Download &d) { return d.socket && d.remaining() > 0; }));
}

} // namespace hushwend::local
