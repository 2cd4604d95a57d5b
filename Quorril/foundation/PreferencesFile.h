#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quorril {

// The preferences file's text. Data values ({"$data": base64}) of at least
// kLargeValueBytes are not parsed: their base64 text is kept as it is,
// decoded only when asked for and written back as it is when the file is
// written again. A file of large stored lists then costs its first window
// no decoding of them, and a write of another value no conversion of them.
class PreferencesFile {
public:
    static constexpr qsizetype kLargeValueBytes = 64 * 1024;

    struct Contents {
        QJsonObject values;
        // Base64 text of the large data values, by key.
        QHash<QString, QByteArray> largeData;
    };

    PreferencesFile();
    ~PreferencesFile();
    PreferencesFile(const PreferencesFile &) = delete;
    PreferencesFile &operator=(const PreferencesFile &) = delete;

    // The file's values; none when it cannot be read or is no JSON object.
    // The large data values refer to this object's copy of the file's text
    // (never to the file, which another program may change at any time),
    // valid until it is destroyed or reads another file.
    std::optional<Contents> read(const QString &path);

    // The text of `contents`, in pieces whose large ones are not copied.
    static QList<QByteArray> text(const Contents &contents);

private:
    QByteArray m_text;
};

} // namespace quorril
