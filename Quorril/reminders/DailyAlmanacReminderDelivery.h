#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QUuid>

namespace quorril {

// What a reminder delivers: the bubble picks its icon, preview title and
// suggested file name by it.
enum class PetReminderContentKind { dailyAlmanac, dailyFortune };

QString rawValue(PetReminderContentKind kind);
PetReminderContentKind petReminderContentKind(const QString &rawValue, bool *ok = nullptr);

// One due reminder, as shown in the pet's bubble.
struct DailyAlmanacReminderDelivery {
    QUuid reminderID;
    QDateTime occurrenceDate;
    QString text;
    QUrl imageURL; // empty when the reminder has no image
    PetReminderContentKind contentKind = PetReminderContentKind::dailyAlmanac;

    bool hasImage() const { return !imageURL.isEmpty(); }
    bool operator==(const DailyAlmanacReminderDelivery &other) const = default;
};

} // namespace quorril

Q_DECLARE_METATYPE(quorril::DailyAlmanacReminderDelivery)
