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
// While an update's installer swaps the install folder, no launch becomes the
// running program: it waits and then brings the new version forward. Copies
// tell each other their versions, and an older running copy makes way for a
// newer one.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder` is created with mode 0700 when missing. `version`: this copy's; empty: never compared.
    explicit SingleInstance(QString folder, QString version = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // <private runtime folder>, as PrivateFiles::temporaryDirectory().
    static QString defaultFolder();

    // True when this process is now the running program. Needs no application object.
    bool acquire();
    // Whether this process is the running program (after acquire(), or once an older copy made way).
    bool holdsLock() const { return bool(m_lock); }
    // Once acquired and the application object exists: listens for later launches.
    void listen();
    // From a later launch: asks the running program to come forward. True
    // when it confirmed within `timeout`, or when it was older, made way and
    // this process now holds the lock (see holdsLock()). After an update's
    // hand-over it waits for the hand-over's end first. Needs no application object.
    bool handOverToRunning(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    QString socketPath() const;

Q_SIGNALS:
    // A later launch asked the running program to come forward.
    void activationRequested();
    // A newer version was launched: this one should end now, so that it can take over.
    void replacementRequested();

private:
    void acceptConnections();

    QString m_folder;
    QString m_version;
    bool m_handOverSeen = false;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace quorril
