/*
 * Declares the QML-facing interaction model: PetActionButton, a value type carrying the id,
 * localized title, icon and enabled flag of one strip or card button, and PetActions, which
 * exposes hover and overlay state, button models and texts as properties refreshed by its signals.
 * QML calls its invokables for pointer events and presses. Action lists are recomputed on each
 * read of hoverActions or cardActions, not cached.
 */
#pragma once

#include "characters/PetCharacterPlugin.h"
#include "PetDelayedTask.h"
#include "l10n/L10nKey.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace quorril {

class PetViewModel;

// One button of the hover strip or the interaction card as the view shows it.
struct PetActionButton {
    // Exposed as a QML value type, so the view reads fields from copies in the QVariantList
    // models.
    Q_GADGET
    QML_VALUE_TYPE(petActionButton)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString systemImage MEMBER systemImage)
    Q_PROPERTY(bool enabled MEMBER enabled)
public:
    QString id;
    QString title;
    QString systemImage;
    // Defaults to enabled. The models set it explicitly for each button.
    bool enabled = true;
};

// What the user can do with the character: the hover strip, clicks, the
// interaction card and the feature requests its actions post.
class PetActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the pet view model")
    Q_PROPERTY(bool isHovering READ isHovering NOTIFY isHoveringChanged)
    Q_PROPERTY(bool isQuickActionsVisible READ isQuickActionsVisible NOTIFY isQuickActionsVisibleChanged)
    Q_PROPERTY(bool isInteractionCardVisible READ isInteractionCardVisible NOTIFY isInteractionCardVisibleChanged)
    Q_PROPERTY(QVariantList hoverActions READ hoverActionsModel NOTIFY actionsChanged)
    Q_PROPERTY(QVariantList cardActions READ cardActionsModel NOTIFY actionsChanged)
    Q_PROPERTY(QString characterGlyph READ characterGlyph NOTIFY textsChanged)
    Q_PROPERTY(double interactionGlyphFontSize READ interactionGlyphFontSize NOTIFY textsChanged)
    Q_PROPERTY(QString cardTitle READ cardTitle NOTIFY textsChanged)
    Q_PROPERTY(QString cardPrompt READ cardPrompt NOTIFY textsChanged)

public:
    // Keeps a reference, so the view model must outlive this object.
    explicit PetActions(PetViewModel &pet);
    ~PetActions() override;

    bool isHovering() const { return m_isHovering; }
    bool isQuickActionsVisible() const { return m_isQuickActionsVisible; }
    bool isInteractionCardVisible() const { return m_isInteractionCardVisible; }

    // Filtered by whether the environment reports an update, and also used to resolve strip
    // presses.
    QList<PetPluginAction> visibleHoverActions() const;
    QVariantList hoverActionsModel() const;
    QVariantList cardActionsModel() const;
    QString characterGlyph() const;
    double interactionGlyphFontSize() const;
    QString cardTitle() const;
    QString cardPrompt() const;

    // Coordinates are in the view, with (155, 205) meaning looking straight ahead.
    Q_INVOKABLE void handleHover(double x, double y);
    Q_INVOKABLE void handleHoverEnded();
    // A count of 2 or more requests a conversation at once. Otherwise the card opens after 240 ms.
    Q_INVOKABLE void handlePrimaryClick(int count);
    Q_INVOKABLE void presentInteractionCard();
    Q_INVOKABLE void closeInteractionCard();
    // A hover-strip button or a card cell pressed directly.
    Q_INVOKABLE void pressHoverAction(const QString &id);
    Q_INVOKABLE void pressCardAction(const QString &id);
    // A card action routed by the hosting view.
    Q_INVOKABLE void performInteractionCardAction(const QString &id);
    // Re-checks update availability and the idle-conversation rule itself, so callers can skip
    // them.
    void performPluginAction(const PetPluginAction &action);
    void showPluginMessage(const QString &systemImage, L10nKey messageKey);

    Q_INVOKABLE void requestConversation();
    Q_INVOKABLE void requestMeditation();
    Q_INVOKABLE void requestDailyFortune();
    Q_INVOKABLE void requestMusicPlayer();
    Q_INVOKABLE void requestDailyAlmanacReminder();
    Q_INVOKABLE void requestAppUpdate();

    // Also mirrors the value into the hit-test state and the feature activity.
    void setQuickActionsVisible(bool value);
    void setInteractionCardVisible(bool value);
    // Ends a pending single click (its card would open later).
    void cancelPendingClick();

Q_SIGNALS:
    void isHoveringChanged();
    void isQuickActionsVisibleChanged();
    void isInteractionCardVisibleChanged();
    void actionsChanged();
    void textsChanged();

private:
    void wire();
    const PetCharacterPlugin &plugin() const;
    PetPluginActionContext pluginActionContext();
    void requestFeature(const char *notificationName);
    QVariantList actionsModel(const QList<PetPluginAction> &actions, bool hover) const;
    bool canStartAvailableUpdate() const;
    bool isReplying() const;

    PetViewModel &m_pet;
    bool m_isHovering = false;
    bool m_isQuickActionsVisible = false;
    bool m_isInteractionCardVisible = false;
    // Hides the strip 1.2 s after hover ends, unless hover has resumed.
    PetDelayedTask m_hoverHideTask;
    // Opens the card 240 ms after a single click, unless a second click cancels it.
    PetDelayedTask m_singleClickTask;
};

} // namespace quorril
