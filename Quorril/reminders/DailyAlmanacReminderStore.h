#pragma once

#include "DailyAlmanacReminder.h"
#include "ReminderCalendar.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QUrl>
#include <memory>
#include <optional>

namespace quorril {

class Clock;
class Preferences;
class SerialExecutor;

// The reminders of one content kind for the signed-in device: the list the
// editor shows, kept in the preferences under "<storageKey>.imei.<device>",
// the image files of fetched content, and the marks of delivered
// occurrences. Without a device the list lives in memory only. A device's
// stored list is read on a worker once the device is selected; whatever
// needs the list before that is done waits for the rest of the reading.
class DailyAlmanacReminderStore : public QObject {
    Q_OBJECT
public:
    static constexpr auto almanacStorageKey = "quorril.dailyAlmanacReminders";
    static constexpr auto almanacImageFolderName = "DailyAlmanacReminders";
    static constexpr auto fortuneStorageKey = "quorril.dailyFortuneReminders";
    static constexpr auto fortuneImageFolderName = "DailyFortuneReminders";
    // A new reminder's first occurrence, and two reminders of one store, keep this far apart.
    static constexpr qint64 kLeadTimeSeconds = 1200;

    struct Options {
        QString storageKey;
        QString imageFolderName;
        // Overrides <data folder>/Vantelle/<imageFolderName> when set.
        QString imageDirectory;
        std::optional<QString> deviceIMEI;
        ReminderCalendar calendar;
    };

    // `preferences` outlives the store.
    DailyAlmanacReminderStore(Preferences &preferences, Options options, Clock &clock, QObject *parent = nullptr);
    ~DailyAlmanacReminderStore() override;

    const QList<DailyAlmanacReminder> &reminders() const;
    // The selected device's stored list is still being read; remindersChanged
    // follows when it is in.
    bool isLoading() const { return m_loading != nullptr; }
    const std::optional<QString> &deviceIMEI() const { return m_deviceIMEI; }
    const ReminderCalendar &calendar() const { return m_calendar; }
    const QString &storageKey() const { return m_storageKey; }
    QString imageDirectoryBase() const { return m_imageDirectoryBase; }
    // The device's image folder; empty without a device.
    QString deviceImageFolder() const;
    std::optional<DailyAlmanacReminder> reminder(const QUuid &id) const;

    // Switches to another device (identities compare trimmed; empty is none).
    // Returns whether the device changed.
    bool selectDeviceIMEI(const std::optional<QString> &imei);

    void deleteReminder(const QUuid &id);
    void markDelivered(const QUuid &reminderID, const QDateTime &occurrenceDate);
    // The local image file when it exists, else the remote address, else none.
    std::optional<QUrl> imageURL(const DailyAlmanacReminderPayload &payload) const;
    std::optional<DailyAlmanacReminderDelivery> savedDelivery(const QUuid &reminderID) const;
    void savePayload(const QString &text, AppLanguage language, const std::optional<ZavuriConversationImageInfo> &imageInfo,
                     const QByteArray &imageData, const QUuid &reminderID, const QDateTime &occurrenceDate);

    // Scheduling rules.
    std::optional<QDateTime> nextOccurrence(const DailyAlmanacReminder &reminder, const QDateTime &after) const
    {
        return nextOccurrence(m_calendar, reminder, after);
    }
    static std::optional<QDateTime> nextOccurrence(const ReminderCalendar &calendar,
                                                   const DailyAlmanacReminder &reminder, const QDateTime &after);
    // The reminder's occurrence on a calendar day of the store's zone, if it has one.
    std::optional<QDateTime> occurrenceOnDay(const DailyAlmanacReminder &reminder, const QDate &day) const;
    DailyAlmanacReminderAddResult validateOnce(const QDateTime &date, const QDateTime &now) const;
    DailyAlmanacReminderAddResult addOnce(const QDateTime &date, const QDateTime &now, PetReminderContentKind contentKind,
                                          const std::optional<ReminderFortuneProfile> &fortuneRequest);
    DailyAlmanacReminderAddResult validateRepeating(const QDateTime &time, const QSet<int> &weekdays,
                                                    const QDateTime &now) const;
    DailyAlmanacReminderAddResult addRepeating(const QDateTime &time, const QSet<int> &weekdays, const QDateTime &now,
                                               PetReminderContentKind contentKind,
                                               const std::optional<ReminderFortuneProfile> &fortuneRequest);

    // Whether a stored image name may be used: one path component, so that
    // it stays inside the device's folder.
    static bool isSafeImageFileName(const QString &name);

Q_SIGNALS:
    void remindersChanged();

private:
    struct Candidate {
        std::optional<DailyAlmanacReminder> reminder;
        DailyAlmanacReminderAddResult result;
    };

    // A stored list as read: the reminders sorted, the elements that could not be read.
    struct StoredList {
        QList<DailyAlmanacReminder> reminders;
        QList<QJsonValue> unreadable;
        bool isList = true;
    };
    struct Loading;

    QString storageKeyForDevice() const;
    static StoredList readStoredList(const QByteArray &data, const ReminderCalendar &calendar, const QDateTime &now);
    void startLoading();
    void finishLoading() const;
    void apply(StoredList list);
    void persist();
    void keepStoredValueAside();
    void sortReminders(const QDateTime &now);
    static void sortReminders(QList<DailyAlmanacReminder> &reminders, const ReminderCalendar &calendar,
                              const QDateTime &now);
    void setReminders(QList<DailyAlmanacReminder> reminders);
    std::optional<QString> saveImage(const QByteArray &data, const QUuid &reminderID, const QDateTime &occurrenceDate);
    void removeImage(const std::optional<QString> &name);

    DailyAlmanacReminder newReminder(PetReminderContentKind contentKind,
                                     const std::optional<ReminderFortuneProfile> &fortuneRequest) const;
    Candidate onceCandidate(const QDateTime &date, const QDateTime &now, PetReminderContentKind contentKind,
                            const std::optional<ReminderFortuneProfile> &fortuneRequest) const;
    Candidate repeatingCandidate(const QDateTime &time, const QSet<int> &weekdays, const QDateTime &now,
                                 PetReminderContentKind contentKind,
                                 const std::optional<ReminderFortuneProfile> &fortuneRequest) const;
    DailyAlmanacReminderAddResult store(const Candidate &candidate, const QDateTime &now);
    bool conflictsWithExistingReminder(const DailyAlmanacReminder &candidate, const QDateTime &now) const;
    bool onceConflictsWithWeekly(const DailyAlmanacReminder &once, const DailyAlmanacReminder &weekly) const;

    Preferences &m_preferences;
    QString m_storageKey;
    QString m_imageDirectoryBase;
    std::optional<QString> m_deviceIMEI;
    ReminderCalendar m_calendar;
    Clock &m_clock;
    QList<DailyAlmanacReminder> m_reminders;
    // Stored elements that could not be read, written back unchanged.
    QList<QJsonValue> m_unreadable;
    // The stored value was no list at all: it goes under a key of its own
    // before the first write replaces it.
    bool m_keepStoredValueAside = false;
    std::unique_ptr<SerialExecutor> m_worker;
    std::unique_ptr<Loading> m_loading;
};

} // namespace quorril
