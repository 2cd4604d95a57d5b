/*
 * Pure geometry rules for the conversation window: writing and reading a saved frame as text,
 * deciding whether a saved frame is still usable on the current screens, picking the screen the
 * pet is on, and centring a default-size frame there. None of them touch a window or the
 * preferences, so the controller combines them and applies the result.
 */
#include "ConversationWindowPlacement.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace quorril::ConversationWindowPlacement {

QString rectText(const QRect &rect)
{
    // Written as "{{x, y}, {w, h}}"; QRect(10, 20, 800, 600) gives "{{10, 20}, {800, 600}}".
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QRect parseRectText(const QString &text)
{
    static const QRegularExpression number(QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)"));
    double values[4] = {0, 0, 0, 0};
    int found = 0;
    // Only the first four numbers are read; any beyond them are ignored.
    for (auto it = number.globalMatch(text); it.hasNext() && found < 4;) {
        const double value = it.next().captured().toDouble();
        // Non-finite values, and values of 1e7 or more in magnitude, become 0. Missing values also
        // stay 0, so a short text gives a zero size that acceptedSavedFrame rejects.
        values[found++] = std::isfinite(value) && std::abs(value) < 1e7 ? value : 0;
    }
    return QRect(int(std::lround(values[0])), int(std::lround(values[1])), int(std::lround(values[2])),
                 int(std::lround(values[3])));
}

std::optional<QRect> acceptedSavedFrame(const QString &text, const QList<QRect> &screens)
{
    const QRect frame = parseRectText(text);
    if (frame.width() < minimumWidth || frame.height() < minimumHeight)
        return std::nullopt;
    // The frame is kept if any one screen overlaps it by at least minimumVisibleOverlap in both
    // width and height.
    const bool onScreen = std::any_of(screens.begin(), screens.end(), [&](const QRect &screen) {
        const QRect overlap = screen.intersected(frame);
        return overlap.width() >= minimumVisibleOverlap && overlap.height() >= minimumVisibleOverlap;
    });
    if (!onScreen)
        return std::nullopt;
    return frame;
}

std::optional<qsizetype> screenForPet(const QRect &petFrame, const QList<QRect> &visibleAreas)
{
    if (visibleAreas.isEmpty())
        return std::nullopt;
    qsizetype best = 0;
    // Starting at -1 lets the first screen win even with zero overlap, so a pet off every screen
    // gets screen 0; ties keep the earlier screen.
    qint64 bestArea = -1;
    for (qsizetype i = 0; i < visibleAreas.size(); ++i) {
        const QRect overlap = visibleAreas[i].intersected(petFrame);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

QRect centredFrame(const QRect &visibleArea)
{
    // The size is 48 less than the area, clamped between the minimum and preferred sizes: a
    // 1440-wide area gives min(1392, preferredWidth), as long as 1392 is at least minimumWidth.
    const int width = std::min(std::max(visibleArea.width() - 48, minimumWidth), preferredWidth);
    const int height = std::min(std::max(visibleArea.height() - 48, minimumHeight), preferredHeight);
    const QPointF centre = QRectF(visibleArea).center();
    return QRect(int(std::lround(centre.x() - width / 2.0)), int(std::lround(centre.y() - height / 2.0)), width,
                 height);
}

} // namespace quorril::ConversationWindowPlacement
