#pragma once

#include "PetHitTestState.h"
#include "PetIdleMotion.h"
#include "PetToast.h"
#include "PetViewEnvironment.h"
#include "l10n/AppLanguage.h"
#include "characters/PetCharacterPlugin.h"
#include "foundation/CancellationToken.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <optional>

namespace quorril {

class ClockTimer;

// The state behind PetView.qml: idle life (breathing, blinking, sleep), hover
// strip, clicks, interaction card, toasts, reminder bubble and context menu.
// The QML only draws this state and forwards input; every rule lives here.
class PetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorril::PetHitTestState *hitTestState READ hitTestState WRITE setHitTestState NOTIFY hitTestStateChanged)
    Q_PROPERTY(QString selectedCharacter READ selectedCharacterRawValue NOTIFY characterChanged)
    Q_PROPERTY(QString language READ languageRawValue NOTIFY languageChanged)
    Q_PROPERTY(bool isChinese READ isChinese NOTIFY languageChanged)
    Q_PROPERTY(bool isBlinking READ isBlinking NOTIFY isBlinkingChanged)
    Q_PROPERTY(bool isSleeping READ isSleeping NOTIFY isSleepingChanged)
    Q_PROPERTY(bool isHovering READ isHovering NOTIFY isHoveringChanged)
    Q_PROPERTY(bool isQuickActionsVisible READ isQuickActionsVisible NOTIFY isQuickActionsVisibleChanged)
    Q_PROPERTY(bool isInteractionCardVisible READ isInteractionCardVisible NOTIFY isInteractionCardVisibleChanged)
    Q_PROPERTY(bool isReminderCaptionExpanded READ isReminderCaptionExpanded NOTIFY isReminderCaptionExpandedChanged)
    Q_PROPERTY(QSizeF lookOffset READ lookOffset NOTIFY lookOffsetChanged)
    Q_PROPERTY(quorril::PetIdleMotion *motion READ motion CONSTANT)
    Q_PROPERTY(bool hasToast READ hasToast NOTIFY toastChanged)
    Q_PROPERTY(QString toastSystemImage READ toastSystemImage NOTIFY toastChanged)
    Q_PROPERTY(QString toastMessage READ toastMessage NOTIFY toastChanged)
    Q_PROPERTY(double characterScale READ characterScale NOTIFY appearanceChanged)
    Q_PROPERTY(bool isPositionLocked READ isPositionLocked NOTIFY appearanceChanged)
    Q_PROPERTY(bool isLaunchAtLoginEnabled READ isLaunchAtLoginEnabled NOTIFY isLaunchAtLoginEnabledChanged)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY externalStateChanged)
    Q_PROPERTY(QVariantList hoverActions READ hoverActionsModel NOTIFY actionsChanged)
    Q_PROPERTY(QVariantList cardActions READ cardActionsModel NOTIFY actionsChanged)
    Q_PROPERTY(QVariantMap artwork READ artwork NOTIFY characterChanged)
    Q_PROPERTY(QString characterGlyph READ characterGlyph NOTIFY textsChanged)
    Q_PROPERTY(double interactionGlyphFontSize READ interactionGlyphFontSize NOTIFY textsChanged)
    Q_PROPERTY(QString cardTitle READ cardTitle NOTIFY textsChanged)
    Q_PROPERTY(QString cardPrompt READ cardPrompt NOTIFY textsChanged)
    Q_PROPERTY(QVariantList characterOptions READ characterOptions NOTIFY textsChanged)
    Q_PROPERTY(bool hasReminder READ hasReminder NOTIFY reminderChanged)
    Q_PROPERTY(QString reminderText READ reminderText NOTIFY reminderChanged)
    Q_PROPERTY(QUrl reminderImageURL READ reminderImageURL NOTIFY reminderChanged)
    Q_PROPERTY(QString reminderSymbol READ reminderSymbol NOTIFY reminderChanged)

public:
    explicit PetViewModel(QObject *parent = nullptr);
    PetViewModel(PetViewEnvironment environment, PetHitTestState *hitTestState, QObject *parent = nullptr);
    ~PetViewModel() override;

    // Overlay heights and gaps that place the overlays above the character.
    static double overlayTop(double characterScale, double nominalHeight, double gap);
    Q_INVOKABLE double overlayY(double nominalHeight, double gap) const
    {
        return overlayTop(characterScale(), nominalHeight, gap);
    }
    static constexpr std::chrono::seconds idleLimit{120};
    static constexpr std::chrono::seconds idleCheckInterval{20};

    PetHitTestState *hitTestState() const { return m_hitTestState; }
    void setHitTestState(PetHitTestState *state);

    PetCharacter selectedCharacter() const;
    QString selectedCharacterRawValue() const { return selectedCharacter().rawValue(); }
    AppLanguage language() const;
    QString languageRawValue() const { return language().rawValue(); }
    bool isChinese() const { return language() == AppLanguage::chinese; }
    bool isBlinking() const { return m_isBlinking; }
    bool isSleeping() const { return m_isSleeping; }
    bool isHovering() const { return m_isHovering; }
    bool isQuickActionsVisible() const { return m_isQuickActionsVisible; }
    bool isInteractionCardVisible() const { return m_isInteractionCardVisible; }
    bool isReminderCaptionExpanded() const { return m_isReminderCaptionExpanded; }
    QSizeF lookOffset() const { return m_lookOffset; }
    PetIdleMotion *motion() const { return m_motion; }
    std::optional<PetToast> toast() const { return m_toast; }
    bool hasToast() const { return m_toast.has_value(); }
    QString toastSystemImage() const { return m_toast ? m_toast->systemImage : QString(); }
    QString toastMessage() const { return m_toast ? m_toast->message : QString(); }
    double characterScale() const;
    bool isPositionLocked() const;
    bool isLaunchAtLoginEnabled() const { return m_isLaunchAtLoginEnabled; }
    bool isAuthenticated() const;
    QDateTime lastInteraction() const { return m_lastInteraction; }
    QString blinkTaskID() const;

    QList<PetPluginAction> visibleHoverActions() const;
    QVariantList hoverActionsModel() const;
    QVariantList cardActionsModel() const;
    QVariantMap artwork() const;
    QString characterGlyph() const;
    double interactionGlyphFontSize() const;
    QString cardTitle() const;
    QString cardPrompt() const;
    QVariantList characterOptions() const;
    bool hasReminder() const;
    QString reminderText() const;
    QUrl reminderImageURL() const;
    QString reminderSymbol() const;

    // On screen / off screen: starts and stops the blink and long-idle tasks.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();

    Q_INVOKABLE void markInteraction();
    Q_INVOKABLE void handleHover(double x, double y);
    Q_INVOKABLE void handleHoverEnded();
    Q_INVOKABLE void handlePrimaryClick(int count);
    Q_INVOKABLE void presentInteractionCard();
    Q_INVOKABLE void closeInteractionCard();
    // A hover-strip button or a card cell pressed directly.
    Q_INVOKABLE void pressHoverAction(const QString &id);
    Q_INVOKABLE void pressCardAction(const QString &id);
    // A card action routed by the hosting view.
    Q_INVOKABLE void performInteractionCardAction(const QString &id);
    void performPluginAction(const PetPluginAction &action);
    void showPluginMessage(const QString &systemImage, L10nKey messageKey);
    void showToast(const PetToast &toast);

    Q_INVOKABLE void requestConversation();
    Q_INVOKABLE void requestMeditation();
    Q_INVOKABLE void requestDailyFortune();
    Q_INVOKABLE void requestMusicPlayer();
    Q_INVOKABLE void requestDailyAlmanacReminder();
    Q_INVOKABLE void requestAppUpdate();

    Q_INVOKABLE void toggleReminderCaption();
    Q_INVOKABLE void dismissCurrentReminderDelivery();
    Q_INVOKABLE void openCurrentReminderImage();

    // Context menu bindings.
    Q_INVOKABLE void setCharacterScale(double scale);
    Q_INVOKABLE void setPositionLocked(bool locked);
    Q_INVOKABLE void selectCharacter(const QString &rawValue);
    Q_INVOKABLE void selectLanguage(const QString &rawValue);
    Q_INVOKABLE void setLaunchAtLoginEnabled(bool enabled);
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void quit();
    Q_INVOKABLE void showContextMenu(QPointF globalPosition);

    void enterSleep();
    void wakeUp();

Q_SIGNALS:
    void hitTestStateChanged();
    void characterChanged();
    void languageChanged();
    void textsChanged();
    void actionsChanged();
    void isBlinkingChanged();
    void isSleepingChanged();
    void isHoveringChanged();
    void isQuickActionsVisibleChanged();
    void isInteractionCardVisibleChanged();
    void isReminderCaptionExpandedChanged();
    void lookOffsetChanged();
    void toastChanged();
    void appearanceChanged();
    void isLaunchAtLoginEnabledChanged();
    void externalStateChanged();
    void reminderChanged();

private:
    void wire();
    const PetCharacterPlugin &plugin() const { return selectedCharacter().plugin(); }
    PetPluginActionContext pluginActionContext();
    void requestFeature(const char *notificationName);
    QVariantList actionsModel(const QList<PetPluginAction> &actions, bool hover) const;

    void setBlinking(bool value);
    void setSleeping(bool value);
    void setQuickActionsVisible(bool value);
    void setInteractionCardVisible(bool value);
    void setReminderCaptionExpanded(bool value);
    void setLookOffset(QSizeF value);
    void setToast(std::optional<PetToast> toast);
    void cancel(std::optional<CancellationToken> &task);
    void reminderQueueChanged();
    void refreshLaunchAtLogin();
    void restartBlinkTask();
    void updateIdleMotion();

    QCoro::Task<> runBlinkLoop(CancellationToken token);
    QCoro::Task<bool> performBlink(PetBlinkProfile profile, CancellationToken token);
    QCoro::Task<> runLongIdleLoop(CancellationToken token);
    QCoro::Task<> runDelayed(std::chrono::milliseconds delay, CancellationToken token, std::function<void()> work);

    PetViewEnvironment m_env;
    QPointer<PetHitTestState> m_hitTestState;
    bool m_isOnScreen = false;
    bool m_isBlinking = false;
    bool m_isSleeping = false;
    bool m_isHovering = false;
    bool m_isQuickActionsVisible = false;
    bool m_isInteractionCardVisible = false;
    bool m_isReminderCaptionExpanded = true;
    QSizeF m_lookOffset;
    std::optional<PetToast> m_toast;
    QDateTime m_lastInteraction;
    std::optional<CancellationToken> m_hoverHideTask;
    std::optional<CancellationToken> m_singleClickTask;
    std::optional<CancellationToken> m_toastTask;
    std::optional<CancellationToken> m_blinkTask;
    std::optional<CancellationToken> m_longIdleTask;
    QString m_runningBlinkTaskID;
    bool m_isLaunchAtLoginEnabled = false;
    PetIdleMotion *m_motion = nullptr;
};

} // namespace quorril
