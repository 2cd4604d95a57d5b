#include "PetAlphaMask.h"

#include "PetAssets.h"
#include "PetWindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace quorril {

PetAlphaMask &PetAlphaMask::shared()
{
    static PetAlphaMask mask;
    return mask;
}

void PetAlphaMask::insert(const QString &name, const QImage &image)
{
    // One bit a pixel: whether its alpha is above the threshold.
    const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    QImage bits(alpha.size(), QImage::Format_Mono);
    bits.fill(0);
    const int threshold = int(std::floor(alphaThreshold * 255)); // alpha > 0.08
    for (int y = 0; y < alpha.height(); ++y) {
        const uchar *in = alpha.constScanLine(y);
        uchar *out = bits.scanLine(y);
        for (int x = 0; x < alpha.width(); ++x)
            if (in[x] > threshold)
                out[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    m_bitmaps.insert(name, bits);
}

QImage PetAlphaMask::bitmap(const QString &name)
{
    if (const auto it = m_bitmaps.constFind(name); it != m_bitmaps.cend())
        return it.value();
    // The artwork the view draws; a missing one (drawn as the fallback
    // symbol, which is not cached) has no mask.
    PetAssets &assets = PetAssets::shared();
    const QImage image = assets.image(name);
    if (!assets.isCached(name))
        return {};
    insert(name, image);
    return m_bitmaps.value(name);
}

bool PetAlphaMask::isOpaque(const QString &name, qreal normalizedX, qreal normalizedYFromTop)
{
    return isOpaque(bitmap(name), normalizedX, normalizedYFromTop);
}

bool PetAlphaMask::isOpaque(const QImage &alpha, qreal normalizedX, qreal normalizedYFromTop)
{
    if (alpha.isNull() || alpha.width() == 0 || alpha.height() == 0)
        return true;
    const int width = alpha.width();
    const int height = alpha.height();
    const int cx = std::clamp(int(std::floor(normalizedX * width)), 0, width - 1);
    const int cy = std::clamp(int(std::floor(normalizedYFromTop * height)), 0, height - 1);
    for (int dy = -8; dy <= 8; dy += 4) {
        const uchar *row = alpha.constScanLine(std::clamp(cy + dy, 0, height - 1));
        for (int dx = -8; dx <= 8; dx += 4) {
            const int x = std::clamp(cx + dx, 0, width - 1);
            if (row[x >> 3] & (0x80 >> (x & 7)))
                return true;
        }
    }
    return false;
}

QRectF petCharacterRect(QSizeF bounds, qreal characterScale, qreal phi)
{
    const qreal s = 0.75 * characterScale;
    const qreal h = 246 * s * (1 + 0.015 * phi);
    const qreal w = 246 * s * (1 + 0.0055 * phi);
    return {bounds.width() / 2 - w / 2, bounds.height() - PetWindowGeometry::characterBottomInset - h, w, h};
}

} // namespace quorril
