#pragma once

#include "FortuneFormDraftFields.h"
#include "FortuneTellingPeriod.h"

#include <QByteArray>
#include <QStringList>

namespace quorril {

// What the fortune-telling form restores when it is shown again.
struct FortuneTellingFormDraft : FortuneFormDraftFields {
    std::optional<FortuneTellingPeriod> period;

    QByteArray toJson() const;
    static std::optional<FortuneTellingFormDraft> fromJson(const QByteArray &json);

    friend bool operator==(const FortuneTellingFormDraft &, const FortuneTellingFormDraft &) = default;
};

// The draft of each device, under "quorril.fortuneTelling.formDraft.imei.<identity>".
namespace FortuneTellingFormDraftStore {
inline const QString keyPrefix = QStringLiteral("quorril.fortuneTelling.formDraft");
std::optional<FortuneTellingFormDraft> load(const std::optional<QString> &deviceIMEI, const Preferences &preferences);
void save(const FortuneTellingFormDraft &draft, const std::optional<QString> &deviceIMEI, Preferences &preferences);
} // namespace FortuneTellingFormDraftStore

// The user's own tags of each device, in saved order, under
// "quorril.fortuneTelling.customTopics.imei.<identity>"; written whole.
namespace FortuneTellingCustomTopicStore {
inline const QString keyPrefix = QStringLiteral("quorril.fortuneTelling.customTopics");
QStringList load(const std::optional<QString> &deviceIMEI, const Preferences &preferences);
void save(const QStringList &topics, const std::optional<QString> &deviceIMEI, Preferences &preferences);
} // namespace FortuneTellingCustomTopicStore

} // namespace quorril
