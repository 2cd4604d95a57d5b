#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quorril {

// Reading and writing what is typed into the date and time fields:
// "yyyy-MM-dd" (the year may have fewer digits) and "HH:mm" in 24 hours.
class DateTimeInput : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // {valid, year, month, day}; invalid for text that is not a real day.
    Q_INVOKABLE static QVariantMap parseDate(const QString &text);
    // {valid, hour, minute}; invalid outside 00:00 to 23:59.
    Q_INVOKABLE static QVariantMap parseTime(const QString &text);
    Q_INVOKABLE static QString formatDate(int year, int month, int day);
    Q_INVOKABLE static QString formatTime(int hour, int minute);
    // Whether the first day comes after the second.
    Q_INVOKABLE static bool isAfter(int year, int month, int day, int otherYear, int otherMonth, int otherDay);
    Q_INVOKABLE static int daysInMonth(int year, int month);
};

} // namespace quorril
