/*
 * Registers two token-guarded routes: one advances a per-type track index kept in the service
 * state and returns signed MusicMedia addresses for the new and previous track, and the other
 * lists a sutra catalogue with an optional category filter and paging. MusicMedia::of is called at
 * registration so the one media server exists before any route asks for an address.
 */
#include "AccountRoutes.h"
#include "ContentRoutes.h"
#include "LocalService.h"
#include "MusicMedia.h"

#include <QJsonArray>
#include <QJsonObject>

namespace hushwend::local {

namespace {
// Each type cycles through indexes 0, 1 and 2, served as tracks 1 to 3.
constexpr int kTracksPerType = 3;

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
    // The count in the state defaults to the five fixed entries and may exceed them.
    const int count = service.state().value(Content::sutraCountKey).toInt(cannedCount);
    MusicMedia &media = MusicMedia::of(service);
    QJsonArray audios;
    for (int i = 0; i < count; ++i) {
        // Entries past the fifth reuse the fixed ones in turn, for example a count of 7 makes
        // entries 6 and 7 copies of the first two. Ids and paths still run 1 to count, so each
        // stays distinct.
        const Sutra &s = canned[i % cannedCount];
        audios.append(QJsonObject{{"id", QStringLiteral("sutra-%1").arg(i + 1)},
                                  {"category", QString::fromUtf8(s.category)},
                                  {"categoryEnglish", s.categoryEnglish},
                                  {"url", media.signedUrl(QStringLiteral("/media/sutras/%1.pcm").arg(i + 1)).toString()},
                                  {"chineseName", QString::fromUtf8(s.chinese)},
                                  {"englishName", s.english}});
    }
    return audios;
}
} // namespace

void registerMusicRoutes(LocalService &service)
{
    MusicMedia::of(service);

    // Each type's tracks in turn, one per request, as the service picks them.
    service.addRoute("POST", "/ai/agent/skipToNextMusicAndPlay", [&service](const RestRequest &request) {
        return Account::withToken(service, request, [&] {
            const QJsonObject body = request.jsonBody();
            // A missing or non-string deviceId fails with code 2244 before the track index moves.
            if (body.value("deviceId").toString().isEmpty())
                return RestReply::failure(2244, QStringLiteral("missing device"));
            // Type 1 serves bowl tracks and any other value, including a missing one read as 0,
            // serves healing tracks; each type keeps its own index key.
            const int type = body.value("audioQueryType").toInt();
            const QString key = QStringLiteral("content.musicIndex.%1").arg(type);
            // The first request finds no index, so previous is -1 and next is 0, and the reply
            // carries no previous fields; after index 2 the next is 0 again.
            const int previous = service.state().value(key).toInt(-1);
            const int next = (previous + 1) % kTracksPerType;
            service.state().insert(key, next);
            const QString name = type == 1 ? QStringLiteral("bowl") : QStringLiteral("healing");
            const auto address = [&](int index) {
                // Addresses use index + 1, so index 0 is "healing-1.mp3"; each call signs afresh
                // with a new expiry.
                return MusicMedia::of(service)
                    .signedUrl(QStringLiteral("/media/music/%1-%2.mp3").arg(name).arg(index + 1))
                    .toString();
            };
            QJsonObject reply{{"result", true}, {"nextIndex", next}, {"nextUrl", address(next)}, {"usedFallback", false}};
            if (previous >= 0) {
                reply.insert("previousIndex", previous);
                reply.insert("previousUrl", address(previous));
            }
            return RestReply::success(reply);
        });
    });

    service.addRoute("POST", "/ai/agent/listBuddhaSutraRecitationAudios", [&service](const RestRequest &request) {
        return Account::withToken(service, request, [&] {
            const QJsonObject body = request.jsonBody();
            QJsonArray all = sutraCatalogue(service);
            const QJsonValue category = body.value("category");
            // Filtering happens only when category is a JSON string, and it compares against the
            // Chinese category name, so "心经" matches the first two entries while "Heart Sutra"
            // matches none. totalCount counts the filtered list.
            if (category.isString()) {
                QJsonArray filtered;
                for (const QJsonValue &audio : all) {
                    if (audio.toObject().value("category") == category)
                        filtered.append(audio);
                }
                all = filtered;
            }
            const auto paging = Content::pagingOf(body);
            // Invalid paging is answered as Content::badPaging decides, after the catalogue has
            // been built.
            if (!paging)
                return Content::badPaging();
            QJsonObject reply{{"audios", Content::pageOf(all, *paging)},
                              {"totalCount", all.size()},
                              {"currentPage", paging->page},
                              {"pageSize", paging->pageSize}};
            if (category.isString())
                reply.insert("category", category);
            return RestReply::success(reply);
        });
    });
}

} // namespace hushwend::local
