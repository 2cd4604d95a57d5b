#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace quorril {

// Where the conversation window goes on its first show, and the text form of
// its saved frame ("{{x, y}, {w, h}}").
namespace ConversationWindowPlacement {

inline constexpr int minimumWidth = 480;
inline constexpr int minimumHeight = 520;
inline constexpr int preferredWidth = 680;
inline constexpr int preferredHeight = 720;
// A saved frame must show at least this much of itself on one present screen.
inline constexpr int minimumVisibleOverlap = 100;

QString rectText(const QRect &rect);
// The first four numbers of the text as x, y, width, height (missing ones are
// 0), so a text that is no rectangle gives an empty one.
QRect parseRectText(const QString &text);

// The saved frame when it is large enough and lies on one of `screens`
// (overlapping it by at least 100 x 100); otherwise none.
std::optional<QRect> acceptedSavedFrame(const QString &text, const QList<QRect> &screens);

// Index of the screen whose visible area overlaps the pet most (ties and no
// overlap at all go to the earlier screen); none without screens.
std::optional<qsizetype> screenForPet(const QRect &petFrame, const QList<QRect> &visibleAreas);

// The first-show frame centred on a screen's visible area.
QRect centredFrame(const QRect &visibleArea);

} // namespace ConversationWindowPlacement

} // namespace quorril
