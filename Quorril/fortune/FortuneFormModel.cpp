/*
 * Holds the fields both fortune forms share and exposes them to QML, leaving storage, topic tables
 * and submission to subclasses. Each edit to a kept field goes through fieldDidChange, which calls
 * the subclass's saveDraft and re-signals canSubmit; adding or removing an own topic also calls
 * saveCustomTopics. restore fills the fields from a draft without saving anything. canSubmit also
 * follows the conversation's replying state through the connection made in the constructor.
 */
#include "FortuneFormModel.h"

#include "DailyFortuneFormDefaults.h"
#include "characters/PetCharacterPlugin.h"
#include "conversation/ConversationActivityState.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"

#include <QVariantMap>
#include <algorithm>

namespace quorril {

namespace {
// Sorting gives QML a stable order, since QSet iteration order is unspecified.
QStringList sortedList(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}
} // namespace

FortuneFormModel::FortuneFormModel(FortuneFormContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_birthDate(DailyFortuneFormDefaults::birthDate())
    , m_birthTime(DailyFortuneFormDefaults::birthTime())
{
    // canSubmit depends on isReplying, so that signal is forwarded as canSubmitChanged.
    connect(&m_context.conversationActivity, &ConversationActivityState::isReplyingChanged, this,
            &FortuneFormModel::canSubmitChanged);
}

FortuneFormModel::~FortuneFormModel() = default;

void FortuneFormModel::restore(const std::optional<FortuneFormDraftFields> &draft, QStringList savedTopics)
{
    // Assigned before the draft check so the saved topics are set even without a draft, and before
    // the loop below, which filters the draft's selections against them.
    m_savedCustomTopics = std::move(savedTopics);
    if (!draft)
        return;
    m_gender = draft->gender;
    m_birthDate = draft->birthDate;
    m_birthTime = draft->birthTime;
    // A draft without topic ids means none are selected.
    m_selectedTopicIDs = draft->topicIDs.value_or(QSet<QString>());
    // A selected own topic that has been deleted since is dropped.
    for (const QString &topic : draft->selectedCustomTopics.value_or(QSet<QString>())) {
        if (m_savedCustomTopics.contains(topic))
            m_selectedCustomTopics.insert(topic);
    }
    m_customTopicDraft = draft->customTopicDraft.value_or(QString());
}

FortuneFormDraftFields FortuneFormModel::currentFields() const
{
    return {m_gender, m_birthDate, m_birthTime, m_selectedTopicIDs, m_selectedCustomTopics, m_customTopicDraft};
}

QStringList FortuneFormModel::chosenCustomTopicsInSavedOrder() const
{
    QStringList chosen;
    // Walks the saved list rather than the set so the saved order is kept; saved ["b", "a"] with
    // both selected gives ["b", "a"].
    for (const QString &topic : m_savedCustomTopics) {
        if (m_selectedCustomTopics.contains(topic))
            chosen.append(topic);
    }
    return chosen;
}

FortuneFormDraftFields FortuneFormModel::submittedFields() const
{
    const QStringList chosen = chosenCustomTopicsInSavedOrder();
    FortuneFormDraftFields fields = currentFields();
    fields.selectedCustomTopics = QSet<QString>(chosen.begin(), chosen.end());
    fields.customTopicDraft = QString();
    return fields;
}

void FortuneFormModel::fieldDidChange()
{
    // The draft is stored on every edit rather than on submit, so hiding the window loses nothing.
    saveDraft();
    Q_EMIT canSubmitChanged();
}

QStringList FortuneFormModel::selectedTopicIDList() const { return sortedList(m_selectedTopicIDs); }
QStringList FortuneFormModel::selectedCustomTopicList() const { return sortedList(m_selectedCustomTopics); }

void FortuneFormModel::setCustomTopicDraft(const QString &text)
{
    // Writing the same text again from QML causes no save and no signals.
    if (text == m_customTopicDraft)
        return;
    m_customTopicDraft = text;
    Q_EMIT customTopicDraftChanged();
    Q_EMIT canAddCustomTopicChanged();
    fieldDidChange();
}

void FortuneFormModel::chooseGender(const QString &rawValue)
{
    const auto gender = DailyFortuneGender::fromRawValue(rawValue);
    // An unknown raw value is ignored without any signal.
    if (!gender || gender == m_gender)
        return;
    m_gender = gender;
    Q_EMIT genderChanged();
    fieldDidChange();
}

bool FortuneFormModel::setBirthDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    // Today is the injected clock's date in local time; a later day is refused, as is a day such
    // as February 30.
    if (!date.isValid() || date > m_context.clock.now().toLocalTime().date())
        return false;
    // Keeps the current value's local time of day, so the date and time fields stay separate
    // QDateTimes.
    const QDateTime value(date, m_birthDate.toLocalTime().time(), Qt::LocalTime);
    // An equal value skips the save and the signals but still reports success.
    if (value != m_birthDate) {
        m_birthDate = value;
        Q_EMIT birthDateChanged();
        fieldDidChange();
    }
    return true;
}

bool FortuneFormModel::setBirthTime(int hour, int minute)
{
    const QTime time(hour, minute);
    if (!time.isValid())
        return false;
    // Keeps the day part of m_birthTime; only its hour and minute reach the request.
    const QDateTime value(m_birthTime.toLocalTime().date(), time, Qt::LocalTime);
    if (value != m_birthTime) {
        m_birthTime = value;
        Q_EMIT birthTimeChanged();
        fieldDidChange();
    }
    return true;
}

QVariantList FortuneFormModel::gendersForView()
{
    QVariantList list;
    for (const DailyFortuneGender gender : DailyFortuneGender::allCases)
        list.append(QVariant::fromValue(FortuneChoice{gender.rawValue(), rawValue(gender.titleKey())}));
    return list;
}

FieldDate FortuneFormModel::latestBirthDate() const
{
    const QDate today = m_context.clock.now().toLocalTime().date();
    return {true, today.year(), today.month(), today.day()};
}

void FortuneFormModel::toggleTopic(const QString &id)
{
    // remove returns false when the id was not selected, so one call both adds and removes; any id
    // is accepted.
    if (!m_selectedTopicIDs.remove(id))
        m_selectedTopicIDs.insert(id);
    Q_EMIT selectedTopicIDsChanged();
    fieldDidChange();
}

void FortuneFormModel::toggleCustomTopic(const QString &topic)
{
    // Only saved own topics can be toggled; any other text is ignored.
    if (!m_savedCustomTopics.contains(topic))
        return;
    if (!m_selectedCustomTopics.remove(topic))
        m_selectedCustomTopics.insert(topic);
    Q_EMIT selectedCustomTopicsChanged();
    fieldDidChange();
}

bool FortuneFormModel::canAddCustomTopic() const
{
    // Duplicates are judged after trimming and without case: with "Career" saved, " career "
    // cannot be added.
    const QString candidate = m_customTopicDraft.trimmed();
    if (candidate.isEmpty())
        return false;
    return std::none_of(m_savedCustomTopics.begin(), m_savedCustomTopics.end(), [&](const QString &saved) {
        return saved.compare(candidate, Qt::CaseInsensitive) == 0;
    });
}

void FortuneFormModel::addCustomTopic()
{
    if (!canAddCustomTopic())
        return;
    const QString topic = m_customTopicDraft.trimmed();
    // The new topic goes to the end of the saved list and is stored at once through the subclass.
    m_savedCustomTopics.append(topic);
    saveCustomTopics();
    Q_EMIT savedCustomTopicsChanged();
    // The new topic is selected and the field emptied before fieldDidChange, so the stored draft
    // holds both changes.
    m_selectedCustomTopics.insert(topic);
    m_customTopicDraft.clear();
    Q_EMIT selectedCustomTopicsChanged();
    Q_EMIT customTopicDraftChanged();
    Q_EMIT canAddCustomTopicChanged();
    fieldDidChange();
}

void FortuneFormModel::removeCustomTopic(const QString &topic)
{
    // Drops every copy; canAddCustomTopicChanged is raised because the typed text may no longer be
    // a duplicate.
    m_savedCustomTopics.removeAll(topic);
    saveCustomTopics();
    Q_EMIT savedCustomTopicsChanged();
    Q_EMIT canAddCustomTopicChanged();
    // Only a removed selection changes the draft and canSubmit, so only then is fieldDidChange
    // called.
    if (m_selectedCustomTopics.remove(topic)) {
        Q_EMIT selectedCustomTopicsChanged();
        fieldDidChange();
    }
}

bool FortuneFormModel::canSubmit() const
{
    // Blocked while the conversation is replying, without a gender, or while the subclass reports
    // missing choices; otherwise at least one preset or own topic is needed.
    if (m_context.conversationActivity.isReplying() || !m_gender || !hasFormSpecificChoices())
        return false;
    return !m_selectedTopicIDs.isEmpty() || !m_selectedCustomTopics.isEmpty();
}

// Both read the character plugin's copy on each call; the properties are CONSTANT because a form's
// character is fixed in its context.
QString FortuneFormModel::nameKey() const { return rawValue(m_context.character.plugin().copy().nameKey); }
QString FortuneFormModel::glyphKey() const { return rawValue(m_context.character.plugin().copy().glyphKey); }

AppLanguage FortuneFormModel::currentLanguage() const
{
    return AppLanguage::displayed(m_context.preferences, AppLanguage::systemPreferredLanguages());
}

} // namespace quorril
