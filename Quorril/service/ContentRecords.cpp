/*
 * Encodes the request bodies and decodes the replies of the meditation, music, sutra-audio and
 * chat-history endpoints. Each fromJson rejects a non-object and wraps the object in a
 * Json::Reader. It reads every field, then checks reader.failed() once at the end, so a single
 * rejected field returns none for the whole record. Page decoders pass their list to decodeList
 * and return none when it fails. Each request toJson builds a flat object from its fields.
 */
#include "ContentRecords.h"

#include "ServiceJson.h"
#include "foundation/JsonCoding.h"
#include "foundation/TextLimits.h"

#include <QUuid>

namespace quorril {

namespace {
const QString kId = QStringLiteral("id");
const QString kPage = QStringLiteral("page");
const QString kPageSize = QStringLiteral("pageSize");
const QString kTotalCount = QStringLiteral("totalCount");
const QString kCurrentPage = QStringLiteral("currentPage");
const QString kCategory = QStringLiteral("category");
} // namespace

QJsonObject MeditationGuidanceRequest::toJson() const
{
    // All three fields always go out, so the page defaults of 1 and 200 are sent unless changed.
    return {{QStringLiteral("guidanceMeditationType"), guidanceMeditationType}, {kPage, page}, {kPageSize, pageSize}};
}

std::optional<MeditationGuidance> MeditationGuidance::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Json::Reader reader(value.toObject());
    auto id = reader.lossyString(kId);
    if (!id)
        return std::nullopt; // a theme without an id fails the page
    MeditationGuidance guidance;
    guidance.id = *id;
    // The service writes "core_mechanism"; older replies spelt it "coreMechanism".
    const QString name = reader.lossyString(QStringLiteral("core_mechanism"))
                             .value_or(reader.lossyString(QStringLiteral("coreMechanism")).value_or(QString()));
    // With neither key usable the name is empty; directional formatting is removed before the cut,
    // so those characters do not count toward the limit, and a 250-character name keeps its first
    // 200.
    guidance.name = TextLimits::cut(TextLimits::withoutDirectionalFormatting(name), maximumNameLength);
    // Duration is the one optional field of a theme; only id is checked on its own above.
    guidance.duration = reader.integer(QStringLiteral("duration"));
    if (reader.failed())
        return std::nullopt;
    return guidance;
}

std::optional<MeditationGuidancePage> MeditationGuidancePage::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Json::Reader reader(value.toObject());
    MeditationGuidancePage page;
    if (!decodeList(reader.object().value(QStringLiteral("guidances")), page.guidances))
        return std::nullopt;
    // These four go through requireInteger into non-optional fields, unlike the item records, so
    // any one of them rejected fails the page.
    page.totalCount = reader.requireInteger(kTotalCount);
    page.currentPage = reader.requireInteger(kCurrentPage);
    page.pageSize = reader.requireInteger(kPageSize);
    page.guidanceMeditationType = reader.requireInteger(QStringLiteral("guidanceMeditationType"));
    if (reader.failed())
        return std::nullopt;
    return page;
}

QJsonObject SkipToNextMusicRequest::toJson() const
{
    return {{QStringLiteral("deviceId"), deviceId},
            {QStringLiteral("opusVoiceChatRequestType"), opusVoiceChatRequestType},
            {QStringLiteral("roleName"), roleName},
            {QStringLiteral("audioQueryType"), audioQueryType}};
}

std::optional<SkipToNextMusicResponse> SkipToNextMusicResponse::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Json::Reader reader(value.toObject());
    SkipToNextMusicResponse response;
    // Every field of this reply is optional; failure comes only from what the reader rejects.
    response.result = reader.boolean(QStringLiteral("result"));
    response.previousIndex = reader.integer(QStringLiteral("previousIndex"));
    response.previousUrl = reader.string(QStringLiteral("previousUrl"));
    response.nextIndex = reader.integer(QStringLiteral("nextIndex"));
    response.nextUrl = reader.string(QStringLiteral("nextUrl"));
    response.usedFallback = reader.boolean(QStringLiteral("usedFallback"));
    if (reader.failed())
        return std::nullopt;
    return response;
}

QJsonObject BuddhaSutraAudioRequest::toJson() const
{
    QJsonObject object{{kPage, page}, {kPageSize, pageSize}};
    if (category)
        object.insert(kCategory, *category);
    return object;
}

std::optional<BuddhaSutraAudio> BuddhaSutraAudio::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Json::Reader reader(value.toObject());
    auto id = reader.lossyString(kId);
    if (!id)
        return std::nullopt;
    BuddhaSutraAudio audio;
    audio.id = *id;
    // category is not optional in the record, so a missing one becomes an empty string.
    audio.category = reader.string(kCategory).value_or(QString());
    audio.categoryEnglish = reader.string(QStringLiteral("categoryEnglish"));
    // url is the only field besides id that is required.
    audio.url = reader.requireString(QStringLiteral("url"));
    audio.chineseName = reader.string(QStringLiteral("chineseName"));
    audio.englishName = reader.string(QStringLiteral("englishName"));
    if (reader.failed())
        return std::nullopt;
    return audio;
}

QJsonObject BuddhaSutraAudio::toJson() const
{
    // id, category and url are always written; the three optional names are written only when
    // present.
    QJsonObject object{{kId, id}, {kCategory, category}, {QStringLiteral("url"), url}};
    if (categoryEnglish)
        object.insert(QStringLiteral("categoryEnglish"), *categoryEnglish);
    if (chineseName)
        object.insert(QStringLiteral("chineseName"), *chineseName);
    if (englishName)
        object.insert(QStringLiteral("englishName"), *englishName);
    return object;
}

std::optional<BuddhaSutraAudioPage> BuddhaSutraAudioPage::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Json::Reader reader(value.toObject());
    BuddhaSutraAudioPage page;
    if (!decodeList(reader.object().value(QStringLiteral("audios")), page.audios))
        return std::nullopt;
    page.totalCount = reader.requireInteger(kTotalCount);
    page.currentPage = reader.requireInteger(kCurrentPage);
    page.pageSize = reader.requireInteger(kPageSize);
    // Unlike the other three page fields, category is optional here.
    page.category = reader.string(kCategory);
    if (reader.failed())
        return std::nullopt;
    return page;
}

QJsonObject ChatHistoryRequest::toJson() const
{
    return {{QStringLiteral("loadType"), loadType},
            {QStringLiteral("deviceId"), deviceId},
            {QStringLiteral("dateStr"), dateStr},
            {kPage, page},
            {kPageSize, pageSize}};
}

std::optional<ChatHistoryItem> ChatHistoryItem::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Json::Reader reader(value.toObject());
    ChatHistoryItem item;
    // value_or takes its argument eagerly, so a UUID is generated even when id is present; a
    // missing id yields an upper-case UUID without braces.
    item.id = reader.lossyString(kId).value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    item.userMessage = reader.string(QStringLiteral("user_message"));
    item.assistantMessage = reader.string(QStringLiteral("assistant_message"));
    item.createdTime = reader.lossyString(QStringLiteral("created_time"));
    item.sessionItemType = reader.integer(QStringLiteral("session_item_type"));
    if (reader.failed())
        return std::nullopt;
    return item;
}

std::optional<ChatHistoryPage> ChatHistoryPage::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Json::Reader reader(value.toObject());
    ChatHistoryPage page;
    if (!decodeList(reader.object().value(QStringLiteral("history")), page.history))
        return std::nullopt;
    // totalCount is optional here, unlike in the other pages, so a reply without it still decodes.
    page.totalCount = reader.integer(kTotalCount);
    if (reader.failed())
        return std::nullopt;
    return page;
}

} // namespace quorril
