#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

class QLocalServer;
class QLockFile;

namespace quorril {

// One running program per user. The first launch holds a lock file and
// listens on a local socket, both in the user's private runtime folder; a
// later launch finds the lock taken, tells the running program over the
// socket to come forward, and ends. A later launch gets that far without an
// application object, so that it never connects to the display.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder` is created with mode 0700 when missing.
    explicit SingleInstance(QString folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // <private runtime folder>, as PrivateFiles::temporaryDirectory().
    static QString defaultFolder();

    // True when this process is now the running program. Needs no application object.
    bool acquire();
    // Once acquired and the application object exists: listens for later launches.
    void listen();
    // From a later launch: asks the running program to come forward. True
    // when it confirmed within `timeout`. Needs no application object.
    bool handOverToRunning(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    QString socketPath() const;

Q_SIGNALS:
    // A later launch asked the running program to come forward.
    void activationRequested();

private:
    void acceptConnections();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace quorril
