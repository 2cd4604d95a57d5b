#pragma once

#include <QString>

namespace quorril::ReplyText {

// Adds one more streamed sentence to the reply so far. The chat service sends
// a reply sentence by sentence without the space that followed each one in
// the reply it keeps (and later returns as history): two sentences of a
// script that separates them with spaces get one back; Chinese and Japanese,
// which need none, and sentences that already carry their own white space
// are joined as they come.
void appendSentence(QString &text, const QString &sentence);

} // namespace quorril::ReplyText
