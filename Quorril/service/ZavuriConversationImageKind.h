#pragma once

#include <QString>
#include <optional>

namespace quorril {

// Which generated image an image notice speaks of; the raw values are the
// chat protocol's notice names.
enum class ZavuriConversationImageKind { dailyPersonalFortune, dailyAlmanac };

// Progress of one image generation as the chat service announces it.
enum class ZavuriImageGenerationMethod { started, succeeded, failed };

QString rawValue(ZavuriConversationImageKind kind);
std::optional<ZavuriConversationImageKind> zavuriConversationImageKind(const QString &rawValue);

QString rawValue(ZavuriImageGenerationMethod method);
std::optional<ZavuriImageGenerationMethod> zavuriImageGenerationMethod(const QString &rawValue);

} // namespace quorril
