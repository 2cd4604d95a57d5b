/*
 * Streams captured PCM from a PcmInput into a QFile. record() writes a header with zero lengths
 * and starts the input. append() writes whole samples up to a byte cap, and finish() patches the
 * two lengths, closes the file and stops the input. An input failure during a recording finishes
 * the file and emits failed().
 */
#include "WavFileRecorder.h"

#include "WavEncoder.h"
#include "platform/audio/PcmInput.h"

#include <QtEndian>

namespace quorril {

WavFileRecorder::WavFileRecorder(PcmInput &input, QObject *parent) : QObject(parent), m_input(input)
{
    connect(&m_input, &PcmInput::captured, this, &WavFileRecorder::append);
    connect(&m_input, &PcmInput::failed, this, [this] {
        // Input failures outside a recording are ignored.
        if (!m_recording)
            return;
        finish();
        Q_EMIT failed();
    });
}

WavFileRecorder::~WavFileRecorder()
{
    stop();
}

bool WavFileRecorder::record(const QString &path, double maxSeconds)
{
    stop();
    m_file.setFileName(path);
    // NewOnly refuses an existing file, and the permissions are owner read and write only.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // Encoding empty PCM writes just the 44-byte header, with both lengths at zero until finish().
    m_file.write(WavEncoder::encode({}, PcmInput::sampleRate, 1, 16));
    m_dataBytes = 0;
    m_oddByte.clear();
    // The cap is whole frames times two. For example, 60 s at 16000 Hz is 1,920,000 bytes.
    m_maxBytes = qint64(maxSeconds * PcmInput::sampleRate) * 2;
    m_recording = true;
    // If the input cannot start, the new file is closed and deleted so nothing is left.
    if (!m_input.start()) {
        m_recording = false;
        m_file.close();
        m_file.remove();
        return false;
    }
    return true;
}

void WavFileRecorder::append(const QByteArray &captured)
{
    if (!m_recording)
        return;
    // Written from the captured buffer itself unless a byte waits from the last one.
    const QByteArray pcm = m_oddByte.isEmpty() ? captured : m_oddByte + captured;
    // Keeps writes sample-aligned: of 3 bytes, 2 are written and 1 waits for the next buffer.
    qint64 bytes = pcm.size() & ~qint64(1);
    m_oddByte = bytes < pcm.size() ? pcm.right(1) : QByteArray();
    const qint64 room = m_maxBytes - m_dataBytes;
    // Reaching the cap exactly also finishes, and anything past it is dropped.
    const bool full = bytes >= room;
    if (full)
        bytes = room;
    m_file.write(pcm.constData(), bytes);
    m_dataBytes += bytes;
    if (full)
        finish();
}

void WavFileRecorder::stop()
{
    if (m_recording)
        finish();
}

void WavFileRecorder::finish()
{
    m_recording = false;
    // Fill in the lengths of the header written at the start.
    const auto writeUInt32 = [this](qint64 offset, uint32_t value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        m_file.seek(offset);
        m_file.write(bytes, 4);
    };
    if (m_file.isOpen()) {
        // The RIFF size at offset 4 is data + 36; the data size sits at offset 40.
        writeUInt32(4, uint32_t(m_dataBytes + 36));
        writeUInt32(40, uint32_t(m_dataBytes));
        m_file.close();
    }
    // The input is stopped even when the file was never open.
    m_input.stop();
}

double WavFileRecorder::currentTime() const
{
    return double(m_dataBytes) / (2.0 * PcmInput::sampleRate);
}

double WavFileRecorder::averagePowerDb() const
{
    return m_input.averagePowerDb();
}

} // namespace quorril
