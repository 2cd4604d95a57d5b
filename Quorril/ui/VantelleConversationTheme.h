#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// The app-wide warm paper-and-bronze palette shared by the pet's overlays and
// every feature window.
namespace VantelleConversationTheme {

QColor white();
QColor ink();
QColor secondaryInk();
QColor bronze();
QColor bronzeHighlight();
QColor warmSurface();
QColor warmBorder();
QColor separator();
QColor shadow();

// The card-action plate: bronze fill at these opacities, bronze border at 0.24, 0.8 wide, radius 10.
inline constexpr double cardActionPressedFillOpacity = 0.16;
inline constexpr double cardActionFillOpacity = 0.075;
inline constexpr double cardActionBorderOpacity = 0.24;
inline constexpr double cardActionBorderWidth = 0.8;
inline constexpr double cardActionCornerRadius = 10;

QColor cardActionFill(bool isPressed);
QColor cardActionBorder();

} // namespace VantelleConversationTheme

// Colours of text fields and date pickers: ink text, bronze tint (caret and
// selection), always the light scheme.
struct VantelleTextInputColors {
    QColor foreground;
    QColor tint;
    bool forcesLightScheme = true;
};
VantelleTextInputColors vantelleTextInputColors();

// The palette for QML: `VantelleTheme.bronze`, `VantelleTheme.cardActionFill(pressed)`, ...
class VantelleThemeObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VantelleTheme)
    QML_SINGLETON
    Q_PROPERTY(QColor white READ white CONSTANT)
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QColor secondaryInk READ secondaryInk CONSTANT)
    Q_PROPERTY(QColor bronze READ bronze CONSTANT)
    Q_PROPERTY(QColor bronzeHighlight READ bronzeHighlight CONSTANT)
    Q_PROPERTY(QColor warmSurface READ warmSurface CONSTANT)
    Q_PROPERTY(QColor warmBorder READ warmBorder CONSTANT)
    Q_PROPERTY(QColor separator READ separator CONSTANT)
    Q_PROPERTY(QColor shadow READ shadow CONSTANT)
    // The desktop's accent orange of the design's toasts (the platform has none).
    Q_PROPERTY(QColor systemOrange READ systemOrange CONSTANT)
    Q_PROPERTY(QColor textInputForeground READ textInputForeground CONSTANT)
    Q_PROPERTY(QColor textInputTint READ textInputTint CONSTANT)
    Q_PROPERTY(QColor cardActionBorder READ cardActionBorder CONSTANT)
    Q_PROPERTY(double cardActionBorderWidth READ cardActionBorderWidth CONSTANT)
    Q_PROPERTY(double cardActionCornerRadius READ cardActionCornerRadius CONSTANT)
public:
    using QObject::QObject;

    QColor white() const { return VantelleConversationTheme::white(); }
    QColor ink() const { return VantelleConversationTheme::ink(); }
    QColor secondaryInk() const { return VantelleConversationTheme::secondaryInk(); }
    QColor bronze() const { return VantelleConversationTheme::bronze(); }
    QColor bronzeHighlight() const { return VantelleConversationTheme::bronzeHighlight(); }
    QColor warmSurface() const { return VantelleConversationTheme::warmSurface(); }
    QColor warmBorder() const { return VantelleConversationTheme::warmBorder(); }
    QColor separator() const { return VantelleConversationTheme::separator(); }
    QColor shadow() const { return VantelleConversationTheme::shadow(); }
    QColor systemOrange() const { return QColor::fromRgbF(1.0f, 0.58f, 0.0f); }
    QColor textInputForeground() const { return vantelleTextInputColors().foreground; }
    QColor textInputTint() const { return vantelleTextInputColors().tint; }
    QColor cardActionBorder() const { return VantelleConversationTheme::cardActionBorder(); }
    double cardActionBorderWidth() const { return VantelleConversationTheme::cardActionBorderWidth; }
    double cardActionCornerRadius() const { return VantelleConversationTheme::cardActionCornerRadius; }

    Q_INVOKABLE QColor cardActionFill(bool isPressed) const { return VantelleConversationTheme::cardActionFill(isPressed); }
    // `color` at `opacity` of its own opacity, for the design's "bronze at 7 %"
    // and "shadow at 35 %" and the like.
    Q_INVOKABLE QColor withOpacity(const QColor &color, double opacity) const;
};

} // namespace quorril
