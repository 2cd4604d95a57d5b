/*
 * Presents the delivery center's current reminder to QML as a bubble: whether one exists, its text
 * without the thinking preface, its image URL, its symbol and whether the caption is expanded. The
 * constructor connects language changes and the center's queueChanged, and routes three
 * notifications to enqueueing a delivery, dismissing the current one and opening its image. When
 * the queue becomes non-empty, queueChanged expands the caption, clears the toast, hides the
 * interaction card and quick actions, and marks an interaction. The hit-test state is kept in step
 * with bubble visibility and caption state. Each getter reads the center afresh, which is why
 * every reminder property shares the single reminderChanged notify signal.
 */
#include "PetReminderBubbleState.h"

#include "PetViewModel.h"
#include "common/NotificationNames.h"
#include "l10n/L10n.h"
#include "foundation/NotificationCenter.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"
#include "reminders/DailyAlmanacReminderText.h"

namespace quorril {

namespace Names = NotificationNames;

namespace {
// A fortune gets the sun symbol and the fortune titles; every other content kind falls back to the
// almanac's calendar variants.
bool isFortune(const DailyAlmanacReminderDelivery &delivery)
{
    return delivery.contentKind == PetReminderContentKind::dailyFortune;
}

std::optional<DailyAlmanacReminderDelivery> currentDelivery(const PetViewEnvironment &env)
{
    // With no delivery center this yields nullopt, so the getters return empty values instead of
    // dereferencing null.
    return env.deliveries ? env.deliveries->current() : std::nullopt;
}
} // namespace

PetReminderBubbleState::PetReminderBubbleState(PetViewModel &pet)
    : m_pet(pet)
{
    const PetViewEnvironment &env = m_pet.environment();
    // A language switch re-emits reminderChanged, so QML re-reads every reminder property.
    connect(&m_pet, &PetViewModel::languageChanged, this, &PetReminderBubbleState::reminderChanged);
    // The queue is connected only when a delivery center exists at construction time.
    if (env.deliveries)
        connect(env.deliveries, &DailyAlmanacReminderDeliveryCenter::queueChanged, this,
                &PetReminderBubbleState::queueChanged);
    // env.center is dereferenced without a check, so the environment must supply a notification
    // center.
    NotificationCenter &center = *env.center;
    center.addObserver(QString::fromLatin1(Names::quorrilDailyAlmanacReminderDue), this,
                       [this](const Notification &note) {
                           // The center is looked up at delivery time, not captured, so a missing
                           // center only drops the note.
                           DailyAlmanacReminderDeliveryCenter *deliveries = m_pet.environment().deliveries;
                           // Notes whose payload is not a DailyAlmanacReminderDelivery are
                           // ignored.
                           if (!deliveries
                               || note.object.metaType() != QMetaType::fromType<DailyAlmanacReminderDelivery>())
                               return;
                           deliveries->enqueue(note.object.value<DailyAlmanacReminderDelivery>());
                       });
    center.addObserver(QString::fromLatin1(Names::quorrilDismissReminderBubble), this,
                       [this](const Notification &) { dismissCurrentDelivery(); });
    center.addObserver(QString::fromLatin1(Names::quorrilOpenReminderImage), this,
                       [this](const Notification &) { openCurrentImage(); });
}

bool PetReminderBubbleState::hasReminder() const
{
    const PetViewEnvironment &env = m_pet.environment();
    return env.deliveries && env.deliveries->hasCurrent();
}

QString PetReminderBubbleState::text() const
{
    const auto current = currentDelivery(m_pet.environment());
    return current ? DailyAlmanacReminderText::removingThinkingPreface(current->text) : QString();
}

QUrl PetReminderBubbleState::imageURL() const
{
    const auto current = currentDelivery(m_pet.environment());
    return current ? current->imageURL : QUrl();
}

QString PetReminderBubbleState::symbol() const
{
    const auto current = currentDelivery(m_pet.environment());
    return current && isFortune(*current) ? QStringLiteral("sun.max.fill") : QStringLiteral("calendar");
}

void PetReminderBubbleState::publishToHitTesting()
{
    // Without a hit-test state nothing is published; this call pushes both visibility and caption
    // state at once.
    if (PetHitTestState *state = m_pet.hitTestState()) {
        state->setReminderBubbleVisible(hasReminder());
        state->setReminderCaptionExpanded(m_isCaptionExpanded);
    }
}

void PetReminderBubbleState::setCaptionExpanded(bool value)
{
    // Repeated values return early, so neither the hit-test state nor QML sees a redundant change.
    if (m_isCaptionExpanded == value)
        return;
    m_isCaptionExpanded = value;
    if (PetHitTestState *state = m_pet.hitTestState())
        state->setReminderCaptionExpanded(value);
    Q_EMIT isCaptionExpandedChanged();
}

void PetReminderBubbleState::queueChanged()
{
    // Read once, so the hit-test update, the overlay clearing and the interaction mark all act on
    // the same answer.
    const bool nonEmpty = hasReminder();
    if (PetHitTestState *state = m_pet.hitTestState()) {
        state->setReminderBubbleVisible(nonEmpty);
        // Stored reminder frames are cleared only when the queue empties; a non-empty queue keeps
        // them.
        if (!nonEmpty)
            state->clearReminderFrames();
    }
    // Every path into a non-empty queue re-expands the caption, even if the user had collapsed it
    // for the previous reminder.
    if (nonEmpty) {
        // A due reminder takes the place of every other overlay.
        setCaptionExpanded(true);
        m_pet.toast()->clear();
        m_pet.actions()->setInteractionCardVisible(false);
        m_pet.actions()->setQuickActionsVisible(false);
    }
    // Emitted after the other overlays are cleared, so bindings that react to it see them already
    // hidden.
    Q_EMIT reminderChanged();
    if (nonEmpty)
        m_pet.idleLife()->markInteraction();
}

void PetReminderBubbleState::toggleCaption()
{
    setCaptionExpanded(!m_isCaptionExpanded);
}

void PetReminderBubbleState::dismissCurrentDelivery()
{
    // The guard covers both a missing center and an empty queue, so dismissCurrent is called only
    // when something is shown.
    if (hasReminder())
        m_pet.environment().deliveries->dismissCurrent();
}

void PetReminderBubbleState::openCurrentImage()
{
    const PetViewEnvironment &env = m_pet.environment();
    const auto current = currentDelivery(env);
    // Opening needs a current delivery that has an image and a preview callback; without any of
    // these, nothing happens.
    if (!current || !current->hasImage() || !env.openImagePreview)
        return;
    const bool fortune = isFortune(*current);
    const AppLanguage lang = m_pet.language();
    // The preview gets the URL, a localized title, the same symbol as the bubble and a localized
    // file name, each chosen by the fortune/almanac kind.
    env.openImagePreview(
        current->imageURL,
        L10n::text(fortune ? L10nKey::imageDailyFortuneTitle : L10nKey::imageDailyAlmanacTitle, lang),
        fortune ? QStringLiteral("sun.max.fill") : QStringLiteral("calendar"),
        L10n::text(fortune ? L10nKey::imageDailyFortuneFileName : L10nKey::imageDailyAlmanacFileName, lang));
}

} // namespace quorril
