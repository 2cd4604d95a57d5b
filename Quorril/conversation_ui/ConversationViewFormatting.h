#pragma once

#include "l10n/AppLanguage.h"
#include "conversation/ConversationMessage.h"

#include <QDateTime>
#include <QPainterPath>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace quorril {

// The measures and texts of the conversation window that follow fixed rules:
// kept apart from the views so that they can be checked on their own.
namespace ConversationViewFormatting {

// The character glyph in the header circle and in the reply avatar.
double headerGlyphFontSize(AppLanguage language, const QString &glyph);
double avatarGlyphFontSize(AppLanguage language, const QString &glyph);

// Speech length on the audio card: 42″, 1′5″.
QString durationText(double seconds);
// Recording length in the voice composer: 0:05, 1:15.
QString formatVoiceDuration(double seconds);

// The time line above a message and in its action row: "Today 09:05",
// "Yesterday 23:59", otherwise a date with the time, in `zone`.
QString timestampText(const QDateTime &createdAt, const QDateTime &now, AppLanguage language,
                      const QTimeZone &zone = QTimeZone::systemTimeZone());

// Whether the lower edge of the visible part of a list lies within 24 pt of its end.
bool isNearBottom(double contentHeight, double visibleY, double visibleHeight);

// The voice composer's level meter: how many 2 pt bars fit in `width`, and
// the height of bar `index` at time `t` (seconds).
int waveformBarCount(double width);
double waveformBarHeight(int index, double t, double level, bool isRecording);

// Height of a generated image inside its 620 pt wide card.
double imageCardHeight(const std::optional<QSize> &pixelSize);

// Whether the chips of the skills shelf are wider than what is visible.
bool chatSkillsOverflow(double contentWidth, double viewportWidth);

// The speech bubble's outline in `rect`, with its tail on the speaker's side.
QPainterPath bubblePath(const QRectF &rect, ConversationMessage::Role role);

} // namespace ConversationViewFormatting

} // namespace quorril
