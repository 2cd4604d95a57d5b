#pragma once

#include "characters/PetCharacter.h"

#include <QCoro/QCoroTask>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class QObject;
class QWindow;

// What the application delegate calls on each feature it owns. A feature's
// controller implements its interface directly or through a small adapter in
// Quorril/app/shell, and AppFeatureFactory builds it at start-up.
namespace quorril {

// The signed-in account, the sign-in gate and the character identity.
class AccountControlling {
public:
    virtual ~AccountControlling() = default;
    // Signed in: select the current character's info; signed out: forget the selection.
    virtual void prepareForLaunch() = 0;
    virtual bool isAuthenticated() const = 0;
    // The `imei` of the current character info as stored; none without an info.
    virtual std::optional<QString> currentCharacterIMEI() const = 0;
    // Calls `onAssigned` whenever the current character info or the sign-in
    // state is assigned (also to the value it had) until `context` is gone.
    virtual void observeScope(QObject *context, std::function<void()> onAssigned) = 0;
    virtual void setOnAuthenticationRequired(std::function<void()> handler) = 0;
    virtual QCoro::Task<> refreshCharacterInfos() = 0;
    // Runs `action` now when signed in with an instance of `character`, else after sign-in.
    virtual void requireAuthentication(PetCharacter character, std::function<void()> action) = 0;
};

class PetWindowControlling {
public:
    virtual ~PetWindowControlling() = default;
    virtual void show() = 0;
    // Saves the position, then hides the pet and its edge indicator.
    virtual void hide() = 0;
    virtual void selectDeviceIMEI(const std::optional<QString> &imei) = 0;
    virtual void savePosition() = 0;
    virtual void moveToDefaultPosition() = 0;
    virtual std::optional<QRectF> petFrame() const = 0;
    // The pet panel, the one window that closing all windows leaves open.
    virtual const QWindow *panel() const = 0;
};

class ConversationWindowControlling {
public:
    virtual ~ConversationWindowControlling() = default;
    virtual void showConversation(const std::optional<QRectF> &anchor) = 0;
    // Shows the conversation, then sends `text` as a typed question once no reply is in progress.
    virtual void showConversation(const QString &sending, const std::optional<QRectF> &anchor) = 0;
    virtual void hideAll() = 0;
    // The store's clearForSignOut().
    virtual void clearForSignOut() = 0;
    // Stops the store's speech player.
    virtual void stopSpeech() = 0;
    virtual void prepareForApplicationTermination() = 0;
};

class MeditationWindowControlling {
public:
    virtual ~MeditationWindowControlling() = default;
    virtual void show(PetCharacter character) = 0;
    // The store's stop().
    virtual void stop() = 0;
    virtual void orderOut() = 0;
};

// The daily-fortune and the fortune-telling forms.
class FortuneFormWindowControlling {
public:
    virtual ~FortuneFormWindowControlling() = default;
    virtual void show(PetCharacter character) = 0;
    virtual void orderOut() = 0;
};

// What a submitted fortune form hands the delegate: the prompt, rendered when it is sent.
using FortunePromptSubmission = std::function<void(std::function<QString()> renderPrompt)>;

class LoginWindowControlling {
public:
    virtual ~LoginWindowControlling() = default;
    virtual void show() = 0;
    // Orders the panel out; completed runs the account's pending action, otherwise it is dropped.
    virtual void close(bool completed) = 0;
};

class MusicPlayerWindowControlling {
public:
    virtual ~MusicPlayerWindowControlling() = default;
    virtual void show(PetCharacter character) = 0;
    // The store's stop() and selectDeviceIMEI(_:).
    virtual void stop() = 0;
    virtual void selectDeviceIMEI(const std::optional<QString> &imei) = 0;
    virtual void orderOut() = 0;
};

class AppUpdateWindowControlling {
public:
    virtual ~AppUpdateWindowControlling() = default;
    virtual void showConfirmation() = 0;
    virtual bool isPanelVisible() const = 0;
};

class DailyAlmanacReminderWindowControlling {
public:
    virtual ~DailyAlmanacReminderWindowControlling() = default;
    virtual void show(PetCharacter character) = 0;
    virtual void close() = 0;
};

// One reminder list scoped to a device identity.
class DailyAlmanacReminderScoping {
public:
    virtual ~DailyAlmanacReminderScoping() = default;
    // Whether the scope changed (identities compare trimmed).
    virtual bool selectDeviceIMEI(const std::optional<QString> &imei) = 0;
};

class DailyAlmanacReminderScheduling {
public:
    virtual ~DailyAlmanacReminderScheduling() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// The queue of due reminders that the pet's bubble shows.
class ReminderDeliveryClearing {
public:
    virtual ~ReminderDeliveryClearing() = default;
    virtual void removeAllDeliveries() = 0;
};

} // namespace quorril
