#pragma once

#include "FortuneFormDraftFields.h"

#include <QByteArray>
#include <QStringList>

namespace quorril {

// What the daily-fortune form restores when it is shown again.
struct DailyFortuneFormDraft : FortuneFormDraftFields {
    QByteArray toJson() const;
    static std::optional<DailyFortuneFormDraft> fromJson(const QByteArray &json);

    friend bool operator==(const DailyFortuneFormDraft &, const DailyFortuneFormDraft &) = default;
};

// The draft of each device, under "quorril.dailyFortune.formDraft.imei.<identity>".
namespace DailyFortuneFormDraftStore {
inline const QString keyPrefix = QStringLiteral("quorril.dailyFortune.formDraft");
std::optional<DailyFortuneFormDraft> load(const std::optional<QString> &deviceIMEI, const Preferences &preferences);
void save(const DailyFortuneFormDraft &draft, const std::optional<QString> &deviceIMEI, Preferences &preferences);
} // namespace DailyFortuneFormDraftStore

// The user's own topics of each device, oldest first, under
// "quorril.dailyFortune.customTopics.imei.<identity>"; written whole.
namespace DailyFortuneCustomTopicStore {
inline const QString keyPrefix = QStringLiteral("quorril.dailyFortune.customTopics");
QStringList load(const std::optional<QString> &deviceIMEI, const Preferences &preferences);
void save(const QStringList &topics, const std::optional<QString> &deviceIMEI, Preferences &preferences);
} // namespace DailyFortuneCustomTopicStore

} // namespace quorril
