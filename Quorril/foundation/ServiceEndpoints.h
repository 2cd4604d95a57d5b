#pragma once

#include <QUrl>

namespace quorril {

class Preferences;

// Where the REST service and the chat WebSocket live. Production addresses
// are placeholders until a real service exists; the environment
// (HUSHWEND_API_BASE_URL, HUSHWEND_CHAT_URL) and then the preferences keys
// "hushwend.apiBaseURL" and "hushwend.chatURL" override them. An address that
// is not allowed (see isAllowed) is ignored in favour of the next source.
namespace ServiceEndpoints {

QUrl restBaseUrl();  // ends in /app-api
QUrl chatUrl();      // .../tamberly/chat-applet/ws
QUrl restBaseUrl(const Preferences &preferences);
QUrl chatUrl(const Preferences &preferences);

// https/wss anywhere; plain http/ws only for loopback hosts.
bool isAllowed(const QUrl &url);
bool isLoopbackHost(const QString &host);

} // namespace ServiceEndpoints
} // namespace quorril
