/*
 * Stateless helpers for the conversation view: glyph font sizes, duration and timestamp labels,
 * scroll and overflow tests, waveform bar geometry, image card height and the speech-bubble
 * outline with its tail. Each one works only from the values passed in.
 */
#include "ConversationViewFormatting.h"

#include "l10n/L10n.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace quorril::ConversationViewFormatting {

double headerGlyphFontSize(AppLanguage language, const QString &glyph)
{
    if (language == AppLanguage::chinese)
        return 16;
    // Glyphs shorter than four UTF-16 units get the larger size, while Chinese always uses its own
    // size.
    return glyph.size() < 4 ? 9 : 7.3;
}

double avatarGlyphFontSize(AppLanguage language, const QString &glyph)
{
    if (language == AppLanguage::chinese)
        return 11;
    return glyph.size() < 4 ? 7 : 5.7;
}

QString durationText(double seconds)
{
    // Rounds to whole seconds, with negatives becoming 0. So 42.4 gives "42″", and 59.6 rounds to
    // 60, giving "1′0″" with no padding.
    const qint64 whole = std::max<qint64>(0, std::llround(seconds));
    if (whole < 60)
        return QStringLiteral("%1″").arg(whole);
    return QStringLiteral("%1′%2″").arg(whole / 60).arg(whole % 60);
}

QString formatVoiceDuration(double seconds)
{
    // Floors instead of rounding and treats NaN or infinity as 0, so 65.9 gives "1:05".
    const qint64 whole = std::max<qint64>(0, qint64(std::floor(std::isfinite(seconds) ? seconds : 0)));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString timestampText(const QDateTime &createdAt, const QDateTime &now, AppLanguage language, const QTimeZone &zone)
{
    const QLocale locale(language == AppLanguage::chinese ? QStringLiteral("zh_CN") : QStringLiteral("en_US"));
    const QDateTime local = createdAt.toTimeZone(zone);
    const QDate today = now.toTimeZone(zone).date();
    const QString time = locale.toString(local.time(), QStringLiteral("HH:mm"));
    // Both times are taken in the given zone, so "today" and "yesterday" follow that zone's
    // calendar.
    if (local.date() == today)
        return L10n::format(L10nKey::chatTimeToday, language, {time});
    if (local.date() == today.addDays(-1))
        return L10n::format(L10nKey::chatTimeYesterday, language, {time});
    const bool thisYear = local.date().year() == today.year();
    QString format;
    if (language == AppLanguage::chinese)
        format = thisYear ? QStringLiteral("M月d日 HH:mm") : QStringLiteral("yyyy年M月d日 HH:mm");
    else
        format = thisYear ? QStringLiteral("MMM d HH:mm") : QStringLiteral("MMM d, yyyy HH:mm");
    return locale.toString(local, format);
}

bool isNearBottom(double contentHeight, double visibleY, double visibleHeight)
{
    // Measures the distance left below the visible bottom, never negative; 24 points or less
    // counts as near. For example, content 1000, y 700 and height 280 leave 20, which is near.
    const double distance = std::max(std::max(contentHeight, visibleY + visibleHeight) - visibleY - visibleHeight, 0.0);
    return distance <= 24;
}

int waveformBarCount(double width)
{
    // One bar per 4 points of width plus 2, with at least 12 bars; a width of 198 gives 50.
    return std::max(12, int((width + 2) * 0.25));
}

double waveformBarHeight(int index, double t, double level, bool isRecording)
{
    // Idle bars sit at the floor height 3 + 24 × 0.08 = 4.92.
    if (!isRecording)
        return 3 + 24 * 0.08;
    // While recording, each bar's phase is offset by its index so the wave travels across the
    // bars. The level scales each bar, which never drops below the 0.08 floor.
    const double wave = std::abs(std::sin(10 * t + 0.74 * index)) * 0.65 + 0.35;
    return 3 + 24 * std::max(level * wave, 0.08);
}

double imageCardHeight(const std::optional<QSize> &pixelSize)
{
    if (!pixelSize || pixelSize->width() <= 0 || pixelSize->height() <= 0)
        return 375;
    // Scales the image to a card 620 wide and bounds the height to 360–840. So 1000×800 gives 496,
    // while 1000×2000 gives 1240, capped at 840.
    return std::clamp(double(pixelSize->height()) * 620 / pixelSize->width(), 360.0, 840.0);
}

bool chatSkillsOverflow(double contentWidth, double viewportWidth)
{
    return viewportWidth > 0 && contentWidth > viewportWidth + 1;
}

QPainterPath bubblePath(const QRectF &rect, ConversationMessage::Role role)
{
    QPainterPath path;
    if (rect.width() <= 0 || rect.height() <= 0)
        return path;
    const bool sage = role == ConversationMessage::Role::zenMaster;
    // 8 points of the rect are kept for the tail: on the left for the zenMaster role, on the right
    // for every other role.
    const double bodyWidth = std::max(rect.width() - 8, 0.0);
    const QRectF b(sage ? rect.x() + 8 : rect.x(), rect.y(), bodyWidth, rect.height());
    // The radius is capped at 14, half the width and a third of the height, so the tail still fits
    // between the corners; a bubble 40 high gets r = 13.33.
    const double r = std::min({14.0, b.width() / 2, b.height() / 3});
    const double t0 = b.top() + r;
    // The tail leaves the body at t0 and t2 and reaches the rect's edge at t1, 5 points below t0.
    // The min calls pull t1 and t2 up on short bubbles.
    const double t1 = std::min(t0 + 5, b.bottom() - r / 2);
    const double t2 = std::min(t0 + 11, b.bottom() - r);

    path.moveTo(b.left() + r, b.top());
    path.lineTo(b.right() - r, b.top());
    path.quadTo(b.right(), b.top(), b.right(), b.top() + r);
    if (sage) {
        path.lineTo(b.right(), b.bottom() - r);
        path.quadTo(b.right(), b.bottom(), b.right() - r, b.bottom());
        path.lineTo(b.left() + r, b.bottom());
        path.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - r);
        path.lineTo(b.left(), t2);
        path.lineTo(rect.left(), t1);
        path.lineTo(b.left(), t0);
    } else {
        path.lineTo(b.right(), t0);
        path.lineTo(rect.right(), t1);
        path.lineTo(b.right(), t2);
        path.lineTo(b.right(), b.bottom() - r);
        path.quadTo(b.right(), b.bottom(), b.right() - r, b.bottom());
        path.lineTo(b.left() + r, b.bottom());
        path.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - r);
    }
    path.lineTo(b.left(), b.top() + r);
    path.quadTo(b.left(), b.top(), b.left() + r, b.top());
    path.closeSubpath();
    return path;
}

} // namespace quorril::ConversationViewFormatting
