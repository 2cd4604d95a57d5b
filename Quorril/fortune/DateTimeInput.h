#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quorril {

// A day as a date field reads it; `valid` is false for text that names none.
struct FieldDate {
    Q_GADGET
    QML_VALUE_TYPE(fieldDate)
    Q_PROPERTY(bool valid MEMBER valid)
    Q_PROPERTY(int year MEMBER year)
    Q_PROPERTY(int month MEMBER month)
    Q_PROPERTY(int day MEMBER day)
public:
    bool valid = false;
    int year = 0;
    int month = 0;
    int day = 0;
};

// A time of day as a time field reads it; `valid` is false for text that names none.
struct FieldTime {
    Q_GADGET
    QML_VALUE_TYPE(fieldTime)
    Q_PROPERTY(bool valid MEMBER valid)
    Q_PROPERTY(int hour MEMBER hour)
    Q_PROPERTY(int minute MEMBER minute)
public:
    bool valid = false;
    int hour = 0;
    int minute = 0;
};

// Reading and writing what is typed into the date and time fields:
// "yyyy-MM-dd" (the year may have fewer digits) and "HH:mm" in 24 hours.
class DateTimeInput : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Invalid for text that is not a real day.
    Q_INVOKABLE static quorril::FieldDate parseDate(const QString &text);
    // Invalid outside 00:00 to 23:59.
    Q_INVOKABLE static quorril::FieldTime parseTime(const QString &text);
    Q_INVOKABLE static QString formatDate(int year, int month, int day);
    Q_INVOKABLE static QString formatTime(int hour, int minute);
    // Whether the first day comes after the second.
    Q_INVOKABLE static bool isAfter(int year, int month, int day, int otherYear, int otherMonth, int otherDay);
    Q_INVOKABLE static int daysInMonth(int year, int month);
};

} // namespace quorril
