#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "RestTypes.h"

#include <optional>

namespace hushwend::local {

class LocalService;

// The content side of the stand-in service: meditation themes, generated
// images and chat history (music and the sutra catalogue: MusicRoutes.cpp). Tests change the
// amounts through the state keys below.
namespace Content {

inline constexpr char meditationThemeCountKey[] = "content.meditationThemeCount"; // themes per language
inline constexpr char sutraCountKey[] = "content.sutraCount";                     // catalogue size
inline constexpr char chatHistoryKey[] = "content.chatHistory";                   // deviceId -> items, oldest first

// Appends one exchange to a device's history ("yyyy-MM-dd HH:mm:ss" local time); returns its id.
QString appendChatHistory(LocalService &service, const QString &deviceId, const QString &userMessage,
                          const QString &assistantMessage, const QString &createdTime);
// The page (counted from 1) and page size a listing request asks for.
struct Paging {
    qint64 page = 1;
    qint64 pageSize = 1;
};
// The paging of a listing request, or none when either number lies outside
// what a real client asks for; such a request is answered with badPaging().
std::optional<Paging> pagingOf(const QJsonObject &body);
RestReply badPaging();
// The items of one page; empty past the last.
QJsonArray pageOf(const QJsonArray &all, const Paging &paging);

// Forgets the canned history of every device.
void clearChatHistory(LocalService &service);

// The state key under which a generated image's record waits once the chat has
// announced it; the image route answers with it instead of a fresh record.
QString generatedImageKey(const QString &imageKind);
// A record of an image of `imageKind` generated now, as the image routes return it.
QJsonObject generatedImageRecord(LocalService &service, const QString &imageKind);

} // namespace Content
} // namespace hushwend::local
