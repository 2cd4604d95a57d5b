#pragma once

#include "DailyFortuneGender.h"
#include "foundation/JsonCoding.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <optional>

namespace quorril {

class Preferences;

// What both fortune forms keep of their fields between showings. Absent
// optionals are left out of the JSON; both dates are required.
struct FortuneFormDraftFields {
    std::optional<DailyFortuneGender> gender;
    QDateTime birthDate;
    QDateTime birthTime;
    std::optional<QSet<QString>> topicIDs;
    std::optional<QSet<QString>> selectedCustomTopics;
    std::optional<QString> customTopicDraft;

    void writeTo(QJsonObject &json) const;
    // False (and the reader failed) when a field is missing or of the wrong type.
    bool readFrom(Json::Reader &reader);

    friend bool operator==(const FortuneFormDraftFields &, const FortuneFormDraftFields &) = default;
};

// The per-device entries of a form: "<prefix>.imei.<trimmed identity>". There
// is no entry without an identity: reads give nothing and writes are skipped.
namespace FortuneFormStorage {

std::optional<QString> scopedKey(const QString &prefix, const std::optional<QString> &deviceIMEI);

std::optional<QByteArray> loadData(const Preferences &preferences, const QString &prefix,
                                   const std::optional<QString> &deviceIMEI);
void saveData(Preferences &preferences, const QString &prefix, const std::optional<QString> &deviceIMEI,
              const QByteArray &data);

// A value that is not an array made only of texts reads as no topics.
QStringList loadTopics(const Preferences &preferences, const QString &prefix,
                       const std::optional<QString> &deviceIMEI);
void saveTopics(Preferences &preferences, const QString &prefix, const std::optional<QString> &deviceIMEI,
                const QStringList &topics);

} // namespace FortuneFormStorage

} // namespace quorril

namespace quorril::FortuneFormStorage {

// A stored draft that is missing or cannot be decoded reads as none and stays as it is.
template <typename Draft>
std::optional<Draft> loadDraft(const Preferences &preferences, const QString &prefix,
                               const std::optional<QString> &deviceIMEI)
{
    const std::optional<QByteArray> data = loadData(preferences, prefix, deviceIMEI);
    if (!data)
        return std::nullopt;
    return Draft::fromJson(*data);
}

template <typename Draft>
void saveDraft(Preferences &preferences, const QString &prefix, const std::optional<QString> &deviceIMEI,
               const Draft &draft)
{
    saveData(preferences, prefix, deviceIMEI, draft.toJson());
}

} // namespace quorril::FortuneFormStorage
