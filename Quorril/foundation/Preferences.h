#pragma once

#include "PreferencesFile.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <optional>

namespace quorril {

class Clock;
class ClockTimer;

// The program's user defaults: typed values (bool, integer, double, text,
// list of texts, data) kept in one JSON file under the XDG config folder.
// Every set changes the value in memory and emits valueChanged(key), also
// when the value did not change. The file is written atomically with mode
// 0600 once the values have been quiet for `quietPeriod` (at the latest
// `longestDelay` after the first unsaved change), on flush() and when the
// object goes away: an fsync costs milliseconds and must not follow every
// pointer event. A file that cannot be read or parsed is moved aside and the
// program starts with defaults.
class Preferences : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds quietPeriod{500};
    static constexpr std::chrono::milliseconds longestDelay{3000};

    // An empty path keeps the values in memory only.
    explicit Preferences(QString filePath, QObject *parent = nullptr);
    Preferences(QString filePath, Clock &clock, QObject *parent = nullptr);
    ~Preferences() override;

    // The shared instance, stored at <XDG config>/Hushwend/preferences.json.
    static Preferences &standard();
    static QString defaultFilePath();

    bool contains(const QString &key) const;
    QVariant value(const QString &key) const;

    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> integerValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QStringList> stringListValue(const QString &key) const;
    std::optional<QByteArray> dataValue(const QString &key) const;
    // A data value still in base64, for decoding it on a worker; the text may
    // refer to this object's own memory, so it must not outlive it.
    std::optional<QByteArray> dataValueAsBase64(const QString &key) const;

    bool boolean(const QString &key, bool fallback = false) const { return boolValue(key).value_or(fallback); }
    qint64 integer(const QString &key, qint64 fallback = 0) const { return integerValue(key).value_or(fallback); }
    double number(const QString &key, double fallback = 0) const { return doubleValue(key).value_or(fallback); }
    QString string(const QString &key, const QString &fallback = {}) const { return stringValue(key).value_or(fallback); }

    void setBool(const QString &key, bool value);
    void setInteger(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    void setStringList(const QString &key, const QStringList &value);
    void setData(const QString &key, const QByteArray &value);
    void remove(const QString &key);
    // Copies whatever `from` holds, of any type, to `to`; false when `from` holds nothing.
    bool copyValue(const QString &from, const QString &to);

    // Writes unsaved changes now; true when the file holds every value.
    bool flush();
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }

    QString filePath() const { return m_filePath; }
    // Where a corrupt file was moved at load, if it was.
    QString quarantinedPath() const { return m_quarantinedPath; }
    // The last write failure, empty after a successful write.
    QString lastWriteError() const { return m_lastWriteError; }
    bool isFailingToWrite() const { return !m_lastWriteError.isEmpty(); }

Q_SIGNALS:
    void valueChanged(const QString &key);
    // The file was written (successfully or not).
    void written();
    // A write failed after the last one that succeeded (or since the start):
    // once for each run of failures, however often they are retried.
    void writesStartedFailing();

private:
    void load();
    void store(const QString &key, const QJsonValue &value);
    void scheduleWrite();
    bool write();

    QString m_filePath;
    Clock &m_clock;
    ClockTimer *m_writeTimer = nullptr;
    QDateTime m_firstUnsavedChangeAt;
    bool m_hasUnsavedChanges = false;
    QString m_quarantinedPath;
    QString m_lastWriteError;
    PreferencesFile m_file;
    // Small values, and large data values as base64 text apart from them.
    PreferencesFile::Contents m_contents;
};

} // namespace quorril
