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
// Registers the image provider on `engine`.
void install(QQmlEngine *engine);
// Registers the image with the alpha mask; drawn only when the placeholder is shown.
void registerMask();

} // namespace PetPlaceholderArtwork

} // namespace quorril
