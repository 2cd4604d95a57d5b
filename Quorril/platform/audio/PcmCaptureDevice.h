#pragma once

#include <QIODevice>

namespace quorril {

// A write-only device that passes everything written to it on as a signal.
class PcmCaptureDevice final : public QIODevice {
    Q_OBJECT
public:
    using QIODevice::QIODevice;
    bool isSequential() const override { return true; }

Q_SIGNALS:
    void written(const QByteArray &data);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        Q_EMIT written(QByteArray(data, qsizetype(size)));
        return size;
    }
};

} // namespace quorril
