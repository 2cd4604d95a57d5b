/*
 * Connects one reminder editor in QML to a store. The constructor fills a missing clock or
 * preferences with the system ones, picks the default date, and rebuilds the rows whenever the
 * store's list or the language preference changes. Each form edit clears the add message. An
 * almanac add goes straight to the store; a fortune add is validated, then waits for the profile
 * form and stores the schedule captured at the press. Deletion takes a request and a confirmation,
 * and presenting a saved reminder hands its delivery to the notification center and the delivery
 * center.
 */
#include "DailyAlmanacReminderViewModel.h"

#include "DailyAlmanacReminderDeliveryCenter.h"
#include "DailyAlmanacReminderStore.h"
#include "ReminderEditorTexts.h"
#include "common/NotificationNames.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"

namespace quorril {

// Rows

void ReminderRowsModel::setRows(QList<Row> rows)
{
    // The whole list is replaced in one reset, so views reload every row instead of receiving
    // per-row changes.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ReminderRowsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ReminderRowsModel::data(const QModelIndex &index, int role) const
{
    // Rows out of range and unknown roles yield an empty QVariant.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case ReminderIdRole: return row.reminderId;
    case IsOnceRole: return row.isOnce;
    case TimeTextRole: return row.timeText;
    case ScheduleTextRole: return row.scheduleText;
    case HasSavedContentRole: return row.hasSavedContent;
    default: return {};
    }
}

QHash<int, QByteArray> ReminderRowsModel::roleNames() const
{
    // These are the names QML delegates use to read each role.
    return {{ReminderIdRole, "reminderId"},
            {IsOnceRole, "isOnce"},
            {TimeTextRole, "timeText"},
            {ScheduleTextRole, "scheduleText"},
            {HasSavedContentRole, "hasSavedContent"}};
}

// Editor

DailyAlmanacReminderViewModel::DailyAlmanacReminderViewModel(DailyAlmanacReminderStore &store, PetCharacter character,
                                                             PetReminderContentKind contentKind,
                                                             ProfileCollector collectFortuneProfile,
                                                             Environment environment, QObject *parent)
    : QObject(parent)
    , m_store(&store)
    , m_character(character)
    , m_contentKind(contentKind)
    , m_collectFortuneProfile(std::move(collectFortuneProfile))
    , m_environment(environment)
{
    // Missing pointers are replaced here so later uses of the clock and the preferences need no
    // null check.
    if (!m_environment.clock)
        m_environment.clock = &Clock::system();
    if (!m_environment.preferences)
        m_environment.preferences = &Preferences::standard();
    // Set after the clock is in place, since the default date is computed from now().
    m_selectedDateTime = defaultDateTime();
    connect(&store, &DailyAlmanacReminderStore::remindersChanged, this, &DailyAlmanacReminderViewModel::refreshRows);
    // Rows and the message are both rendered in the displayed language, so only the language key
    // triggers a refresh of both.
    connect(m_environment.preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(AppLanguage::preferenceKey)) {
            refreshRows();
            Q_EMIT addErrorChanged();
        }
    });
    refreshRows();
}

AppLanguage DailyAlmanacReminderViewModel::language() const
{
    return AppLanguage::displayed(*m_environment.preferences, AppLanguage::systemPreferredLanguages());
}

QDateTime DailyAlmanacReminderViewModel::now() const
{
    return m_environment.clock->now();
}

QDateTime DailyAlmanacReminderViewModel::defaultDateTime() const
{
    // With the store destroyed, the editor falls back to the system zone.
    const QTimeZone zone = m_store ? m_store->calendar().timeZone() : QTimeZone::systemTimeZone();
    return ReminderEditorTexts::defaultDateTime(now(), zone);
}

QString DailyAlmanacReminderViewModel::dateText() const
{
    const QTimeZone zone = m_store ? m_store->calendar().timeZone() : QTimeZone::systemTimeZone();
    return m_selectedDateTime.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd"));
}

QString DailyAlmanacReminderViewModel::timeText() const
{
    const QTimeZone zone = m_store ? m_store->calendar().timeZone() : QTimeZone::systemTimeZone();
    return m_selectedDateTime.toTimeZone(zone).toString(QStringLiteral("HH:mm"));
}

QList<bool> DailyAlmanacReminderViewModel::weekdayChecks() const
{
    QList<bool> checks;
    // Seven entries: index 0 for weekday 1 through index 6 for weekday 7.
    for (int day = 1; day <= 7; ++day)
        checks.append(m_repeatWeekdays.contains(day));
    return checks;
}

QString DailyAlmanacReminderViewModel::messageText() const
{
    return ReminderEditorTexts::errorText(m_addError.value_or(DailyAlmanacReminderAddResult::added), language());
}

void DailyAlmanacReminderViewModel::setAddError(std::optional<DailyAlmanacReminderAddResult> error)
{
    m_addError = error;
    Q_EMIT addErrorChanged();
}

void DailyAlmanacReminderViewModel::chooseMode(const QString &mode)
{
    // Any mode string other than repeatSchedule selects once mode.
    m_onceMode = mode != QLatin1String("repeatSchedule");
    Q_EMIT editorModeChanged();
    setAddError(std::nullopt);
}

void DailyAlmanacReminderViewModel::setSelectedDateTime(const QDateTime &date)
{
    m_selectedDateTime = date;
    Q_EMIT selectedDateTimeChanged();
    setAddError(std::nullopt);
}

bool DailyAlmanacReminderViewModel::setDateText(const QString &text)
{
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || !m_store)
        return false;
    const QTimeZone zone = m_store->calendar().timeZone();
    // Keeps the hour and minute of the selection as read in the store's zone: with 09:30 shown,
    // the new day gets minute 570. When dateAt gives none the previous selection is set again, yet
    // the message is cleared and true returned.
    const QTime time = m_selectedDateTime.toTimeZone(zone).time();
    setSelectedDateTime(m_store->calendar().dateAt(date, time.hour() * 60 + time.minute()).value_or(m_selectedDateTime));
    return true;
}

bool DailyAlmanacReminderViewModel::setTimeText(const QString &text)
{
    const QTime time = QTime::fromString(text.trimmed(), QStringLiteral("HH:mm"));
    if (!time.isValid() || !m_store)
        return false;
    // Keeps the selected day as the store's calendar counts it and replaces only hour and minute,
    // with the same fallback.
    const QDate date = m_store->calendar().day(m_selectedDateTime);
    setSelectedDateTime(m_store->calendar().dateAt(date, time.hour() * 60 + time.minute()).value_or(m_selectedDateTime));
    return true;
}

void DailyAlmanacReminderViewModel::toggleWeekday(int weekday)
{
    // No range check here; numbers outside 1 to 7 are dropped when the store builds a repeating
    // candidate.
    if (m_repeatWeekdays.contains(weekday))
        m_repeatWeekdays.remove(weekday);
    else
        m_repeatWeekdays.insert(weekday);
    Q_EMIT repeatWeekdaysChanged();
    setAddError(std::nullopt);
}

void DailyAlmanacReminderViewModel::addReminder()
{
    // With the store gone the press does nothing and the message stays as it was.
    if (!m_store)
        return;
    if (isFortune()) {
        addFortuneReminder();
        return;
    }
    const DailyAlmanacReminderAddResult result = m_onceMode
        ? m_store->addOnce(m_selectedDateTime, now(), PetReminderContentKind::dailyAlmanac, std::nullopt)
        : m_store->addRepeating(m_selectedDateTime, m_repeatWeekdays, now(), PetReminderContentKind::dailyAlmanac,
                                std::nullopt);
    finishAdd(result);
}

void DailyAlmanacReminderViewModel::finishAdd(DailyAlmanacReminderAddResult result)
{
    setAddError(result == DailyAlmanacReminderAddResult::added ? std::nullopt : std::optional(result));
    // After a once add the form returns to the default date; a repeating add keeps its time and
    // weekdays.
    if (result == DailyAlmanacReminderAddResult::added && m_onceMode) {
        m_selectedDateTime = defaultDateTime();
        Q_EMIT selectedDateTimeChanged();
    }
}

void DailyAlmanacReminderViewModel::addFortuneReminder()
{
    const bool once = m_onceMode;
    const QDateTime selected = m_selectedDateTime;
    const QSet<int> weekdays = m_repeatWeekdays;
    // Validated before the profile form appears, so a schedule the store would refuse now is
    // reported without asking for a profile.
    const DailyAlmanacReminderAddResult check =
        once ? m_store->validateOnce(selected, now()) : m_store->validateRepeating(selected, weekdays, now());
    if (check != DailyAlmanacReminderAddResult::added) {
        setAddError(check);
        return;
    }
    if (!m_collectFortuneProfile) {
        setAddError(DailyAlmanacReminderAddResult::tooSoon);
        return;
    }
    // The schedule of this press is stored, whatever the form shows meanwhile.
    QPointer<DailyAlmanacReminderViewModel> self(this);
    QPointer<DailyAlmanacReminderStore> store = m_store;
    Clock *clock = m_environment.clock;
    m_collectFortuneProfile([self, store, clock, once, selected, weekdays](const ReminderFortuneProfile &request) {
        if (!store)
            return;
        // All checks run again with the time of submission, so a schedule valid at the press can
        // still be refused as tooSoon or as a conflict.
        const QDateTime now = clock->now();
        const DailyAlmanacReminderAddResult result =
            once ? store->addOnce(selected, now, PetReminderContentKind::dailyFortune, request)
                 : store->addRepeating(selected, weekdays, now, PetReminderContentKind::dailyFortune, request);
        if (!self)
            return;
        self->setAddError(result == DailyAlmanacReminderAddResult::added ? std::nullopt : std::optional(result));
        if (result == DailyAlmanacReminderAddResult::added && once) {
            self->m_selectedDateTime = self->defaultDateTime();
            Q_EMIT self->selectedDateTimeChanged();
        }
    });
}

void DailyAlmanacReminderViewModel::requestDeletion(const QString &reminderId)
{
    // Text that is no identifier parses to the null identifier and is ignored, leaving any earlier
    // pending deletion in place.
    const QUuid id = QUuid::fromString(reminderId);
    if (id.isNull())
        return;
    m_reminderPendingDeletion = id;
    Q_EMIT pendingDeletionChanged();
}

void DailyAlmanacReminderViewModel::confirmDeletePendingReminder()
{
    if (!m_reminderPendingDeletion)
        return;
    // The pending deletion is cleared even with the store gone, which dismisses the confirmation.
    if (m_store)
        m_store->deleteReminder(*m_reminderPendingDeletion);
    setAddError(std::nullopt);
    cancelDeletion();
}

void DailyAlmanacReminderViewModel::cancelDeletion()
{
    m_reminderPendingDeletion.reset();
    Q_EMIT pendingDeletionChanged();
}

void DailyAlmanacReminderViewModel::presentSavedReminder(const QString &reminderId)
{
    if (!m_store)
        return;
    const std::optional<DailyAlmanacReminderDelivery> delivery = m_store->savedDelivery(QUuid::fromString(reminderId));
    if (!delivery)
        return;
    NotificationCenter &center =
        m_environment.notificationCenter ? *m_environment.notificationCenter : NotificationCenter::defaultCenter();
    // The same delivery goes to notification listeners and to the delivery queue; null environment
    // centers fall back to the shared ones.
    center.post(QString::fromLatin1(NotificationNames::quorrilDailyAlmanacReminderDue), QVariant::fromValue(*delivery));
    DailyAlmanacReminderDeliveryCenter &deliveries =
        m_environment.deliveryCenter ? *m_environment.deliveryCenter : DailyAlmanacReminderDeliveryCenter::shared();
    deliveries.enqueue(*delivery);
}

void DailyAlmanacReminderViewModel::refreshRows()
{
    if (!m_store)
        return;
    // Read once so every row of this rebuild uses the same language.
    const AppLanguage displayed = language();
    QList<ReminderRowsModel::Row> rows;
    for (const DailyAlmanacReminder &reminder : m_store->reminders()) {
        rows.append({reminder.idText(), reminder.scheduleKind == DailyAlmanacReminderScheduleKind::once,
                     ReminderEditorTexts::timeText(reminder.minuteOfDay, displayed),
                     ReminderEditorTexts::scheduleText(reminder, displayed, m_store->calendar().timeZone()),
                     reminder.payload.has_value()});
    }
    m_rows.setRows(std::move(rows));
    // The count property follows this signal.
    Q_EMIT rowsChanged();
}

} // namespace quorril
