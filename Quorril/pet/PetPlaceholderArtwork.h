#pragma once

#include <QImage>
#include <QString>

class QQmlEngine;

namespace quorril {

// A simple standing figure with a real alpha channel, shown (and hit
// tested) while no character artwork is available. Served to QML as
// "image://hushwendpet/placeholder".
namespace PetPlaceholderArtwork {

inline constexpr const char *artworkName = "hushwend-placeholder";

QImage image();
// Registers the image provider on `engine` and the image with the alpha mask.
void install(QQmlEngine *engine);

} // namespace PetPlaceholderArtwork

} // namespace quorril
