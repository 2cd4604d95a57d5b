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

// The palette, type scale, spacing steps and radii for QML under the
// namespace's own name (`VantelleConversationTheme.bronze`, `.bodySize`,
// `.cardActionFill(pressed)`, ...); the class's name differs only because C++
// cannot give a class and a namespace one name.
class VantelleConversationThemeObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VantelleConversationTheme)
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

    // The translucent colours that recur across the windows.
    // Window headers and footers: the warm paper at 72 %.
    Q_PROPERTY(QColor headerSurface READ headerSurface CONSTANT)
    // Fine print (timestamps, notes) and placeholders, fainter than secondary ink.
    Q_PROPERTY(QColor tertiaryInk READ tertiaryInk CONSTANT)
    Q_PROPERTY(QColor placeholderInk READ placeholderInk CONSTANT)
    // A glyph that is off or idle: an unticked circle, a disabled tint.
    Q_PROPERTY(QColor inactiveInk READ inactiveInk CONSTANT)
    // Small bronze labels and chevrons, a little quieter than bronze.
    Q_PROPERTY(QColor mutedBronze READ mutedBronze CONSTANT)
    // The faintest bronze wash, where a strip or a gradient ends.
    Q_PROPERTY(QColor faintBronze READ faintBronze CONSTANT)
    // The edge of the sage's chat bubbles and audio cards.
    Q_PROPERTY(QColor bubbleBorder READ bubbleBorder CONSTANT)
    // Where an image could not be shown: its pale bronze fill and edge.
    Q_PROPERTY(QColor imagePlaceholder READ imagePlaceholder CONSTANT)
    Q_PROPERTY(QColor imagePlaceholderBorder READ imagePlaceholderBorder CONSTANT)
    // A failure's text and a destructive icon, softer than the desktop's red.
    Q_PROPERTY(QColor errorTint READ errorTint CONSTANT)
    // The shade over a window behind a modal sheet.
    Q_PROPERTY(QColor scrim READ scrim CONSTANT)

    // The type scale, in pixels, named by what the text is.
    Q_PROPERTY(int captionSize READ captionSize CONSTANT)       // badges, small labels, notes
    Q_PROPERTY(int footnoteSize READ footnoteSize CONSTANT)     // field labels, secondary lines, links, tooltips
    Q_PROPERTY(int calloutSize READ calloutSize CONSTANT)       // subtitles, hints, buttons in cards
    Q_PROPERTY(int bodySize READ bodySize CONSTANT)             // running text, messages, fields
    Q_PROPERTY(int headlineSize READ headlineSize CONSTANT)     // titles of cards and dialogs
    Q_PROPERTY(int title3Size READ title3Size CONSTANT)         // titles of panes and tracks
    Q_PROPERTY(int title2Size READ title2Size CONSTANT)         // titles of compact headers and overlays
    Q_PROPERTY(int titleSize READ titleSize CONSTANT)           // a window's heading (the kit's `Heading`)
    Q_PROPERTY(int largeTitleSize READ largeTitleSize CONSTANT) // a panel's one title, codes

    // Spacing steps (gaps, margins, paddings) and corner radii.
    Q_PROPERTY(int spacingXXS READ spacingXXS CONSTANT)
    Q_PROPERTY(int spacingXS READ spacingXS CONSTANT)
    Q_PROPERTY(int spacingS READ spacingS CONSTANT)
    Q_PROPERTY(int spacingM READ spacingM CONSTANT)
    Q_PROPERTY(int spacingL READ spacingL CONSTANT)
    Q_PROPERTY(int spacingXL READ spacingXL CONSTANT)
    Q_PROPERTY(int spacingXXL READ spacingXXL CONSTANT)
    Q_PROPERTY(int radiusS READ radiusS CONSTANT)   // small buttons and fields
    Q_PROPERTY(int radiusM READ radiusM CONSTANT)   // plates and banners
    Q_PROPERTY(int radiusL READ radiusL CONSTANT)   // cards and bubbles
    Q_PROPERTY(int radiusXL READ radiusXL CONSTANT) // large cards and panels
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

    QColor headerSurface() const { return withOpacity(warmSurface(), 0.72); }
    QColor tertiaryInk() const { return withOpacity(secondaryInk(), 0.72); }
    QColor placeholderInk() const { return withOpacity(secondaryInk(), 0.58); }
    QColor inactiveInk() const { return withOpacity(secondaryInk(), 0.45); }
    QColor mutedBronze() const { return withOpacity(bronze(), 0.78); }
    QColor faintBronze() const { return withOpacity(bronze(), 0.035); }
    QColor bubbleBorder() const { return withOpacity(bronze(), 0.3); }
    QColor imagePlaceholder() const { return withOpacity(bronze(), 0.14); }
    QColor imagePlaceholderBorder() const { return withOpacity(bronze(), 0.22); }
    QColor errorTint() const { return withOpacity(systemRed(), 0.78); }
    QColor scrim() const { return withOpacity(black(), 0.18); }

    int captionSize() const { return 10; }
    int footnoteSize() const { return 11; }
    int calloutSize() const { return 12; }
    int bodySize() const { return 13; }
    int headlineSize() const { return 14; }
    int title3Size() const { return 15; }
    int title2Size() const { return 16; }
    int titleSize() const { return 18; }
    int largeTitleSize() const { return 20; }

    int spacingXXS() const { return 4; }
    int spacingXS() const { return 6; }
    int spacingS() const { return 8; }
    int spacingM() const { return 10; }
    int spacingL() const { return 12; }
    int spacingXL() const { return 14; }
    int spacingXXL() const { return 18; }
    int radiusS() const { return 7; }
    int radiusM() const { return 10; }
    int radiusL() const { return 14; }
    int radiusXL() const { return 16; }

    Q_INVOKABLE QColor cardActionFill(bool isPressed) const { return VantelleConversationTheme::cardActionFill(isPressed); }
    // `color` at `opacity` of its own opacity, for the design's "bronze at 7 %"
    // and "shadow at 35 %" and the like.
    Q_INVOKABLE QColor withOpacity(const QColor &color, double opacity) const;
    // The colour `progress` (0 to 1) of the way from `from` to `to`, channel
    // by channel as a colour animation passes.
    Q_INVOKABLE QColor mix(const QColor &from, const QColor &to, double progress) const;
};

} // namespace quorril
