/*
 * Plays an MP3 resource by fetching it in pieces through a MediaResourceLoading, feeding each
 * piece to libmpg123 and scheduling the decoded mono 16-bit PCM on a PcmOutput. Only one loading
 * request is open at a time. pump() decodes until about three seconds are queued or the decoder
 * needs input, then asks for the next piece on a later event-loop turn. The output is created when
 * the decoder first reports its format, and a 50 ms timer keeps pump() running while playing.
 * Every error goes through fail(), which acts once and stops the timer, the output and the open
 * request.
 */
#include "StreamingMediaPlayer.h"

#include "ServerPcmOutput.h"
#include "platform/PlatformLog.h"
#include "platform/ondemand/LibMpg123.h"

#include <cmath>
#include <limits>

namespace quorril {

namespace {
// Decoded audio kept queued ahead of playback.
constexpr double aheadSeconds = 3.0;
} // namespace

StreamingMediaPlayer::StreamingMediaPlayer(MediaResourceLoading &loader, OutputFactory outputFactory,
                                           QObject *parent)
    : QObject(parent), m_loader(loader), m_outputFactory(std::move(outputFactory)), m_mpg123(LibMpg123::functions())
{
    // With no factory given, output goes to the sound server.
    if (!m_outputFactory)
        m_outputFactory = [](int rate) { return std::make_unique<ServerPcmOutput>(rate); };
    int error = MPG123_OK;
    m_decoder = m_mpg123 ? m_mpg123->mpg123_new(nullptr, &error) : nullptr;
    if (m_decoder) {
        m_mpg123->mpg123_param(m_decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // All formats are cleared, then each supported rate is allowed only as mono signed 16-bit,
        // so the output always receives that one layout.
        m_mpg123->mpg123_format_none(m_decoder);
        const long *rates = nullptr;
        size_t count = 0;
        m_mpg123->mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            m_mpg123->mpg123_format(m_decoder, rates[i], MPG123_MONO, MPG123_ENC_SIGNED_16);
        // Feed mode lets bytes arrive in pieces through mpg123_feed(); a decoder that cannot open
        // it is discarded.
        if (m_mpg123->mpg123_open_feed(m_decoder) != MPG123_OK) {
            m_mpg123->mpg123_delete(m_decoder);
            m_decoder = nullptr;
        }
    }

    m_pump.setInterval(50);
    connect(&m_pump, &QTimer::timeout, this, &StreamingMediaPlayer::pump);

    if (!m_decoder) {
        // Failing on a later turn lets the creator connect to failed() before it fires.
        QMetaObject::invokeMethod(
            this, [this] { fail(AudioStreamError(AudioStreamError::Kind::invalidMediaData, "no MP3 decoder")); },
            Qt::QueuedConnection);
        return;
    }
    requestMore();
}

StreamingMediaPlayer::~StreamingMediaPlayer()
{
    if (m_request && !m_request->isFinished())
        m_loader.didCancelLoadingRequest(m_request);
    if (m_output)
        m_output->stop();
    if (m_decoder)
        m_mpg123->mpg123_delete(m_decoder);
}

// One piece at a time, from where the last one ended: the decoder holds only
// what it has not decoded yet, and the resource can let go of the rest.
void StreamingMediaPlayer::requestMore()
{
    // Cleared first so pump() can queue another call once this one has run.
    m_moreRequested = false;
    if (m_request || m_downloadFinished || m_status == Status::failed)
        return;
    // Only the first piece, at offset 0, asks for content information; its length is handed to the
    // decoder as the file size.
    const bool first = m_nextOffset == 0;
    // Each piece covers pieceBytes starting at m_nextOffset, the byte after everything fed so far.
    auto *request = new MediaLoadingRequest(first, MediaLoadingRequest::DataRequest{m_nextOffset, pieceBytes, false, 0},
                                            this);
    m_request = request;
    if (first) {
        connect(request, &MediaLoadingRequest::contentInformationChanged, this,
                [this, request] { m_contentLength = request->contentInformation().contentLength; });
    }
    connect(request, &MediaLoadingRequest::dataReceived, this, &StreamingMediaPlayer::receive);
    connect(request, &MediaLoadingRequest::finished, this, &StreamingMediaPlayer::requestFinished);
    // The return value is not used; answers arrive through the connected signals.
    m_loader.shouldWaitForLoadingOfRequestedResource(request);
}

void StreamingMediaPlayer::receive(const QByteArray &data)
{
    if (m_status == Status::failed || !m_decoder)
        return;
    // The file size is passed until the format is known, which lets libmpg123 estimate the length.
    if (m_contentLength > 0 && m_sampleRate == 0)
        m_mpg123->mpg123_set_filesize(m_decoder, off_t(m_contentLength));
    m_mpg123->mpg123_feed(m_decoder, reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
    m_nextOffset += data.size();
    // New input means the decoder may yield more frames.
    m_decoderDrained = false;
    pump();
}

void StreamingMediaPlayer::requestFinished()
{
    MediaLoadingRequest *request = m_request;
    // Only the current request's finish counts; a finish from a stale sender is ignored.
    if (!request || sender() != request)
        return;
    m_request = nullptr;
    // deleteLater keeps the request valid for the reads below.
    request->deleteLater();
    if (request->error()) {
        fail(*request->error());
        return;
    }
    // A piece cut short is the end of the file.
    const auto &data = request->dataRequest();
    // The download is over when a piece delivered less than it asked for, or when the known
    // content length has been reached.
    if (data.currentOffset < data.requestedOffset + data.requestedLength
        || (m_contentLength > 0 && m_nextOffset >= m_contentLength))
        m_downloadFinished = true;
    // pump() can now end playback or report a file without audio.
    pump();
}

bool StreamingMediaPlayer::decodeSome()
{
    unsigned char buffer[16384];
    size_t done = 0;
    const int result = m_mpg123->mpg123_read(m_decoder, buffer, sizeof buffer, &done);
    // NEW_FORMAT yields no samples. The first one fixes the rate, creates the output and starts it
    // if play() came earlier; a later one with a different rate fails playback.
    if (result == MPG123_NEW_FORMAT) {
        long rate = 0;
        int channels = 0, encoding = 0;
        m_mpg123->mpg123_getformat(m_decoder, &rate, &channels, &encoding);
        if (m_sampleRate == 0) {
            m_sampleRate = int(rate);
            m_output = m_outputFactory(m_sampleRate);
            m_status = Status::readyToPlay;
            Q_EMIT statusChanged();
            if (m_wantsToPlay)
                startOutput();
        } else if (rate != m_sampleRate) {
            fail(AudioStreamError(AudioStreamError::Kind::invalidMediaData, "the sample rate changed"));
            return false;
        }
        return true;
    }
    if (done > 0 && m_output) {
        m_output->schedule(QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(done)));
        // m_scheduledBytes counts every byte ever scheduled; currentTime() and duration() work
        // from it.
        m_scheduledBytes += qint64(done);
    }
    if (result == MPG123_OK)
        return true;
    // NEED_MORE or DONE means the decoder is drained until more bytes are fed.
    if (result == MPG123_NEED_MORE || result == MPG123_DONE) {
        m_decoderDrained = true;
        return false;
    }
    // A damaged frame: libmpg123 resyncs on the next read, unless it gave up.
    if (result == MPG123_ERR && m_mpg123->mpg123_errcode(m_decoder) == MPG123_RESYNC_FAIL) {
        fail(AudioStreamError(AudioStreamError::Kind::invalidMediaData, m_mpg123->mpg123_strerror(m_decoder)));
        return false;
    }
    // Any other error ends this loop only when it gave no samples; the next pump tries again.
    return result != MPG123_ERR || done > 0;
}

void StreamingMediaPlayer::pump()
{
    if (m_status == Status::failed || !m_decoder)
        return;
    const auto ahead = [this] {
        // Before the format is known there is no output, so decoding goes on. At 24000 Hz, three
        // seconds is 144000 bytes.
        return m_sampleRate == 0 || m_output->queuedBytes() < qint64(aheadSeconds * m_sampleRate * 2);
    };
    while (!m_decoderDrained && ahead() && m_status != Status::failed) {
        if (!decodeSome())
            break;
    }
    if (m_status == Status::failed)
        return;
    // Asked for on the next turn: a resource that has the bytes answers at once.
    if (m_decoderDrained && !m_downloadFinished && !m_request && !m_moreRequested && ahead()) {
        m_moreRequested = true;
        QMetaObject::invokeMethod(this, &StreamingMediaPlayer::requestMore, Qt::QueuedConnection);
    }
    // Everything was fetched and decoded without a format ever appearing.
    if (m_downloadFinished && m_decoderDrained && m_sampleRate == 0) {
        fail(AudioStreamError(AudioStreamError::Kind::invalidMediaData, "no MPEG audio frame"));
        return;
    }
    // Playback ends only while playing, once the download, the decoder and the output queue are
    // all empty; m_ended makes this happen once and blocks play() afterwards.
    if (m_downloadFinished && m_decoderDrained && m_output && m_output->queuedBytes() == 0 && m_wantsToPlay
        && !m_ended) {
        m_ended = true;
        m_pump.stop();
        m_output->reset();
        Q_EMIT playbackFinished();
    }
}

void StreamingMediaPlayer::startOutput()
{
    // startAndPlay() is false when the output is not running afterwards.
    if (!m_output->startAndPlay()) {
        fail(AudioStreamError(AudioStreamError::Kind::outputFailed, m_output->errorString()));
        return;
    }
    m_pump.start();
}

void StreamingMediaPlayer::play()
{
    if (m_status == Status::failed || m_ended)
        return;
    // Recorded even before the output exists, so decodeSome() can start it when the format
    // arrives.
    m_wantsToPlay = true;
    if (m_output)
        startOutput();
}

bool StreamingMediaPlayer::reopenOutput()
{
    // Acts only when playback is wanted and still possible, and returns whether the output runs.
    if (m_status == Status::failed || m_ended || !m_wantsToPlay || !m_output)
        return false;
    return m_output->startAndPlay();
}

void StreamingMediaPlayer::pause()
{
    m_wantsToPlay = false;
    // Stopping the timer halts decoding, but m_wantsToPlay being false also keeps pump() from
    // ending playback.
    m_pump.stop();
    if (m_output)
        m_output->pause();
}

double StreamingMediaPlayer::currentTime() const
{
    if (!m_output || m_sampleRate == 0)
        return 0;
    // The position is bytes scheduled minus bytes still queued. For example, 96000 scheduled and
    // 48000 queued at 24000 Hz gives 24000 frames, which is 1 s.
    const qint64 played = std::max<qint64>(0, m_scheduledBytes - m_output->queuedBytes());
    return double(played / 2) / m_sampleRate;
}

double StreamingMediaPlayer::duration() const
{
    if (m_sampleRate == 0)
        return std::numeric_limits<double>::quiet_NaN();
    // The duration is exact once everything is decoded; before that it is libmpg123's sample
    // estimate, or NaN when there is none.
    if (m_downloadFinished && m_decoderDrained)
        return double(m_scheduledBytes / 2) / m_sampleRate;
    const off_t samples = m_mpg123->mpg123_length(m_decoder);
    return samples > 0 ? double(samples) / m_sampleRate : std::numeric_limits<double>::quiet_NaN();
}

void StreamingMediaPlayer::fail(const AudioStreamError &error)
{
    if (m_status == Status::failed)
        return;
    // Cancellation is not logged as a warning.
    if (error.kind() != AudioStreamError::Kind::cancelled)
        qCWarning(lcPlatform).noquote() << "streamed playback failed:" << error.logText();
    m_error = error;
    m_status = Status::failed;
    m_pump.stop();
    if (m_output)
        m_output->stop();
    // An unfinished request is given up with the loader; once failed, receive() and requestMore()
    // do nothing.
    if (m_request && !m_request->isFinished())
        m_loader.didCancelLoadingRequest(m_request);
    // statusChanged is emitted before failed, with status and error both already set.
    Q_EMIT statusChanged();
    Q_EMIT failed(error);
}

} // namespace quorril
