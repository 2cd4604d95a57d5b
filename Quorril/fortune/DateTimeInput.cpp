/*
 * Parses and formats the text of the date and time fields and answers the small calendar questions
 * the view asks; every member is static and keeps no state.
 */
#include "DateTimeInput.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace quorril {

FieldDate DateTimeInput::parseDate(const QString &text)
{
    // Surrounding whitespace is allowed; " 1990-2-30 " matches the pattern, but QDate rejects
    // February 30, so the result is invalid.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    const QDate date = match.hasMatch()
        ? QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt())
        : QDate();
    // Year 0 does not exist in the calendar the fields show.
    if (!date.isValid() || date.year() < 1)
        return {};
    return {true, date.year(), date.month(), date.day()};
}

FieldTime DateTimeInput::parseTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    // The pattern admits "99:99"; QTime refuses hours over 23 and minutes over 59, so "24:00" is
    // invalid.
    const QTime time = match.hasMatch() ? QTime(match.captured(1).toInt(), match.captured(2).toInt()) : QTime();
    if (!time.isValid())
        return {};
    return {true, time.hour(), time.minute()};
}

QString DateTimeInput::formatDate(int year, int month, int day)
{
    // Zero-pads: (990, 3, 7) gives "0990-03-07", which parseDate reads back as the same day.
    return QString::asprintf("%04d-%02d-%02d", year, month, day);
}

QString DateTimeInput::formatTime(int hour, int minute)
{
    return QString::asprintf("%02d:%02d", hour, minute);
}

bool DateTimeInput::isAfter(int year, int month, int day, int otherYear, int otherMonth, int otherDay)
{
    return QDate(year, month, day) > QDate(otherYear, otherMonth, otherDay);
}

int DateTimeInput::daysInMonth(int year, int month)
{
    // An invalid year or month makes an invalid QDate, whose daysInMonth is 0.
    return QDate(year, month, 1).daysInMonth();
}

} // namespace quorril
