#include "QtAudioDeviceBackend.h"

#include "platform/PlatformLog.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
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

// A QAudioSink or QAudioSource, which share these calls but no base class.
// Closing the stream is done at once; the Qt object itself goes from the
// event loop of its thread, since its PulseAudio destructor turns that event
// loop: deleted inside an owner's destructor (as the program quits), it would
// hand queued work, such as the notice of a sound server that went away, to
// objects half destroyed. Once that event loop no longer runs, as at exit,
// the closed object is left to the process's end.
template<typename Device>
class QtAudioStream final : public AudioStream {
public:
    QtAudioStream(const QAudioDevice &device, int sampleRate) : m_device(new Device(device, monoInt16(sampleRate))) {}
    ~QtAudioStream() override
    {
        m_open.reset();
        m_device->stop();
        m_device->disconnect();
        m_device->deleteLater();
    }

    Device &device() { return *m_device; }
    // Expires when the stream is closed, before its Qt object goes.
    std::weak_ptr<const bool> openness() const { return m_open; }
    bool failedToStart() const { return m_device->error() != QAudio::NoError || isStopped(); }

    bool isStopped() const override
    {
        if (m_device->state() == QAudio::StoppedState)
            return true;
        // Qt hears of a lost server only on a later turn of the event loop; the
        // stream itself knows at once (no writable size).
        if constexpr (std::is_same_v<Device, QAudioSink>)
            return m_device->bytesFree() < 0;
        return false;
    }
    qint64 heldBytes() const override
    {
        if constexpr (std::is_same_v<Device, QAudioSink>)
            return std::clamp<qint64>(m_device->bufferSize() - m_device->bytesFree(), 0, m_device->bufferSize());
        return 0;
    }
    void setVolume(float volume) override { m_device->setVolume(volume); }
    qint64 close() override
    {
        const qint64 held = heldBytes();
        m_device->stop();
        return held;
    }

private:
    Device *m_device;
    std::shared_ptr<const bool> m_open = std::make_shared<const bool>(true);
};

// The thread every output stream lives on. Qt's sound server output feeds
// the server from a 20 ms timer on the thread that owns it: on the GUI
// thread that is fifty wake-ups a second of the thread that draws.
class OutputThread {
public:
    static OutputThread &shared()
    {
        static OutputThread *const thread = [] {
            auto *made = new OutputThread;
            qAddPostRoutine([] { shared().finish(); });
            return made;
        }();
        return *thread;
    }

    // Runs `work` there and waits for it; here once the thread has ended.
    void run(const std::function<void()> &work)
    {
        if (QThread::currentThread() == &m_thread || !m_thread.isRunning())
            work();
        else
            QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }

private:
    OutputThread()
    {
        m_thread.setObjectName(QStringLiteral("audio output"));
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    void finish()
    {
        m_thread.quit();
        m_thread.wait();
    }

    QThread m_thread;
    QObject m_context;
};

// An output stream on the output thread: the sink is made, used and
// destroyed there, with a buffer longer than Qt's own so that a busy
// machine delays that thread without a gap in the sound.
class OutputStream final : public AudioStream {
public:
    static constexpr int bufferMs = 250;

    OutputStream(const QAudioDevice &device, int sampleRate) : m_device(device), m_sampleRate(sampleRate) {}
    ~OutputStream() override
    {
        OutputThread::shared().run([this] { m_sink.reset(); });
    }

    bool start(float volume, QIODevice *source, QAudio::Error *failure)
    {
        bool started = false;
        OutputThread::shared().run([&] {
            m_sink = std::make_unique<QtAudioStream<QAudioSink>>(m_device, m_sampleRate);
            QAudioSink &sink = m_sink->device();
            sink.setBufferSize(m_sampleRate * 2 * bufferMs / 1000);
            m_sink->setVolume(volume);
            sink.start(source);
            *failure = sink.error();
            started = !m_sink->failedToStart();
            if (!started)
                m_sink.reset();
        });
        return started;
    }

    bool isStopped() const override
    {
        bool stopped = true;
        OutputThread::shared().run([&] { stopped = !m_sink || m_sink->isStopped(); });
        return stopped;
    }
    qint64 heldBytes() const override
    {
        qint64 held = 0;
        OutputThread::shared().run([&] { held = m_sink ? m_sink->heldBytes() : 0; });
        return held;
    }
    void setVolume(float volume) override
    {
        OutputThread::shared().run([&] {
            if (m_sink)
                m_sink->setVolume(volume);
        });
    }
    qint64 close() override
    {
        qint64 held = 0;
        OutputThread::shared().run([&] {
            held = m_sink ? m_sink->close() : 0;
            m_sink.reset();
        });
        return held;
    }

private:
    QAudioDevice m_device;
    int m_sampleRate;
    std::unique_ptr<QtAudioStream<QAudioSink>> m_sink;
};
} // namespace

std::unique_ptr<AudioStream> QtAudioDeviceBackend::openOutput(int sampleRate, float volume, QIODevice *source,
                                                              QString *error)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        *error = QStringLiteral("No audio output device");
        qCWarning(lcPlatform) << "no audio output device";
        return {};
    }
    auto stream = std::make_unique<OutputStream>(device, sampleRate);
    QAudio::Error failure = QAudio::NoError;
    if (!stream->start(volume, source, &failure)) {
        *error = QStringLiteral("The audio output could not be opened");
        qCWarning(lcPlatform).noquote() << "audio output" << device.description() << "did not open:" << failure;
        return {};
    }
    return stream;
}

std::unique_ptr<AudioStream> QtAudioDeviceBackend::openInput(int sampleRate, QIODevice *sink,
                                                             std::function<void()> failed, QString *error)
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        *error = QStringLiteral("No audio input device");
        qCWarning(lcPlatform) << "no audio input device";
        return {};
    }
    auto stream = std::make_unique<QtAudioStream<QAudioSource>>(device, sampleRate);
    QAudioSource &source = stream->device();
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
