#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

namespace quorril {

// Request bodies (encoded only) and reply records (decoded only) of the content
// endpoints. Reply records ignore keys they do not name; a field of the wrong
// JSON type fails the whole reply.

struct MeditationGuidanceRequest {
    qint64 guidanceMeditationType = 1; // 1 Chinese themes, 101 English themes
    qint64 page = 1;
    qint64 pageSize = 200;
    QJsonObject toJson() const;
};

struct MeditationGuidance {
    // Names are cut to this many characters, without directional formatting.
    static constexpr qsizetype maximumNameLength = 200;

    QString id;
    QString name; // JSON key "core_mechanism", else "coreMechanism"
    std::optional<qint64> duration;

    static std::optional<MeditationGuidance> fromJson(const QJsonValue &value);
    bool operator==(const MeditationGuidance &other) const = default;
};

struct MeditationGuidancePage {
    QList<MeditationGuidance> guidances;
    qint64 totalCount = 0;
    qint64 currentPage = 0;
    qint64 pageSize = 0;
    qint64 guidanceMeditationType = 0;

    static std::optional<MeditationGuidancePage> fromJson(const QJsonValue &value);
};

struct SkipToNextMusicRequest {
    QString deviceId;
    qint64 opusVoiceChatRequestType = 0;
    QString roleName;
    qint64 audioQueryType = 0; // 0 healing music, 1 singing bowls
    QJsonObject toJson() const;
};

struct SkipToNextMusicResponse {
    std::optional<bool> result;
    std::optional<qint64> previousIndex;
    std::optional<QString> previousUrl;
    std::optional<qint64> nextIndex;
    std::optional<QString> nextUrl;
    std::optional<bool> usedFallback;

    static std::optional<SkipToNextMusicResponse> fromJson(const QJsonValue &value);
};

struct BuddhaSutraAudioRequest {
    std::optional<QString> category; // left out of the body when none
    qint64 page = 1;
    qint64 pageSize = 200;
    QJsonObject toJson() const;
};

struct BuddhaSutraAudio {
    QString id;
    QString category;
    std::optional<QString> categoryEnglish;
    QString url;
    std::optional<QString> chineseName;
    std::optional<QString> englishName;

    static std::optional<BuddhaSutraAudio> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
    bool operator==(const BuddhaSutraAudio &other) const = default;
};

struct BuddhaSutraAudioPage {
    QList<BuddhaSutraAudio> audios;
    qint64 totalCount = 0;
    qint64 currentPage = 0;
    qint64 pageSize = 0;
    std::optional<QString> category;

    static std::optional<BuddhaSutraAudioPage> fromJson(const QJsonValue &value);
};

struct ChatHistoryRequest {
    qint64 loadType = 0;
    QString deviceId;
    QString dateStr; // "yyyy-MM-dd HH:mm:ss", local time
    qint64 page = 1;
    qint64 pageSize = 10;
    QJsonObject toJson() const;
};

// One question and its answer. An item without a usable "id" gets a fresh
// random identifier each time it is decoded.
struct ChatHistoryItem {
    QString id;
    std::optional<QString> userMessage;      // "user_message"
    std::optional<QString> assistantMessage; // "assistant_message"
    std::optional<QString> createdTime;      // "created_time", lenient
    std::optional<qint64> sessionItemType;   // "session_item_type"

    static std::optional<ChatHistoryItem> fromJson(const QJsonValue &value);
    bool operator==(const ChatHistoryItem &other) const = default;
};

struct ChatHistoryPage {
    QList<ChatHistoryItem> history;
    std::optional<qint64> totalCount;

    static std::optional<ChatHistoryPage> fromJson(const QJsonValue &value);
};

} // namespace quorril

Q_DECLARE_METATYPE(quorril::ChatHistoryItem)
