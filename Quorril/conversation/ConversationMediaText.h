#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace quorril::ConversationMediaText {

// A file-name-safe form: letters, marks and numbers of every script, "-" and
// "_" stay; every other character becomes "_". An empty text gives a fresh
// upper-case UUID, so each empty identity gets a folder of its own.
QString safeComponent(const QString &text);

// A file name stem that differs for every identifier: the safe form itself
// when it changes nothing, else the safe form, "." and a short hash.
QString uniqueFileStem(const QString &identifier);

// Lower-cased letters, marks and numbers only; the matching key of a text.
QString normalizeText(const QString &text);

// True for a name that stays inside its folder: one non-empty path
// component, not "." or "..", without separators or NUL.
bool isSingleFileName(const QString &name);

// A trimmed number of seconds since 1970, or of milliseconds from 1e12 on.
std::optional<QDateTime> numericDate(const QString &trimmed);
// Internet date and time: date, "T", time to the second, "Z" or an offset;
// no fractional seconds.
std::optional<QDateTime> internetDate(const QString &trimmed);
// "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd" in local time.
std::optional<QDateTime> localFormatDate(const QString &trimmed);
// A history item's createdTime in any of the three forms above.
std::optional<QDateTime> historyDate(const std::optional<QString> &createdTime);

QString trimmed(const std::optional<QString> &text);
// The trimmed text, or none when that is empty.
std::optional<QString> trimmedOrNone(const std::optional<QString> &text);

} // namespace quorril::ConversationMediaText
