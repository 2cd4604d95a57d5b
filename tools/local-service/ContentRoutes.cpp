#include "ContentRoutes.h"

#include "AccountRoutes.h"
#include "LocalService.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace hushwend::local {

namespace {
constexpr int kCannedHistoryLength = 23;

// Canned theme names: a few real ones, then numbered ones when a test asks for more.
QJsonArray meditationThemes(LocalService &service, int type)
{
    static const QStringList english{"Breath of the Mountain", "Letting Go of Worry", "Evening Stillness",
                                     "Gratitude Walk", "Body Scan for Sleep"};
    static const QStringList chinese{"山间呼吸", "放下忧虑", "黄昏静坐", "感恩漫步", "安眠身体扫描"};
    const QStringList &names = type == 1 ? chinese : english;
    const int count = service.state().value(Content::meditationThemeCountKey).toInt(int(names.size()));
    QJsonArray themes;
    for (int i = 0; i < count; ++i) {
        const QString name = i < names.size() ? names.at(i) : QStringLiteral("Theme %1").arg(i + 1);
        themes.append(QJsonObject{{"id", type * 1000 + i + 1}, {"core_mechanism", name}, {"duration", 300 + 60 * (i % 5)}});
    }
    return themes;
}

QJsonArray sutraCatalogue(LocalService &service)
{
    struct Sutra { const char *category, *categoryEnglish, *chinese, *english; };
    static const Sutra canned[] = {
        {"心经", "Heart Sutra", "般若波罗蜜多心经", "Heart Sutra"},
        {"心经", "Heart Sutra", "心经（慢诵）", "Heart Sutra (slow)"},
        {"金刚经", "Diamond Sutra", "金刚般若波罗蜜经", "Diamond Sutra"},
        {"大悲咒", "Great Compassion Mantra", "大悲咒", "Great Compassion Mantra"},
        {"药师经", "Medicine Buddha Sutra", "药师琉璃光如来本愿功德经", "Medicine Buddha Sutra"},
    };
    const int cannedCount = int(std::size(canned));
    const int count = service.state().value(Content::sutraCountKey).toInt(cannedCount);
    const QString base = QStringLiteral("http://127.0.0.1:%1/media/sutras/").arg(service.restPort());
    QJsonArray audios;
    for (int i = 0; i < count; ++i) {
        const Sutra &s = canned[i % cannedCount];
        audios.append(QJsonObject{{"id", QStringLiteral("sutra-%1").arg(i + 1)},
                                  {"category", QString::fromUtf8(s.category)},
                                  {"categoryEnglish", s.categoryEnglish},
                                  {"url", base + QStringLiteral("%1.pcm").arg(i + 1)},
                                  {"chineseName", QString::fromUtf8(s.chinese)},
                                  {"englishName", s.english}});
    }
    return audios;
}

struct Paging {
    qint64 page = 1;
    qint64 pageSize = 1;
};

// The page and page size of a listing request, or none when either lies
// outside what a real client asks for (the answer is then a 400).
std::optional<Paging> pagingOf(const QJsonObject &body)
{
    constexpr qint64 maximumPage = 1'000'000, maximumPageSize = 1000;
    const qint64 page = body.value("page").toInteger(), pageSize = body.value("pageSize").toInteger();
    if (page < 1 || page > maximumPage || pageSize < 1 || pageSize > maximumPageSize)
        return std::nullopt;
    return Paging{page, pageSize};
}

RestReply badPaging()
{
    return RestReply::http(400, "page or page size out of range");
}

// The items of one page; pages count from 1.
QJsonArray pageOf(const QJsonArray &all, const Paging &paging)
{
    QJsonArray slice;
    for (qint64 i = (paging.page - 1) * paging.pageSize; i < qMin<qint64>(all.size(), paging.page * paging.pageSize); ++i)
        slice.append(all.at(int(i)));
    return slice;
}

void seedChatHistory(LocalService &service)
{
    service.state().insert(Content::chatHistoryKey, QJsonObject());
    const QDateTime start(QDate(2026, 1, 1), QTime(9, 0));
    for (const char *imei : {Account::aldricVennIMEI, Account::corwinThaleIMEI}) {
        for (int i = 0; i < kCannedHistoryLength; ++i) {
            Content::appendChatHistory(service, QString::fromLatin1(imei), QStringLiteral("Question %1").arg(i + 1),
                                       QStringLiteral("Answer %1").arg(i + 1),
                                       start.addSecs(3600 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
    }
}

RestReply withToken(LocalService &service, const RestRequest &request, const std::function<RestReply()> &reply)
{
    return Account::authorizedEmail(service, request) ? reply() : Account::sessionInvalid();
}
} // namespace

namespace Content {

QString appendChatHistory(LocalService &service, const QString &deviceId, const QString &userMessage,
                          const QString &assistantMessage, const QString &createdTime)
{
    QJsonObject history = service.state().value(chatHistoryKey).toObject();
    QJsonArray items = history.value(deviceId).toArray();
    const QString id = QStringLiteral("chat-%1-%2").arg(deviceId.right(3)).arg(items.size() + 1);
    items.append(QJsonObject{{"id", id},
                             {"user_message", userMessage},
                             {"assistant_message", assistantMessage},
                             {"created_time", createdTime},
                             {"session_item_type", 1}});
    history.insert(deviceId, items);
    service.state().insert(chatHistoryKey, history);
    return id;
}

void clearChatHistory(LocalService &service)
{
    service.state().insert(chatHistoryKey, QJsonObject());
}

QString generatedImageKey(const QString &imageKind)
{
    return QStringLiteral("content.image.") + imageKind;
}

QJsonObject generatedImageRecord(LocalService &service, const QString &imageKind)
{
    return QJsonObject{
        {"userId", 10001},
        {"imageUrl", QStringLiteral("http://127.0.0.1:%1/media/images/%2.png").arg(service.restPort()).arg(imageKind)},
        {"generatedTime", QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {"expiresInSeconds", 86400},
        {"imageType", imageKind},
        {"imageSize", "1024x1536"}};
}

} // namespace Content

void registerContentRoutes(LocalService &service)
{
    seedChatHistory(service);
    service.addRoute("POST", "/ai/agent/listMeditationGuidancesByMeditationType", [&service](const RestRequest &request) {
        return withToken(service, request, [&] {
            const QJsonObject body = request.jsonBody();
            const int type = body.value("guidanceMeditationType").toInt();
            if (type != 1 && type != 101)
                return RestReply::failure(2244, QStringLiteral("unknown meditation type"));
            const QJsonArray all = meditationThemes(service, type);
            const auto paging = pagingOf(body);
            if (!paging)
                return badPaging();
            return RestReply::success(QJsonObject{{"guidances", pageOf(all, *paging)},
                                                  {"totalCount", all.size()},
                                                  {"currentPage", paging->page},
                                                  {"pageSize", paging->pageSize},
                                                  {"guidanceMeditationType", type}});
        });
    });

    service.addRoute("POST", "/ai/agent/skipToNextMusicAndPlay", [&service](const RestRequest &request) {
        return withToken(service, request, [&] {
            const QJsonObject body = request.jsonBody();
            if (body.value("deviceId").toString().isEmpty())
                return RestReply::failure(2244, QStringLiteral("missing device"));
            const int type = body.value("audioQueryType").toInt();
            const QString key = QStringLiteral("content.musicIndex.%1").arg(type);
            const int previous = service.state().value(key).toInt(-1);
            const int next = (previous + 1) % 3;
            service.state().insert(key, next);
            const QString base = QStringLiteral("http://127.0.0.1:%1/media/music/%2-")
                                     .arg(service.restPort())
                                     .arg(type == 1 ? QStringLiteral("bowl") : QStringLiteral("healing"));
            QJsonObject reply{{"result", true}, {"nextIndex", next}, {"nextUrl", base + QString::number(next + 1) + ".mp3"},
                              {"usedFallback", false}};
            if (previous >= 0) {
                reply.insert("previousIndex", previous);
                reply.insert("previousUrl", base + QString::number(previous + 1) + ".mp3");
            }
            return RestReply::success(reply);
        });
    });

    for (const auto &[path, kind] : {std::pair{"/ai/agent/getZavuriDailyAlmanacImage", "zavuri_daily_almanac_image"},
                                     std::pair{"/ai/agent/getZavuriDailyPersonalFortuneImage",
                                               "zavuri_daily_personal_fortune_image"}}) {
        const QString imageKind = QString::fromLatin1(kind);
        service.addRoute("GET", QString::fromLatin1(path), [&service, imageKind](const RestRequest &request) {
            return withToken(service, request, [&] {
                const QString imei = request.query.queryItemValue(QStringLiteral("imei"));
                if (imei.isEmpty())
                    return RestReply::failure(2244, QStringLiteral("missing imei"));
                const QString stateKey = Content::generatedImageKey(imageKind);
                if (service.state().contains(stateKey))
                    return RestReply::success(service.state().value(stateKey));
                return RestReply::success(Content::generatedImageRecord(service, imageKind));
            });
        });
    }

    service.addRoute("POST", "/ai/agent/listBuddhaSutraRecitationAudios", [&service](const RestRequest &request) {
        return withToken(service, request, [&] {
            const QJsonObject body = request.jsonBody();
            QJsonArray all = sutraCatalogue(service);
            const QJsonValue category = body.value("category");
            if (category.isString()) {
                QJsonArray filtered;
                for (const QJsonValue &audio : all) {
                    if (audio.toObject().value("category") == category)
                        filtered.append(audio);
                }
                all = filtered;
            }
            const auto paging = pagingOf(body);
            if (!paging)
                return badPaging();
            QJsonObject reply{{"audios", pageOf(all, *paging)},
                              {"totalCount", all.size()},
                              {"currentPage", paging->page},
                              {"pageSize", paging->pageSize}};
            if (category.isString())
                reply.insert("category", category);
            return RestReply::success(reply);
        });
    });

    service.addRoute("POST", "/ai/agent/queryUserChatHistory", [&service](const RestRequest &request) {
        return withToken(service, request, [&] {
            const QJsonObject body = request.jsonBody();
            const QString deviceId = body.value("deviceId").toString();
            const QString snapshot = body.value("dateStr").toString();
            if (deviceId.isEmpty() || snapshot.isEmpty())
                return RestReply::failure(2244, QStringLiteral("missing device or date"));
            // Newest first, only what existed at the listing's snapshot time, so
            // later pages stay stable while new exchanges arrive.
            const QJsonArray items = service.state().value(Content::chatHistoryKey).toObject().value(deviceId).toArray();
            QJsonArray visible;
            for (auto it = items.end(); it != items.begin();) {
                --it;
                if ((*it).toObject().value("created_time").toString() <= snapshot)
                    visible.append(*it);
            }
            const auto paging = pagingOf(body);
            if (!paging)
                return badPaging();
            return RestReply::success(QJsonObject{{"history", pageOf(visible, *paging)},
                                                  {"totalCount", visible.size()}});
        });
    });
}

} // namespace hushwend::local
