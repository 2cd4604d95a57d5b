/*
 * Holds preferences in memory and writes them to one file once changes settle. Plain values sit in
 * m_contents.values as JSON. Binary data goes there as a {"$data": base64} object, or into
 * m_contents.largeData once its base64 reaches PreferencesFile::kLargeValueBytes; every setter
 * keeps a key in at most one of the two. Each change goes through scheduleWrite(), which restarts
 * a single-shot clock timer, and flush() or the destructor forces any pending save.
 */
#include "Preferences.h"

#include "Clock.h"
#include "FoundationLog.h"
#include "PrivateFiles.h"

#include <QDateTime>
#include <algorithm>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace quorril {

namespace {
// Data values are stored as {"$data": base64} so they stay apart from texts.
constexpr auto kDataTag = "$data";
} // namespace

Preferences::Preferences(QString filePath, QObject *parent)
    : Preferences(std::move(filePath), Clock::system(), parent)
{
}

Preferences::Preferences(QString filePath, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_clock(clock)
{
    // Contents are loaded before the timer exists, and load() schedules no write, so nothing is
    // saved until the first change.
    load();
    m_writeTimer = m_clock.createTimer(this);
    m_writeTimer->setSingleShot(true);
    connect(m_writeTimer, &ClockTimer::timeout, this, [this] {
        if (m_hasUnsavedChanges)
            write();
    });
}

Preferences::~Preferences()
{
    // Saves pending changes synchronously, so none are left waiting on a timer that dies with the
    // object.
    flush();
}

QString Preferences::defaultFilePath()
{
    // A non-empty environment variable replaces the standard location.
    const QString override = qEnvironmentVariable("HUSHWEND_PREFERENCES_FILE");
    if (!override.isEmpty())
        return override;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Hushwend/preferences.json";
}

Preferences &Preferences::standard()
{
    static Preferences *instance = new Preferences(defaultFilePath());
    return *instance;
}

void Preferences::load()
{
    // An empty path means a store kept only in memory: nothing is loaded, and scheduleWrite() and
    // write() do nothing.
    if (m_filePath.isEmpty())
        return;
    if (!QFile::exists(m_filePath))
        return;
    if (std::optional<PreferencesFile::Contents> contents = m_file.read(m_filePath)) {
        m_contents = std::move(*contents);
        return;
    }
    // Keep the unreadable file for the user instead of overwriting it.
    m_quarantinedPath = m_filePath + ".corrupt-" + QDateTime::currentDateTimeUtc().toString("yyyyMMddThhmmss");
    // The name carries the current UTC time from the system, not the injected clock; if the rename
    // fails, the path is cleared and the file stays where it was.
    if (!QFile::rename(m_filePath, m_quarantinedPath))
        m_quarantinedPath.clear();
    qCWarning(lcFoundation) << "preferences file unreadable, starting with defaults; kept aside as"
                             << m_quarantinedPath;
}

bool Preferences::contains(const QString &key) const
{
    return m_contents.values.contains(key) || m_contents.largeData.contains(key);
}

QVariant Preferences::value(const QString &key) const
{
    // Large data is checked first, but because store() and setData() keep a key in only one map,
    // the order does not change the answer.
    if (const auto large = m_contents.largeData.constFind(key); large != m_contents.largeData.cend())
        return QByteArray::fromBase64(*large);
    const QJsonValue v = m_contents.values.value(key);
    // A tagged object comes back as bytes; any other JSON value is converted through
    // QJsonValue::toVariant.
    if (v.isObject() && v.toObject().contains(kDataTag))
        return QByteArray::fromBase64(v.toObject().value(kDataTag).toString().toLatin1());
    return v.toVariant();
}

std::optional<bool> Preferences::boolValue(const QString &key) const
{
    const QJsonValue v = m_contents.values.value(key);
    if (v.isBool())
        return v.toBool();
    // Numbers count as booleans, with any nonzero value meaning true; text does not count.
    if (v.isDouble())
        return v.toDouble() != 0;
    return std::nullopt;
}

std::optional<qint64> Preferences::integerValue(const QString &key) const
{
    const QJsonValue v = m_contents.values.value(key);
    // The default truncates a number with a fraction, so 2.7 reads as 2; booleans read as 1 and 0.
    if (v.isDouble())
        return v.toInteger(qint64(v.toDouble()));
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    return std::nullopt;
}

std::optional<double> Preferences::doubleValue(const QString &key) const
{
    const QJsonValue v = m_contents.values.value(key);
    if (v.isDouble())
        return v.toDouble();
    return std::nullopt;
}

std::optional<QString> Preferences::stringValue(const QString &key) const
{
    const QJsonValue v = m_contents.values.value(key);
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

std::optional<QStringList> Preferences::stringListValue(const QString &key) const
{
    const QJsonValue v = m_contents.values.value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList list;
    // A single item that is not text makes the whole result none rather than a partial list.
    for (const QJsonValue &item : v.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

std::optional<QByteArray> Preferences::dataValue(const QString &key) const
{
    if (const auto large = m_contents.largeData.constFind(key); large != m_contents.largeData.cend())
        return QByteArray::fromBase64(*large);
    const QJsonValue v = m_contents.values.value(key);
    if (v.isObject() && v.toObject().value(kDataTag).isString())
        return QByteArray::fromBase64(v.toObject().value(kDataTag).toString().toLatin1());
    return std::nullopt;
}

std::optional<QByteArray> Preferences::dataValueAsBase64(const QString &key) const
{
    if (const auto large = m_contents.largeData.constFind(key); large != m_contents.largeData.cend())
        return *large;
    const QJsonValue v = m_contents.values.value(key);
    if (v.isObject() && v.toObject().value(kDataTag).isString())
        return v.toObject().value(kDataTag).toString().toLatin1();
    return std::nullopt;
}

void Preferences::setBool(const QString &key, bool value) { store(key, value); }
void Preferences::setInteger(const QString &key, qint64 value) { store(key, QJsonValue(value)); }
void Preferences::setDouble(const QString &key, double value) { store(key, value); }
void Preferences::setString(const QString &key, const QString &value) { store(key, value); }
void Preferences::setStringList(const QString &key, const QStringList &value)
{
    store(key, QJsonArray::fromStringList(value));
}
void Preferences::setData(const QString &key, const QByteArray &value)
{
    QByteArray base64 = value.toBase64();
    // The size compared is that of the base64 text, about four thirds of the raw bytes.
    if (base64.size() < PreferencesFile::kLargeValueBytes) {
        store(key, QJsonObject{{kDataTag, QString::fromLatin1(base64)}});
        return;
    }
    // Removing the key from values keeps each key in one map only, just as store() does for
    // largeData.
    m_contents.values.remove(key);
    m_contents.largeData.insert(key, std::move(base64));
    scheduleWrite();
    Q_EMIT valueChanged(key);
}

void Preferences::remove(const QString &key)
{
    m_contents.values.remove(key);
    m_contents.largeData.remove(key);
    scheduleWrite();
    Q_EMIT valueChanged(key);
}

bool Preferences::copyValue(const QString &from, const QString &to)
{
    if (const auto large = m_contents.largeData.constFind(from); large != m_contents.largeData.cend()) {
        m_contents.values.remove(to);
        m_contents.largeData.insert(to, *large);
        scheduleWrite();
        Q_EMIT valueChanged(to);
        return true;
    }
    const auto found = m_contents.values.constFind(from);
    if (found == m_contents.values.constEnd())
        return false;
    // store() sends the change signal and schedules the write for this path.
    store(to, *found);
    return true;
}

void Preferences::store(const QString &key, const QJsonValue &value)
{
    m_contents.largeData.remove(key);
    m_contents.values.insert(key, value);
    scheduleWrite();
    Q_EMIT valueChanged(key);
}

void Preferences::scheduleWrite()
{
    // Without a file no change is ever marked unsaved, so flush() returns true.
    if (m_filePath.isEmpty())
        return;
    const QDateTime now = m_clock.now();
    if (!m_hasUnsavedChanges) {
        m_hasUnsavedChanges = true;
        m_firstUnsavedChangeAt = now;
    }
    // Changes that never pause still reach the file within the longest delay.
    const auto waited = std::chrono::milliseconds(m_firstUnsavedChangeAt.msecsTo(now));
    // The delay is the quiet period, cut short so the first unsaved change is saved no later than
    // longestDelay after it was made. If quietPeriod were 1 s and longestDelay 5 s, a change 4.5 s
    // after the first unsaved one would restart the timer at 0.5 s, and a change at 6 s would
    // restart it at 0.
    m_writeTimer->start(std::clamp(longestDelay - waited, std::chrono::milliseconds(0), quietPeriod));
}

bool Preferences::flush()
{
    // Nothing is pending, so report whether the last attempted write succeeded.
    if (!m_hasUnsavedChanges)
        return m_lastWriteError.isEmpty();
    return write();
}

bool Preferences::write()
{
    // Stopped first so a pending timeout does not write the same contents a second time.
    m_writeTimer->stop();
    if (m_filePath.isEmpty())
        return true;
    QString error;
    const bool ok =
        PrivateFiles::writeAtomically(m_filePath, PreferencesFile::text(m_contents), &error);
    // A failed write stays unsaved, so the next change or flush tries again.
    m_hasUnsavedChanges = !ok;
    // True only on the change from success to failure, so a run of failures emits
    // writesStartedFailing once, until a write succeeds again.
    const bool startedFailing = !ok && m_lastWriteError.isEmpty();
    if (ok) {
        m_lastWriteError.clear();
    } else {
        m_lastWriteError = error.isEmpty() ? QStringLiteral("unknown error") : error;
        qCWarning(lcFoundation) << "could not save preferences:" << m_lastWriteError;
    }
    Q_EMIT written();
    if (startedFailing)
        Q_EMIT writesStartedFailing();
    return ok;
}

} // namespace quorril
