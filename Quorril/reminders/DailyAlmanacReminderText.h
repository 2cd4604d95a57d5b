#pragma once

#include <QString>

namespace quorril::DailyAlmanacReminderText {

// Trims the text and drops the chat service's waiting phrase from its start
// (one phrase, once).
QString removingThinkingPreface(const QString &text);

} // namespace quorril::DailyAlmanacReminderText
