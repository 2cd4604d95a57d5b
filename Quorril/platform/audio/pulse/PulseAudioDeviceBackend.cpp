#include "PulseAudioDeviceBackend.h"

#include "PulseOutputStream.h"

#include "platform/PlatformLog.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QCoreApplication>
#include <QMediaDevices>

#include <functional>
#include <memory>

namespace quorril {

namespace {
QAudioFormat monoInt16(int sampleRate)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// The input on Qt Multimedia. Closing the stream is done at once; the
// QAudioSource itself goes from the event loop, since its PulseAudio
// destructor turns that event loop: deleted inside an owner's destructor (as
// the program quits), it would hand queued work, such as the notice of a
// sound server that went away, to objects half destroyed. Once that event
// loop no longer runs, as at exit, the closed source is left to the
// process's end.
class QtInputStream final : public AudioStream {
public:
    QtInputStream(const QAudioDevice &device, int sampleRate) : m_source(new QAudioSource(device, monoInt16(sampleRate)))
    {
    }
    ~QtInputStream() override
    {
        m_open.reset();
        m_source->stop();
        m_source->disconnect();
        m_source->deleteLater();
    }

    QAudioSource &source() { return *m_source; }
    // Expires when the stream is closed, before its Qt object goes.
    std::weak_ptr<const bool> openness() const { return m_open; }
    bool failedToStart() const { return m_source->error() != QAudio::NoError || isStopped(); }

    bool isStopped() const override { return m_source->state() == QAudio::StoppedState; }
    qint64 heldBytes() const override { return 0; }
    void setVolume(float volume) override { m_source->setVolume(volume); }
    qint64 close() override
    {
        m_source->stop();
        return 0;
    }

private:
    QAudioSource *m_source;
    std::shared_ptr<const bool> m_open = std::make_shared<const bool>(true);
};
} // namespace

std::unique_ptr<AudioStream> PulseAudioDeviceBackend::openOutput(int sampleRate, float volume, QIODevice *source,
                                                                 QString *error)
{
    auto stream = PulseOutputStream::open(sampleRate, volume, source, error);
    if (!stream)
        qCWarning(lcPlatform).noquote() << "audio output did not open:" << *error;
    return stream;
}

std::unique_ptr<AudioStream> PulseAudioDeviceBackend::openInput(int sampleRate, QIODevice *sink,
                                                                std::function<void()> failed, QString *error)
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        *error = QStringLiteral("No audio input device");
        qCWarning(lcPlatform) << "no audio input device";
        return {};
    }
    auto stream = std::make_unique<QtInputStream>(device, sampleRate);
    QAudioSource &source = stream->source();
    source.start(sink);
    if (stream->failedToStart()) {
        *error = QStringLiteral("The audio input could not be opened");
        qCWarning(lcPlatform).noquote() << "audio input" << device.description() << "did not open:" << source.error();
        return {};
    }
    // From the event loop, outside the source's own notification, so that the
    // owner may close the stream in `failed`; not at all once it is closed.
    QObject::connect(&source, &QAudioSource::stateChanged, &source,
                     [&source, open = stream->openness(), failed = std::move(failed)](QAudio::State state) {
                         if (state != QAudio::StoppedState || source.error() == QAudio::NoError)
                             return;
                         qCWarning(lcPlatform) << "audio input failed while recording:" << source.error();
                         QMetaObject::invokeMethod(
                             QCoreApplication::instance(), [open, failed] {
                                 if (!open.expired())
                                     failed();
                             },
                             Qt::QueuedConnection);
                     });
    return stream;
}

} // namespace quorril
