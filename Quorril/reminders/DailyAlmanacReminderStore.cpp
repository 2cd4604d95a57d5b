/*
 * Keeps one device's list of daily reminders in the preferences, under the storage key joined with
 * the device IMEI, along with their fetched images in a per-device folder. The stored value is
 * decoded and parsed on a serial worker. Every reader and mutator first calls finishLoading, which
 * blocks until that job is done, while the job's queued callback emits remindersChanged if no
 * reader got there first. Mutators copy the list, change the copy, swap it in through setReminders
 * and then persist, which writes the readable reminders followed by any elements that could not be
 * read. A stored value that is not a JSON array is copied to a side key before the first write
 * replaces it.
 */
#include "DailyAlmanacReminderStore.h"

#include "DailyAlmanacReminderText.h"
#include "RemindersLog.h"
#include "common/IMEIScopedStorage.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "foundation/PrivateFiles.h"
#include "foundation/SerialExecutor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <limits>
#include <tuple>
#include <vector>

namespace quorril {

namespace {

// A blank or whitespace-only identity counts as none, and a padded one equals its trimmed form.
std::optional<QString> trimmedIdentity(const std::optional<QString> &imei)
{
    const QString trimmed = imei.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString defaultImageDirectoryBase(const QString &folderName)
{
    // Falls back to the temporary directory when the platform reports no writable data location.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = PrivateFiles::temporaryDirectory();
    return QDir(base).filePath(QStringLiteral("Vantelle/") + folderName);
}

} // namespace

// One list read in progress. The flag is shared with the worker job and its queued callback, so
// both can see that the read was abandoned after this struct is gone.
struct DailyAlmanacReminderStore::Loading {
    QFuture<StoredList> list;
    std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
};

DailyAlmanacReminderStore::DailyAlmanacReminderStore(Preferences &preferences, Options options, Clock &clock,
                                                     QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_storageKey(std::move(options.storageKey))
    , m_imageDirectoryBase(options.imageDirectory.isEmpty() ? defaultImageDirectoryBase(options.imageFolderName)
                                                            : options.imageDirectory)
    , m_deviceIMEI(trimmedIdentity(options.deviceIMEI))
    , m_calendar(std::move(options.calendar))
    , m_clock(clock)
    , m_worker(std::make_unique<SerialExecutor>())
{
    // With an identity known at construction, the list is read and waited for here, so the store
    // starts with its list and emits no remindersChanged; without one, it stays empty until
    // selectDeviceIMEI.
    if (m_deviceIMEI) {
        startLoading();
        finishLoading();
    }
}

DailyAlmanacReminderStore::~DailyAlmanacReminderStore()
{
    // The worker reads the preferences' text: it is done before the store goes.
    if (m_loading)
        m_loading->cancelled->store(true);
    // The flag set above lets a job that has not yet begun return empty and keeps its queued
    // callback silent.
    m_loading.reset();
    m_worker.reset();
}

const QList<DailyAlmanacReminder> &DailyAlmanacReminderStore::reminders() const
{
    // Blocks until a read in progress is done; the reference stays valid only until the list is
    // next replaced.
    finishLoading();
    return m_reminders;
}

QString DailyAlmanacReminderStore::storageKeyForDevice() const
{
    // Needs a device identity, which the shown callers ensure first: key "almanac" with identity
    // "A1" gives "almanac.imei.A1".
    return m_storageKey + QStringLiteral(".imei.") + *m_deviceIMEI;
}

QString DailyAlmanacReminderStore::deviceImageFolder() const
{
    // An empty path stands for no folder; saving, removing and looking up images all treat it that
    // way.
    const std::optional<QString> component = IMEIScopedStorage::fileComponent(m_deviceIMEI);
    return component ? QDir(m_imageDirectoryBase).filePath(*component) : QString();
}

std::optional<DailyAlmanacReminder> DailyAlmanacReminderStore::reminder(const QUuid &id) const
{
    // A linear search; the result is a copy, so later changes to the store leave it unchanged.
    for (const DailyAlmanacReminder &reminder : reminders()) {
        if (reminder.id == id)
            return reminder;
    }
    return std::nullopt;
}

bool DailyAlmanacReminderStore::selectDeviceIMEI(const std::optional<QString> &imei)
{
    const std::optional<QString> identity = trimmedIdentity(imei);
    // The same identity again changes nothing and emits nothing.
    if (identity == m_deviceIMEI)
        return false;
    // A read for the previous device is abandoned, and its callback sees the flag and stays
    // silent.
    if (m_loading)
        m_loading->cancelled->store(true);
    m_loading.reset();
    m_deviceIMEI = identity;
    m_unreadable.clear();
    m_keepStoredValueAside = false;
    m_reminders.clear();
    // Unlike in the constructor, this read is not waited for. Listeners get an empty list now and
    // another remindersChanged when the read ends, unless a reader has already waited for it.
    if (m_deviceIMEI)
        startLoading();
    Q_EMIT remindersChanged();
    return true;
}

DailyAlmanacReminderStore::StoredList DailyAlmanacReminderStore::readStoredList(const QByteArray &data,
                                                                                const ReminderCalendar &calendar,
                                                                                const QDateTime &now)
{
    StoredList list;
    // Anything other than a JSON array, including text that does not parse, leaves the list empty
    // and marked as not a list.
    QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isArray()) {
        list.isList = false;
        return list;
    }
    // Element by element: one record that cannot be read must not take the others with it.
    const QJsonArray stored = document.array();
    document = QJsonDocument();
    list.reminders.reserve(stored.size());
    for (const QJsonValue &element : stored) {
        if (std::optional<DailyAlmanacReminder> reminder = DailyAlmanacReminder::fromJson(element)) {
            // An image name with a path separator, NUL, "." or ".." is dropped, so imageURL then
            // falls back to the payload's image info.
            if (reminder->payload && reminder->payload->imageFileName
                && !isSafeImageFileName(*reminder->payload->imageFileName))
                reminder->payload->imageFileName.reset();
            list.reminders.append(std::move(*reminder));
        } else {
            list.unreadable.append(element);
        }
    }
    // Sorted on the worker, with the worker's calendar and the time at which the read began.
    sortReminders(list.reminders, calendar, now);
    return list;
}

void DailyAlmanacReminderStore::startLoading()
{
    const QString key = storageKeyForDevice();
    // With nothing stored under the key, no read starts and the list stays empty.
    if (!m_preferences.contains(key))
        return;
    std::optional<QByteArray> base64 = m_preferences.dataValueAsBase64(key);
    // A value that cannot be read as data is handled like one that is not a list: the store starts
    // empty and keeps the value aside on the next write.
    if (!base64) {
        apply(StoredList{{}, {}, false});
        return;
    }
    m_loading = std::make_unique<Loading>();
    // A calendar of the worker's own: a calendar's copies share what it has worked out.
    const ReminderCalendar calendar(m_calendar.timeZone());
    m_loading->list = m_worker->run([this, base64 = std::move(*base64), calendar, now = m_clock.now(),
                                     cancelled = m_loading->cancelled]() mutable {
        // An abandoned read skips decoding and parsing.
        if (cancelled->load())
            return StoredList();
        // The encoded copy is released as soon as it has been decoded.
        const QByteArray data = QByteArray::fromBase64(std::exchange(base64, QByteArray()));
        StoredList list = readStoredList(data, calendar, now);
        // Dropped with the store, which waits for this job before it goes.
        QMetaObject::invokeMethod(
            this,
            [this, cancelled] {
                // Nothing is done if the read was abandoned or a reader already waited for it,
                // which also applied the list.
                if (cancelled->load() || !m_loading)
                    return;
                finishLoading();
                Q_EMIT remindersChanged();
            },
            Qt::QueuedConnection);
        return list;
    });
}

void DailyAlmanacReminderStore::finishLoading() const
{
    if (!m_loading)
        return;
    // The list is the stored one all along; only when it is in memory changes.
    auto *self = const_cast<DailyAlmanacReminderStore *>(this);
    // Moved out before waiting, so the queued callback that follows finds no load and neither
    // applies nor emits a second time.
    const std::unique_ptr<Loading> loading = std::move(self->m_loading);
    loading->list.waitForFinished();
    self->apply(loading->list.takeResult());
}

void DailyAlmanacReminderStore::apply(StoredList list)
{
    m_reminders = std::move(list.reminders);
    m_unreadable = std::move(list.unreadable);
    // The flag is only set here; persist clears it when it copies the old value aside.
    if (!list.isList) {
        qCWarning(lcReminders) << "the stored reminder list is not a JSON array; starting empty and keeping it aside";
        m_keepStoredValueAside = true;
    }
    if (!m_unreadable.isEmpty())
        qCWarning(lcReminders) << m_unreadable.size() << "stored reminders could not be read and are kept as they are";
}

void DailyAlmanacReminderStore::keepStoredValueAside()
{
    const QString key = storageKeyForDevice();
    // The side key is the key, ".unreadable-" and the UTC time; if that is taken, "-2", "-3" and
    // so on are added after the stamp until a free key is found.
    const QString stamp = m_clock.now().toUTC().toString(QStringLiteral("yyyyMMddThhmmss"));
    QString aside = key + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; m_preferences.contains(aside); ++n)
        aside = key + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(n);
    // The stored value itself stays in place here; persist overwrites it right afterwards.
    if (m_preferences.copyValue(key, aside))
        qCWarning(lcReminders) << "the unreadable reminder list was kept under its key followed by" << aside.mid(key.size());
}

void DailyAlmanacReminderStore::persist()
{
    // Without a device identity, nothing is written.
    if (!m_deviceIMEI)
        return;
    // A read in progress is completed first, so the write carries the stored list and its
    // unreadable elements rather than the empty list held during the read.
    finishLoading();
    if (std::exchange(m_keepStoredValueAside, false))
        keepStoredValueAside();
    QJsonArray array;
    for (const DailyAlmanacReminder &reminder : std::as_const(m_reminders))
        array.append(reminder.toJson());
    // Unreadable elements are written back unchanged after the readable ones, so they survive
    // every write, though not in their original positions.
    for (const QJsonValue &unreadable : std::as_const(m_unreadable))
        array.append(unreadable);
    m_preferences.setData(storageKeyForDevice(), QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Only replaces the list and signals; each shown mutator calls persist itself afterwards.
void DailyAlmanacReminderStore::setReminders(QList<DailyAlmanacReminder> reminders)
{
    m_reminders = std::move(reminders);
    Q_EMIT remindersChanged();
}

void DailyAlmanacReminderStore::sortReminders(const QDateTime &now)
{
    sortReminders(m_reminders, m_calendar, now);
}

void DailyAlmanacReminderStore::sortReminders(QList<DailyAlmanacReminder> &reminders, const ReminderCalendar &calendar,
                                              const QDateTime &now)
{
    struct Keyed {
        qint64 next;
        qint64 createdAt;
        qsizetype index;
    };
    // Without a next occurrence a reminder counts as occurring in the distant future.
    constexpr qint64 distantFuture = std::numeric_limits<qint64>::max();
    // Each next occurrence is worked out once and kept with the reminder's index, rather than
    // recomputed in every comparison.
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(reminders.size()));
    for (qsizetype i = 0; i < reminders.size(); ++i) {
        const std::optional<QDateTime> next = nextOccurrence(calendar, reminders[i], now);
        keyed.push_back({next ? next->toMSecsSinceEpoch() : distantFuture, reminders[i].createdAt.toMSecsSinceEpoch(), i});
    }
    // Earlier next occurrence first, then earlier creation, and the stable sort keeps list order
    // for full ties. Example: reminders due at 09:00 and 08:00 come out as 08:00 then 09:00, and
    // one without a next occurrence ends up last.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        return std::tie(a.next, a.createdAt) < std::tie(b.next, b.createdAt);
    });
    QList<DailyAlmanacReminder> sorted;
    sorted.reserve(reminders.size());
    for (const Keyed &k : keyed)
        sorted.append(std::move(reminders[k.index]));
    reminders = std::move(sorted);
}

bool DailyAlmanacReminderStore::isSafeImageFileName(const QString &name)
{
    // Rejects names that are empty, "." or "..", or that contain '/', '\\' or NUL, so a stored
    // name can only denote a single entry inside the device folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

void DailyAlmanacReminderStore::deleteReminder(const QUuid &id)
{
    finishLoading();
    const auto found = std::find_if(m_reminders.cbegin(), m_reminders.cend(),
                                    [&](const DailyAlmanacReminder &r) { return r.id == id; });
    if (found == m_reminders.cend())
        return;
    // The image name is read before the list changes, because found points into the list that
    // setReminders replaces.
    const std::optional<QString> image = found->payload ? found->payload->imageFileName : std::nullopt;
    QList<DailyAlmanacReminder> reminders = m_reminders;
    reminders.removeAt(found - m_reminders.cbegin());
    // The file goes before the list is written; removal is skipped quietly when there is no name
    // or no folder, or the name is rejected.
    removeImage(image);
    setReminders(std::move(reminders));
    persist();
}

std::optional<QString> DailyAlmanacReminderStore::saveImage(const QByteArray &data, const QUuid &reminderID,
                                                            const QDateTime &occurrenceDate)
{
    const QString folder = deviceImageFolder();
    if (data.isEmpty() || folder.isEmpty())
        return std::nullopt;
    // Named from the reminder id and the occurrence in seconds since the epoch, as in
    // "<id>-86400.image", so each occurrence has one file name.
    const QString name = QStringLiteral("%1-%2.image")
                             .arg(DailyAlmanacReminder::idText(reminderID))
                             .arg(occurrenceDate.toSecsSinceEpoch());
    QString error;
    // The folder is made on demand; either failure is logged and gives no name, so the payload
    // keeps only its image info.
    if (!PrivateFiles::makePrivateDirectory(folder)
        || !PrivateFiles::writeAtomically(QDir(folder).filePath(name), data, &error)) {
        qCWarning(lcReminders) << "a reminder image could not be saved:" << error;
        return std::nullopt;
    }
    return name;
}

void DailyAlmanacReminderStore::removeImage(const std::optional<QString> &name)
{
    const QString folder = deviceImageFolder();
    if (!name || folder.isEmpty() || !isSafeImageFileName(*name))
        return;
    // The result of the removal is not checked.
    QFile::remove(QDir(folder).filePath(*name));
}

std::optional<QUrl> DailyAlmanacReminderStore::imageURL(const DailyAlmanacReminderPayload &payload) const
{
    const QString folder = deviceImageFolder();
    // A local copy on disk comes first; a recorded name whose file is gone falls back to the image
    // info's URL, and with neither there is no URL.
    if (payload.imageFileName && !folder.isEmpty() && isSafeImageFileName(*payload.imageFileName)) {
        const QString path = QDir(folder).filePath(*payload.imageFileName);
        if (QFileInfo(path).isFile())
            return QUrl::fromLocalFile(path);
    }
    if (payload.imageInfo)
        return payload.imageInfo->normalizedImageURL();
    return std::nullopt;
}

void DailyAlmanacReminderStore::markDelivered(const QUuid &reminderID, const QDateTime &occurrenceDate)
{
    finishLoading();
    // An unknown id changes nothing: no signal and no write.
    QList<DailyAlmanacReminder> reminders = m_reminders;
    for (DailyAlmanacReminder &reminder : reminders) {
        if (reminder.id == reminderID) {
            reminder.lastDeliveredOccurrenceDate = occurrenceDate;
            setReminders(std::move(reminders));
            persist();
            return;
        }
    }
}

std::optional<DailyAlmanacReminderDelivery> DailyAlmanacReminderStore::savedDelivery(const QUuid &reminderID) const
{
    const std::optional<DailyAlmanacReminder> found = reminder(reminderID);
    // The payload's own occurrence is used, which may be older than the reminder's next one.
    if (!found || !found->payload)
        return std::nullopt;
    const DailyAlmanacReminderPayload &payload = *found->payload;
    return DailyAlmanacReminderDelivery{found->id, payload.occurrenceDate, payload.text,
                                        imageURL(payload).value_or(QUrl()), found->contentKind};
}

void DailyAlmanacReminderStore::savePayload(const QString &text, AppLanguage language,
                                            const std::optional<ZavuriConversationImageInfo> &imageInfo,
                                            const QByteArray &imageData, const QUuid &reminderID,
                                            const QDateTime &occurrenceDate)
{
    finishLoading();
    // The fetch time is taken before any file work.
    const QDateTime fetchedAt = m_clock.now();
    QList<DailyAlmanacReminder> reminders = m_reminders;
    const auto found = std::find_if(reminders.begin(), reminders.end(),
                                    [&](const DailyAlmanacReminder &r) { return r.id == reminderID; });
    if (found == reminders.end())
        return;
    const std::optional<QString> oldName = found->payload ? found->payload->imageFileName : std::nullopt;
    // An empty or failed image save gives no new name, and the old file is then removed all the
    // same.
    const std::optional<QString> newName = saveImage(imageData, reminderID, occurrenceDate);
    // The same occurrence gives the same name: a second fetch overwrites the file in place.
    if (oldName && oldName != newName)
        removeImage(oldName);
    // The payload for this occurrence replaces any earlier one, whatever occurrence that was for,
    // and the text is stored without its thinking preface.
    found->payload = DailyAlmanacReminderPayload{occurrenceDate,
                                                 DailyAlmanacReminderText::removingThinkingPreface(text),
                                                 language,
                                                 imageInfo,
                                                 newName,
                                                 fetchedAt};
    setReminders(std::move(reminders));
    persist();
}

} // namespace quorril
