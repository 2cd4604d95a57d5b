/*
 * Serves meditation themes, the two generated-image records and per-device chat history from the
 * service's shared state, and provides the paging and history helpers that ChatRoutes also calls.
 * registerContentRoutes seeds a history for two devices, then registers routes that each run
 * inside Account::withToken. Listings share one paging rule: pagingOf rejects out-of-range
 * numbers, answered with a 400, and pageOf slices a page counted from 1. The image routes return a
 * record the chat stored under generatedImageKey when there is one, otherwise a newly built one.
 */
#include "ContentRoutes.h"

#include "AccountRoutes.h"
#include "LocalService.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace hushwend::local {

namespace {
// Exchanges seeded per device; with a page size of 10 that gives pages of 10, 10 and 3.
constexpr int kCannedHistoryLength = 23;

// Canned theme names: a few real ones, then numbered ones when a test asks for
// more. A theme has the same identifier in both languages, as the program
// keeps its selection across a change of language.
QJsonArray meditationThemes(LocalService &service, int type)
{
    static const QStringList english{"Breath of the Mountain", "Letting Go of Worry", "Evening Stillness",
                                     "Gratitude Walk", "Body Scan for Sleep"};
    static const QStringList chinese{"山间呼吸", "放下忧虑", "黄昏静坐", "感恩漫步", "安眠身体扫描"};
    const QStringList &names = type == 1 ? chinese : english;
    // A count a test stored under meditationThemeCountKey replaces the default of five; toInt
    // falls back to the list size when the key is missing or not a number, and a count of zero or
    // less yields an empty list.
    const int count = service.state().value(Content::meditationThemeCountKey).toInt(int(names.size()));
    QJsonArray themes;
    for (int i = 0; i < count; ++i) {
        // Past the named entries names are numbered in English in both languages, e.g. the seventh
        // theme is "Theme 7".
        const QString name = i < names.size() ? names.at(i) : QStringLiteral("Theme %1").arg(i + 1);
        // Ids are position plus one; durations cycle 300, 360, 420, 480, 540 seconds, so the sixth
        // theme is back at 300.
        themes.append(QJsonObject{{"id", i + 1}, {"core_mechanism", name}, {"duration", 300 + 60 * (i % 5)}});
    }
    return themes;
}

void seedChatHistory(LocalService &service)
{
    // The whole history object is replaced first, so entries of any device from before are gone.
    service.state().insert(Content::chatHistoryKey, QJsonObject());
    const QDateTime start(QDate(2026, 1, 1), QTime(9, 0));
    for (const char *imei : {Account::aldricVennIMEI, Account::corwinThaleIMEI}) {
        // Entries are one hour apart from the same start and appended oldest first, so their
        // created_time strings sort the same as their times.
        for (int i = 0; i < kCannedHistoryLength; ++i) {
            Content::appendChatHistory(service, QString::fromLatin1(imei), QStringLiteral("Question %1").arg(i + 1),
                                       QStringLiteral("Answer %1").arg(i + 1),
                                       start.addSecs(3600 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
    }
}
} // namespace

namespace Content {

std::optional<Paging> pagingOf(const QJsonObject &body)
{
    // These bounds keep (page - 1) * pageSize at most about 1e9, far inside qint64, and cap a page
    // at 1000 items.
    constexpr qint64 maximumPage = 1'000'000, maximumPageSize = 1000;
    // toInteger gives 0 for a missing or non-integer value such as 1.5, which the lower bound
    // rejects.
    const qint64 page = body.value("page").toInteger(), pageSize = body.value("pageSize").toInteger();
    if (page < 1 || page > maximumPage || pageSize < 1 || pageSize > maximumPageSize)
        return std::nullopt;
    return Paging{page, pageSize};
}

RestReply badPaging()
{
    return RestReply::http(400, "page or page size out of range");
}

QJsonArray pageOf(const QJsonArray &all, const Paging &paging)
{
    QJsonArray slice;
    // Example: 23 items, page 3, size 10 copies indexes 20 to 22; page 4 starts at 30 and yields
    // an empty array.
    for (qint64 i = (paging.page - 1) * paging.pageSize; i < qMin<qint64>(all.size(), paging.page * paging.pageSize); ++i)
        slice.append(all.at(int(i)));
    return slice;
}

QString appendChatHistory(LocalService &service, const QString &deviceId, const QString &userMessage,
                          const QString &assistantMessage, const QString &createdTime)
{
    // The history object is read, changed and written back whole, as the state holds QJsonObject
    // values by value.
    QJsonObject history = service.state().value(chatHistoryKey).toObject();
    QJsonArray items = history.value(deviceId).toArray();
    // Ids join the last three characters of the device id with the one-based position, e.g. the
    // fifth entry of a device ending in 123 is chat-123-5.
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
    // An empty object, so every device's list reads back empty and new ids start again at 1.
    service.state().insert(chatHistoryKey, QJsonObject());
}

QString generatedImageKey(const QString &imageKind)
{
    return QStringLiteral("content.image.") + imageKind;
}

QJsonObject generatedImageRecord(LocalService &service, const QString &imageKind)
{
    // userId is fixed, imageUrl points at this service's REST port under /media/images, where
    // registerMediaRoutes serves the picture, and generatedTime is the moment of the call.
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
    // Seeding at registration means every new service starts with the canned history.
    seedChatHistory(service);
    service.addRoute("POST", "/ai/agent/listMeditationGuidancesByMeditationType", [&service](const RestRequest &request) {
        return Account::withToken(service, request, [&] {
            const QJsonObject body = request.jsonBody();
            const int type = body.value("guidanceMeditationType").toInt();
            // Only types 1 and 101 are accepted; 1 selects the Chinese names, 101 the English
            // ones.
            if (type != 1 && type != 101)
                return RestReply::failure(2244, QStringLiteral("unknown meditation type"));
            const QJsonArray all = meditationThemes(service, type);
            // Paging is checked after the type, so an unknown type is reported even when the
            // paging is also bad.
            const auto paging = Content::pagingOf(body);
            if (!paging)
                return Content::badPaging();
            return RestReply::success(QJsonObject{{"guidances", Content::pageOf(all, *paging)},
                                                  {"totalCount", all.size()},
                                                  {"currentPage", paging->page},
                                                  {"pageSize", paging->pageSize},
                                                  {"guidanceMeditationType", type}});
        });
    });

    // One GET route per image kind; each handler captures its kind by value, since the loop's
    // bindings are gone once registration ends.
    for (const auto &[path, kind] : {std::pair{"/ai/agent/getZavuriDailyAlmanacImage", "zavuri_daily_almanac_image"},
                                     std::pair{"/ai/agent/getZavuriDailyPersonalFortuneImage",
                                               "zavuri_daily_personal_fortune_image"}}) {
        const QString imageKind = QString::fromLatin1(kind);
        service.addRoute("GET", QString::fromLatin1(path), [&service, imageKind](const RestRequest &request) {
            return Account::withToken(service, request, [&] {
                const QString imei = request.query.queryItemValue(QStringLiteral("imei"));
                // The imei must be present but does not change the reply.
                if (imei.isEmpty())
                    return RestReply::failure(2244, QStringLiteral("missing imei"));
                const QString stateKey = Content::generatedImageKey(imageKind);
                // Until the chat's timer has stored a record, each request gets a record with its
                // own generatedTime.
                if (service.state().contains(stateKey))
                    return RestReply::success(service.state().value(stateKey));
                return RestReply::success(Content::generatedImageRecord(service, imageKind));
            });
        });
    }

    service.addRoute("POST", "/ai/agent/queryUserChatHistory", [&service](const RestRequest &request) {
        return Account::withToken(service, request, [&] {
            const QJsonObject body = request.jsonBody();
            const QString deviceId = body.value("deviceId").toString();
            const QString snapshot = body.value("dateStr").toString();
            // dateStr is compared as a string with created_time, so it filters by time only in the
            // same yyyy-MM-dd HH:mm:ss form.
            if (deviceId.isEmpty() || snapshot.isEmpty())
                return RestReply::failure(2244, QStringLiteral("missing device or date"));
            // Newest first, only what existed at the listing's snapshot time, so
            // later pages stay stable while new exchanges arrive.
            const QJsonArray items = service.state().value(Content::chatHistoryKey).toObject().value(deviceId).toArray();
            QJsonArray visible;
            // Walking from the end gives newest-first order straight from the stored oldest-first
            // list.
            for (auto it = items.end(); it != items.begin();) {
                --it;
                // An entry created exactly at the snapshot time is included.
                if ((*it).toObject().value("created_time").toString() <= snapshot)
                    visible.append(*it);
            }
            const auto paging = Content::pagingOf(body);
            if (!paging)
                return Content::badPaging();
            // totalCount counts only entries at or before the snapshot, not the device's whole
            // history.
            return RestReply::success(QJsonObject{{"history", Content::pageOf(visible, *paging)},
                                                  {"totalCount", visible.size()}});
        });
    });
}

} // namespace hushwend::local
