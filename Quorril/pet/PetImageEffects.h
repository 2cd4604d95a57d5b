#pragma once

#include <QColor>
#include <QImage>

namespace quorril::PetImageEffects {

// A Gaussian-like blur of a premultiplied ARGB image (three box passes per
// axis) with standard deviation `sigma` in pixels. The image keeps its size:
// leave room around the content for the blur to spread into.
QImage blurred(const QImage &image, qreal sigma);

// The image's alpha filled with `color` (its alpha scales the coverage).
QImage silhouette(const QImage &image, const QColor &color);

} // namespace quorril::PetImageEffects
