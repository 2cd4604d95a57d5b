/*
 * Paints the conversation window's custom shapes and exposes the pure formatting rules to QML. The
 * bubble and the waveform ask ConversationViewFormatting for their outline and bar heights, and
 * only paint what it returns. Each property setter ignores an unchanged value and otherwise
 * signals, and the bubble repaints on its signal. The waveform owns a timer that runs only while
 * recording, and each tick only asks for a repaint. ConversationFormatObject is a QML singleton
 * that forwards to the same functions, adding the current time or converting its plain arguments
 * first.
 */
#include "ConversationViewItems.h"

#include "ConversationViewFormatting.h"
#include "ui/VantelleConversationTheme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorril {

ConversationBubbleShapeItem::ConversationBubbleShapeItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Every property shares appearanceChanged, so any setter that changes a value leads to exactly
    // one repaint request.
    connect(this, &ConversationBubbleShapeItem::appearanceChanged, this, [this] { update(); });
}

void ConversationBubbleShapeItem::setUser(bool user)
{
    if (user == m_isUser)
        return;
    m_isUser = user;
    Q_EMIT appearanceChanged();
}

void ConversationBubbleShapeItem::setFillColor(const QColor &color)
{
    if (color == m_fill)
        return;
    m_fill = color;
    Q_EMIT appearanceChanged();
}

void ConversationBubbleShapeItem::setStrokeColor(const QColor &color)
{
    if (color == m_stroke)
        return;
    m_stroke = color;
    Q_EMIT appearanceChanged();
}

void ConversationBubbleShapeItem::setStrokeWidth(double width)
{
    if (width == m_strokeWidth)
        return;
    m_strokeWidth = width;
    Q_EMIT appearanceChanged();
}

void ConversationBubbleShapeItem::paint(QPainter *painter)
{
    // Any bubble that is not the user's is drawn with the zenMaster role's outline, so its tail
    // goes on the other side.
    const auto role = m_isUser ? ConversationMessage::Role::user : ConversationMessage::Role::zenMaster;
    // Half the stroke lies outside the path, so the path is inset by half the stroke width to keep
    // the stroke inside the item; a 2 pt stroke insets 1 pt on each side.
    const double inset = m_strokeWidth / 2;
    const QPainterPath path =
        ConversationViewFormatting::bubblePath(QRectF(0, 0, width(), height()).adjusted(inset, inset, -inset, -inset), role);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path, m_fill);
    // The stroke is skipped when it would not show: zero width, or the default fully transparent
    // colour.
    if (m_strokeWidth > 0 && m_stroke.alpha() > 0)
        painter->strokePath(path, QPen(m_stroke, m_strokeWidth));
}

ConversationImagePlaceholderItem::ConversationImagePlaceholderItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ConversationImagePlaceholderItem::paint(QPainter *painter)
{
    using namespace VantelleConversationTheme;
    const auto withOpacity = [](QColor color, double opacity) {
        color.setAlphaF(color.alphaF() * opacity);
        return color;
    };
    const double lineWidth = 0.8;
    // Inset by half the 0.8 pt line, 0.4 pt per side, so the dashed border is not clipped at the
    // item's edges.
    const QRectF box = QRectF(0, 0, width(), height()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2,
                                                               -lineWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    // The wash runs diagonally from the top-left to the bottom-right, bronze at both ends and
    // almost opaque white in the middle.
    QLinearGradient wash(box.topLeft(), box.bottomRight());
    wash.setColorAt(0, withOpacity(bronze(), 0.11));
    wash.setColorAt(0.5, withOpacity(white(), 0.96));
    wash.setColorAt(1, withOpacity(bronzeHighlight(), 0.10));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(shape, wash);
    QPen dashes(withOpacity(bronze(), 0.14), lineWidth);
    // Dash lengths count in line widths: 4 points on, 4 off.
    dashes.setDashPattern({4 / lineWidth, 4 / lineWidth});
    painter->strokePath(shape, dashes);
}

VoiceInputWaveformItem::VoiceInputWaveformItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // 50 ms is 20 repaints a second; the timer only requests repaints, and paint reads the clock
    // itself.
    m_tick.setInterval(50);
    connect(&m_tick, &QTimer::timeout, this, [this] { update(); });
}

void VoiceInputWaveformItem::setLevel(double level)
{
    if (level == m_level)
        return;
    m_level = level;
    Q_EMIT levelChanged();
}

void VoiceInputWaveformItem::setRecording(bool recording)
{
    if (recording == m_isRecording)
        return;
    m_isRecording = recording;
    // The tick runs only while recording, so an idle meter costs no repaints.
    if (recording)
        m_tick.start();
    else
        m_tick.stop();
    // One repaint switches the bars between their recording and resting heights and colours, even
    // with the timer now stopped.
    update();
    Q_EMIT isRecordingChanged();
}

void VoiceInputWaveformItem::paint(QPainter *painter)
{
    const int count = ConversationViewFormatting::waveformBarCount(width());
    // Milliseconds since the epoch modulo one day, in seconds: t stays in the range 0 to 86 400
    // and starts again from zero at each UTC midnight.
    const double t = double(QDateTime::currentMSecsSinceEpoch() % 86'400'000) / 1000;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_isRecording ? m_activeColor : m_idleColor);
    painter->setClipRect(QRectF(0, 0, width(), height()));
    for (int i = 0; i < count; ++i) {
        const double h = ConversationViewFormatting::waveformBarHeight(i, t, m_level, m_isRecording);
        // Each bar is 2 pt wide on a 4 pt pitch, leaving 2 pt gaps, and is centred vertically. The
        // clip set above keeps bars taller than the item inside it.
        painter->drawRoundedRect(QRectF(i * 4.0, (height() - h) / 2, 2, h), 1, 1);
    }
}

QString ConversationFormatObject::durationText(double seconds) const
{
    return ConversationViewFormatting::durationText(seconds);
}

QString ConversationFormatObject::timestampText(const QDateTime &createdAt, const QString &language) const
{
    // The timestamp is measured against the current time, in the system time zone that
    // timestampText takes by default.
    return ConversationViewFormatting::timestampText(createdAt, QDateTime::currentDateTime(),
                                                     AppLanguage::displayed(language));
}

double ConversationFormatObject::imageCardHeight(int pixelWidth, int pixelHeight) const
{
    // A zero or negative dimension is passed on as an unknown size rather than as a degenerate
    // QSize.
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return ConversationViewFormatting::imageCardHeight(std::nullopt);
    return ConversationViewFormatting::imageCardHeight(QSize(pixelWidth, pixelHeight));
}

bool ConversationFormatObject::isNearBottom(double contentHeight, double visibleY, double visibleHeight) const
{
    return ConversationViewFormatting::isNearBottom(contentHeight, visibleY, visibleHeight);
}

bool ConversationFormatObject::chatSkillsOverflow(double contentWidth, double viewportWidth) const
{
    return ConversationViewFormatting::chatSkillsOverflow(contentWidth, viewportWidth);
}

QString ConversationFormatObject::audioStatusKey(bool playing, bool paused, const QString &state, bool playable) const
{
    // The order decides. Playing outranks paused, and both outrank the state: playing with state
    // "failed" gives "voicePause". An unknown state falls back on `playable`.
    if (playing)
        return QStringLiteral("voicePause");
    if (paused)
        return QStringLiteral("voicePlay");
    if (state == QLatin1String("ready"))
        return QStringLiteral("voiceReceiving");
    if (state == QLatin1String("complete"))
        return QStringLiteral("voiceReady");
    if (state == QLatin1String("failed"))
        return QStringLiteral("voiceFailed");
    return playable ? QStringLiteral("voiceReceiving") : QStringLiteral("voiceWaitingForThirtySeconds");
}

} // namespace quorril
