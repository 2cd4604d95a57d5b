#pragma once

#include "l10n/AppLanguage.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace quorril {

class AppUpdateManager;
class Preferences;

// What the update confirmation panel shows for the manager's phase, in the
// language of the override or else of "quorril.language", and its one button.
class AppUpdateViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The update panel builds its view model.")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY changed)
    Q_PROPERTY(bool isFailed READ isFailed NOTIFY changed)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    // The share downloaded while downloading with a known size, else negative (indeterminate).
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY changed)
    Q_PROPERTY(bool isButtonEnabled READ isButtonEnabled NOTIFY changed)
public:
    AppUpdateViewModel(AppUpdateManager &manager, Preferences &preferences,
                       std::optional<AppLanguage> languageOverride = std::nullopt, QObject *parent = nullptr);

    AppLanguage language() const;
    QString title() const;
    QString message() const;
    QString versionLine() const;
    bool isFailed() const;
    bool showsProgress() const;
    double progress() const;
    QString buttonTitle() const;
    bool isButtonEnabled() const;

    // The button: confirms the restart, or tries again after a failure.
    Q_INVOKABLE void confirm();

Q_SIGNALS:
    void changed();

private:
    QPointer<AppUpdateManager> m_manager;
    Preferences &m_preferences;
    std::optional<AppLanguage> m_languageOverride;
};

} // namespace quorril
