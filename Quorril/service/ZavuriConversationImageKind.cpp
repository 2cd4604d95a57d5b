/*
 * Maps the two image-notice enums to and from their protocol strings. Each reverse lookup compares
 * the input with every listed enumerator's rawValue in turn, so the strings are spelled only in
 * the switches. Text that matches none gives none.
 */
#include "ZavuriConversationImageKind.h"

namespace quorril {

QString rawValue(ZavuriConversationImageKind kind)
{
    switch (kind) {
    case ZavuriConversationImageKind::dailyPersonalFortune:
        return QStringLiteral("zavuri_daily_personal_fortune_image");
    case ZavuriConversationImageKind::dailyAlmanac:
        return QStringLiteral("zavuri_daily_almanac_image");
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

std::optional<ZavuriConversationImageKind> zavuriConversationImageKind(const QString &raw)
{
    // This list must name every enumerator, or that kind can be written but never read back.
    for (auto kind : {ZavuriConversationImageKind::dailyPersonalFortune, ZavuriConversationImageKind::dailyAlmanac})
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

QString rawValue(ZavuriImageGenerationMethod method)
{
    switch (method) {
    case ZavuriImageGenerationMethod::started:
        return QStringLiteral("image_generation_started");
    case ZavuriImageGenerationMethod::succeeded:
        return QStringLiteral("image_generation_succeeded");
    case ZavuriImageGenerationMethod::failed:
        return QStringLiteral("image_generation_failed");
    }
    return {};
}

std::optional<ZavuriImageGenerationMethod> zavuriImageGenerationMethod(const QString &raw)
{
    for (auto method : {ZavuriImageGenerationMethod::started, ZavuriImageGenerationMethod::succeeded,
                        ZavuriImageGenerationMethod::failed})
        if (rawValue(method) == raw)
            return method;
    return std::nullopt;
}

} // namespace quorril
