#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace quorril {

// Turns SIGTERM and SIGINT into a Qt signal on the main thread. The handler
// only writes one byte into a socket pair; the notifier reads it in the event
// loop. One instance per process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void drain();

    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace quorril
