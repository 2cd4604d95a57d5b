#pragma once

#include <QUrl>

#include <chrono>

namespace quorril {

// Where the chat service listens and how long the client waits for it.
struct TextChatWebSocketConfiguration {
    QUrl endpoint;
    std::chrono::milliseconds connectionTimeout{5000};
    std::chrono::milliseconds responseTimeout{90000};

    // The chat URL from ServiceEndpoints (wss, or ws on loopback only), built
    // once on first use and shared by every chat client of the program.
    static const TextChatWebSocketConfiguration &production();
};

} // namespace quorril
