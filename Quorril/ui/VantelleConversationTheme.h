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
    // The desktop's red of errors and destructive actions, its deeper tone
    // for a pressed or confirming destructive button, and the dark red of
    // error text on a pale red banner.
    Q_PROPERTY(QColor systemRed READ systemRed CONSTANT)
    Q_PROPERTY(QColor destructive READ destructive CONSTANT)
    Q_PROPERTY(QColor errorInk READ errorInk CONSTANT)
    // Black, for translucent shades and scrims (`withOpacity(black, 0.3)`).
    Q_PROPERTY(QColor black READ black CONSTANT)
    // The dark lacquer of the meditation lock's plate, top to bottom.
    Q_PROPERTY(QColor lacquerTop READ lacquerTop CONSTANT)
    Q_PROPERTY(QColor lacquerBottom READ lacquerBottom CONSTANT)
    // The paper of the pet's toast.
    Q_PROPERTY(QColor toastSurface READ toastSurface CONSTANT)
    // The wood of the edge door while its artwork loads.
    Q_PROPERTY(QColor doorWood READ doorWood CONSTANT)
    Q_PROPERTY(QColor doorOpening READ doorOpening CONSTANT)
    // A scroll bar's handle, and while it is dragged.
    Q_PROPERTY(QColor scrollHandle READ scrollHandle CONSTANT)
    Q_PROPERTY(QColor scrollHandlePressed READ scrollHandlePressed CONSTANT)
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
    QColor systemRed() const { return QColor::fromRgbF(1.0f, 0.23f, 0.19f); }
    QColor destructive() const { return QColor(0xd9, 0x3a, 0x30); }
    QColor errorInk() const { return QColor::fromRgbF(0.66f, 0.20f, 0.16f); }
    QColor black() const { return QColor(Qt::black); }
    QColor lacquerTop() const { return QColor::fromRgbF(0.23f, 0.20f, 0.17f); }
    QColor lacquerBottom() const { return QColor::fromRgbF(0.13f, 0.11f, 0.10f); }
    QColor toastSurface() const { return QColor::fromRgbF(0.985f, 0.975f, 0.96f); }
    QColor doorWood() const { return QColor(0x6b, 0x4a, 0x2b); }
    QColor doorOpening() const { return QColor(0x1d, 0x14, 0x0c); }
    QColor scrollHandle() const { return QColor(0xbd, 0xbd, 0xbd); }
    QColor scrollHandlePressed() const { return QColor(0x35, 0x36, 0x37); }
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
