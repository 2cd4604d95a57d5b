#include "DailyAlmanacReminderStore.h"

#include "DailyAlmanacReminderText.h"
#include "RemindersLog.h"
#include "kit/IMEIScopedStorage.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "foundation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

namespace quorril {

namespace {

std::optional<QString> trimmedIdentity(const std::optional<QString> &imei)
{
    const QString trimmed = imei.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString defaultImageDirectoryBase(const QString &folderName)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = PrivateFiles::temporaryDirectory();
    return QDir(base).filePath(QStringLiteral("Vantelle/") + folderName);
}

} // namespace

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
{
    if (m_deviceIMEI) {
        load();
        sortReminders(m_clock.now());
    }
}

QString DailyAlmanacReminderStore::storageKeyForDevice() const
{
    return m_storageKey + QStringLiteral(".imei.") + *m_deviceIMEI;
}

QString DailyAlmanacReminderStore::deviceImageFolder() const
{
    const std::optional<QString> component = IMEIScopedStorage::fileComponent(m_deviceIMEI);
    return component ? QDir(m_imageDirectoryBase).filePath(*component) : QString();
}

std::optional<DailyAlmanacReminder> DailyAlmanacReminderStore::reminder(const QUuid &id) const
{
    for (const DailyAlmanacReminder &reminder : m_reminders) {
        if (reminder.id == id)
            return reminder;
    }
    return std::nullopt;
}

bool DailyAlmanacReminderStore::selectDeviceIMEI(const std::optional<QString> &imei)
{
    const std::optional<QString> identity = trimmedIdentity(imei);
    if (identity == m_deviceIMEI)
        return false;
    m_deviceIMEI = identity;
    m_unreadable.clear();
    m_keepStoredValueAside = false;
    m_reminders.clear();
    if (m_deviceIMEI)
        load();
    sortReminders(m_clock.now());
    Q_EMIT remindersChanged();
    return true;
}

void DailyAlmanacReminderStore::load()
{
    const QString key = storageKeyForDevice();
    if (!m_preferences.contains(key))
        return;
    const std::optional<QByteArray> data = m_preferences.dataValue(key);
    const QJsonDocument document = data ? QJsonDocument::fromJson(*data) : QJsonDocument();
    if (!document.isArray()) {
        qCWarning(lcReminders) << "the stored reminder list is not a JSON array; starting empty and keeping it aside";
        m_keepStoredValueAside = true;
        return;
    }
    // Element by element: one record that cannot be read must not take the others with it.
    const QJsonArray stored = document.array();
    m_reminders.reserve(stored.size());
    for (const QJsonValue &element : stored) {
        if (std::optional<DailyAlmanacReminder> reminder = DailyAlmanacReminder::fromJson(element)) {
            if (reminder->payload && reminder->payload->imageFileName
                && !isSafeImageFileName(*reminder->payload->imageFileName))
                reminder->payload->imageFileName.reset();
            m_reminders.append(std::move(*reminder));
        } else {
            m_unreadable.append(element);
        }
    }
    if (!m_unreadable.isEmpty())
        qCWarning(lcReminders) << m_unreadable.size() << "stored reminders could not be read and are kept as they are";
}

void DailyAlmanacReminderStore::keepStoredValueAside()
{
    const QString key = storageKeyForDevice();
    const QString stamp = m_clock.now().toUTC().toString(QStringLiteral("yyyyMMddThhmmss"));
    QString aside = key + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; m_preferences.contains(aside); ++n)
        aside = key + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(n);
    if (m_preferences.copyValue(key, aside))
        qCWarning(lcReminders) << "the unreadable reminder list was kept under its key followed by" << aside.mid(key.size());
}

void DailyAlmanacReminderStore::persist()
{
    if (!m_deviceIMEI)
        return;
    if (std::exchange(m_keepStoredValueAside, false))
        keepStoredValueAside();
    QJsonArray array;
    for (const DailyAlmanacReminder &reminder : std::as_const(m_reminders))
        array.append(reminder.toJson());
    for (const QJsonValue &unreadable : std::as_const(m_unreadable))
        array.append(unreadable);
    m_preferences.setData(storageKeyForDevice(), QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void DailyAlmanacReminderStore::setReminders(QList<DailyAlmanacReminder> reminders)
{
    m_reminders = std::move(reminders);
    Q_EMIT remindersChanged();
}

void DailyAlmanacReminderStore::sortReminders(const QDateTime &now)
{
    struct Keyed {
        qint64 next;
        qint64 createdAt;
        qsizetype index;
    };
    // Without a next occurrence a reminder counts as occurring in the distant future.
    constexpr qint64 distantFuture = std::numeric_limits<qint64>::max();
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(m_reminders.size()));
    for (qsizetype i = 0; i < m_reminders.size(); ++i) {
        const std::optional<QDateTime> next = nextOccurrence(m_reminders[i], now);
        keyed.push_back({next ? next->toMSecsSinceEpoch() : distantFuture, m_reminders[i].createdAt.toMSecsSinceEpoch(), i});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        return std::tie(a.next, a.createdAt) < std::tie(b.next, b.createdAt);
    });
    QList<DailyAlmanacReminder> sorted;
    sorted.reserve(m_reminders.size());
    for (const Keyed &k : keyed)
        sorted.append(std::move(m_reminders[k.index]));
    m_reminders = std::move(sorted);
}

bool DailyAlmanacReminderStore::isSafeImageFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

void DailyAlmanacReminderStore::deleteReminder(const QUuid &id)
{
    const auto found = std::find_if(m_reminders.cbegin(), m_reminders.cend(),
                                    [&](const DailyAlmanacReminder &r) { return r.id == id; });
    if (found == m_reminders.cend())
        return;
    const std::optional<QString> image = found->payload ? found->payload->imageFileName : std::nullopt;
    QList<DailyAlmanacReminder> reminders = m_reminders;
    reminders.removeAt(found - m_reminders.cbegin());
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
    const QString name = QStringLiteral("%1-%2.image")
                             .arg(DailyAlmanacReminder::idText(reminderID))
                             .arg(occurrenceDate.toSecsSinceEpoch());
    QString error;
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
    QFile::remove(QDir(folder).filePath(*name));
}

std::optional<QUrl> DailyAlmanacReminderStore::imageURL(const DailyAlmanacReminderPayload &payload) const
{
    const QString folder = deviceImageFolder();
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
    const QDateTime fetchedAt = m_clock.now();
    QList<DailyAlmanacReminder> reminders = m_reminders;
    const auto found = std::find_if(reminders.begin(), reminders.end(),
                                    [&](const DailyAlmanacReminder &r) { return r.id == reminderID; });
    if (found == reminders.end())
        return;
    const std::optional<QString> oldName = found->payload ? found->payload->imageFileName : std::nullopt;
    const std::optional<QString> newName = saveImage(imageData, reminderID, occurrenceDate);
    // The same occurrence gives the same name: a second fetch overwrites the file in place.
    if (oldName && oldName != newName)
        removeImage(oldName);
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
