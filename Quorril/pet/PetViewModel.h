#pragma once

#include "PetActions.h"
#include "PetHitTestState.h"
#include "PetIdleLife.h"
#include "PetReminderBubbleState.h"
#include "PetToastState.h"
#include "PetViewEnvironment.h"
#include "l10n/AppLanguage.h"
#include "characters/PetCharacterPlugin.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// The state behind PetView.qml. It holds what the whole view shares (the
// character, the language, size and lock, the context menu's bindings) and
// owns one part per concern: idle life, hover strip and card actions, toast
// and reminder bubble. The QML only draws this state and forwards input.
class PetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorril::PetHitTestState *hitTestState READ hitTestState WRITE setHitTestState NOTIFY hitTestStateChanged)
    Q_PROPERTY(quorril::PetIdleLife *idleLife READ idleLife CONSTANT)
    Q_PROPERTY(quorril::PetActions *actions READ actions CONSTANT)
    Q_PROPERTY(quorril::PetToastState *toast READ toast CONSTANT)
    Q_PROPERTY(quorril::PetReminderBubbleState *reminder READ reminder CONSTANT)
    Q_PROPERTY(QString selectedCharacter READ selectedCharacterRawValue NOTIFY characterChanged)
    Q_PROPERTY(QString language READ languageRawValue NOTIFY languageChanged)
    Q_PROPERTY(bool isChinese READ isChinese NOTIFY languageChanged)
    Q_PROPERTY(double characterScale READ characterScale NOTIFY appearanceChanged)
    Q_PROPERTY(bool isPositionLocked READ isPositionLocked NOTIFY appearanceChanged)
    Q_PROPERTY(bool isLaunchAtLoginEnabled READ isLaunchAtLoginEnabled NOTIFY isLaunchAtLoginEnabledChanged)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY externalStateChanged)
    Q_PROPERTY(QVariantMap artwork READ artwork NOTIFY characterChanged)

public:
    explicit PetViewModel(QObject *parent = nullptr);
    PetViewModel(PetViewEnvironment environment, PetHitTestState *hitTestState, QObject *parent = nullptr);
    ~PetViewModel() override;

    // Where an overlay goes (PetOverlayLayout). Every input is an argument, so
    // a QML binding follows the size and the screen.
    Q_INVOKABLE static double overlayY(double nominalHeight, double gap, double characterScale);
    Q_INVOKABLE static double overlayX(double width, double stackWidth, const QRectF &screenArea);

    const PetViewEnvironment &environment() const { return m_env; }
    PetHitTestState *hitTestState() const { return m_hitTestState; }
    void setHitTestState(PetHitTestState *state);
    bool isOnScreen() const { return m_isOnScreen; }

    PetIdleLife *idleLife() { return &m_idleLife; }
    PetActions *actions() { return &m_actions; }
    PetToastState *toast() { return &m_toast; }
    PetReminderBubbleState *reminder() { return &m_reminder; }

    PetCharacter selectedCharacter() const;
    const PetCharacterPlugin &plugin() const { return selectedCharacter().plugin(); }
    QString selectedCharacterRawValue() const { return selectedCharacter().rawValue(); }
    AppLanguage language() const;
    QString languageRawValue() const { return language().rawValue(); }
    bool isChinese() const { return language() == AppLanguage::chinese; }
    double characterScale() const;
    bool isPositionLocked() const;
    bool isLaunchAtLoginEnabled() const { return m_isLaunchAtLoginEnabled; }
    bool isAuthenticated() const;
    QVariantMap artwork() const;
    QVariantList characterOptions() const;

    // On screen / off screen: starts and stops the idle life.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();

    // Context menu bindings.
    Q_INVOKABLE void setCharacterScale(double scale);
    Q_INVOKABLE void setPositionLocked(bool locked);
    Q_INVOKABLE void selectCharacter(const QString &rawValue);
    Q_INVOKABLE void selectLanguage(const QString &rawValue);
    Q_INVOKABLE void setLaunchAtLoginEnabled(bool enabled);
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void quit();
    Q_INVOKABLE void showContextMenu(QPointF globalPosition);
    // Reads the switch from the autostart entry again: it may change outside the program.
    void refreshLaunchAtLogin();
    // The tray menu's entries when no tray shows them.
    std::optional<PetViewEnvironment::TrayEntries> trayEntries() const
    {
        return m_env.trayEntries ? m_env.trayEntries() : std::nullopt;
    }

Q_SIGNALS:
    void hitTestStateChanged();
    void characterChanged();
    void languageChanged();
    void appearanceChanged();
    void isLaunchAtLoginEnabledChanged();
    void externalStateChanged();

private:
    void wire();

    PetViewEnvironment m_env;
    QPointer<PetHitTestState> m_hitTestState;
    bool m_isOnScreen = false;
    bool m_isLaunchAtLoginEnabled = false;
    // Declared last: they reach the environment while they are destroyed.
    PetIdleLife m_idleLife{*this};
    PetActions m_actions{*this};
    PetToastState m_toast{*this};
    PetReminderBubbleState m_reminder{*this};
};

} // namespace quorril
