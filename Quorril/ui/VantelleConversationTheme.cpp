/*
 * Builds each palette colour as a fresh QColor from fixed RGB fractions. Derives the card-action
 * colours from bronze at the header's opacity constants. Implements the QML singleton's two colour
 * helpers, which scale a colour's opacity and blend two colours channel by channel.
 */
#include "VantelleConversationTheme.h"

#include <algorithm>

namespace quorril {

namespace VantelleConversationTheme {

QColor white() { return QColor(Qt::white); }
QColor ink() { return QColor::fromRgbF(0.14f, 0.12f, 0.10f); }
QColor secondaryInk() { return QColor::fromRgbF(0.43f, 0.39f, 0.35f); }
QColor bronze() { return QColor::fromRgbF(0.50f, 0.31f, 0.17f); }
QColor bronzeHighlight() { return QColor::fromRgbF(0.68f, 0.47f, 0.27f); }
QColor warmSurface() { return QColor::fromRgbF(0.975f, 0.961f, 0.941f); }
QColor warmBorder() { return QColor::fromRgbF(0.88f, 0.84f, 0.79f); }
QColor separator() { return QColor::fromRgbF(0.92f, 0.90f, 0.87f); }
QColor shadow() { return QColor::fromRgbF(0, 0, 0, 0.18f); }

QColor cardActionFill(bool isPressed)
{
    QColor color = bronze();
    // A pressed plate gets 0.16 opacity and a resting one 0.075; setAlphaF replaces bronze's full
    // alpha rather than scaling it.
    color.setAlphaF(float(isPressed ? cardActionPressedFillOpacity : cardActionFillOpacity));
    return color;
}

QColor cardActionBorder()
{
    QColor color = bronze();
    color.setAlphaF(float(cardActionBorderOpacity));
    return color;
}

} // namespace VantelleConversationTheme

VantelleTextInputColors vantelleTextInputColors()
{
    return {VantelleConversationTheme::ink(), VantelleConversationTheme::bronze(), true};
}

QColor VantelleConversationThemeObject::withOpacity(const QColor &color, double opacity) const
{
    // Multiplies the colour's own opacity: the shadow colour is translucent already.
    QColor result = color;
    // For example, shadow (alpha 0.18) at 0.35 ends at alpha 0.063.
    result.setAlphaF(float(color.alphaF() * opacity));
    return result;
}

QColor VantelleConversationThemeObject::mix(const QColor &from, const QColor &to, double progress) const
{
    // Each 0–255 channel is interpolated and truncated toward zero, and clamp keeps a progress
    // outside 0..1 in range: 100→200 gives 125 at 0.25, 250 at 1.5, and clamps to 255 at 2.
    const auto channel = [progress](int a, int b) { return std::clamp(int(a + (b - a) * progress), 0, 255); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
                  channel(from.alpha(), to.alpha()));
}

} // namespace quorril
