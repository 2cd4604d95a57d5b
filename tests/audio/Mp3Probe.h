#pragma once

#include <QByteArray>

namespace hushwend::test {

// Decodes MP3 bytes with the independent mpg123 command into raw 16-bit mono
// PCM at `rate`. Empty when mpg123 is missing or cannot decode it.
QByteArray decodeWithMpg123(const QByteArray &mp3, int rate);
bool haveMpg123();

} // namespace hushwend::test
