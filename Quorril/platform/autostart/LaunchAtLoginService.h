#pragma once

#include <QString>

namespace quorril {

// The login-item service: launch at login as an XDG autostart entry
// <config>/autostart/<app id>.desktop, where <config> is $XDG_CONFIG_HOME or
// ~/.config.
class LaunchAtLoginService {
public:
    enum class Status { enabled, notRegistered, requiresApproval, notFound };

    // `appId` names the entry; `executable` is the program to start (empty:
    // the running program's own path).
    explicit LaunchAtLoginService(QString appId = QStringLiteral("hushwend"), QString executable = {});

    Status status() const;
    bool isEnabled() const { return status() == Status::enabled; }

    // Writes the entry. False (with `error`) when it cannot be written or the
    // program's path is unknown.
    bool registerApp(QString *error = nullptr);
    // Removes the entry; true when no entry remains.
    bool unregisterApp(QString *error = nullptr);

    QString entryPath() const;
    QString executable() const { return m_executable; }

    // The Exec value for a program path, quoted for desktop entries.
    static QString execLine(const QString &executable);

private:
    QString m_appId;
    QString m_executable;
};

} // namespace quorril
