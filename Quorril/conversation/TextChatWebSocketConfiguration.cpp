/*
 * Builds the production chat configuration once, from the chat URL, and returns the same instance
 * thereafter.
 */
#include "TextChatWebSocketConfiguration.h"

#include "foundation/ServiceEndpoints.h"

namespace quorril {

const TextChatWebSocketConfiguration &TextChatWebSocketConfiguration::production()
{
    static const TextChatWebSocketConfiguration configuration{ServiceEndpoints::chatUrl()};
    return configuration;
}

} // namespace quorril
