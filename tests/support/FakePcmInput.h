/*
 * Stands in for a capture device whose start result, power level, incoming bytes and failure the
 * test sets.
 */
#pragma once

#include "platform/audio/PcmInput.h"

namespace hushwend::test {

// A PcmInput that captures what the test feeds it.
class FakePcmInput final : public quorril::PcmInput {
    Q_OBJECT
public:
    using PcmInput::PcmInput;

    bool failStart = false;
    double powerDb = -160;

    bool start() override
    {
        // A refused start leaves capture off.
        if (failStart)
            return false;
        m_capturing = true;
        return true;
    }
    void stop() override { m_capturing = false; }
    bool isCapturing() const override { return m_capturing; }
    double averagePowerDb() const override { return powerDb; }

    void feed(const QByteArray &pcm)
    {
        // Bytes fed while not capturing are dropped.
        if (m_capturing)
            Q_EMIT captured(pcm);
    }
    void feedSeconds(double seconds, qint16 value = 1000);
    void breakDevice()
    {
        // Cleared before failed() so handlers already see capture stopped.
        m_capturing = false;
        Q_EMIT failed();
    }

private:
    bool m_capturing = false;
};

} // namespace hushwend::test
