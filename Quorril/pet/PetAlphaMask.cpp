/*
 * Builds one-bit hit-test masks from character artwork and caches them by name. prefetch() starts
 * bitmapOf on a worker thread. bitmap() returns a cached mask, or waits for a prefetched one, or
 * else builds one synchronously from artwork PetAssets has cached. isOpaque() samples a mask at a
 * normalized point. petCharacterRect() gives the on-screen rectangle that those normalized points
 * refer to.
 */
#include "PetAlphaMask.h"

#include "PetAssets.h"
#include "PetWindowGeometry.h"
#include "foundation/WorkerThread.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quorril {

PetAlphaMask &PetAlphaMask::shared()
{
    // Created on first use. Only bitmapOf runs on the worker thread; the two hashes are touched
    // from the caller's thread.
    static PetAlphaMask mask;
    return mask;
}

void PetAlphaMask::insert(const QString &name, const QImage &image)
{
    m_bitmaps.insert(name, bitmapOf(image));
}

void PetAlphaMask::prefetch(const QString &name)
{
    // Skips empty names, names already made, and names already in progress.
    if (name.isEmpty() || m_bitmaps.contains(name) || m_making.contains(name))
        return;
    // Queued after the decode it waits for.
    m_making.insert(name, runOnWorkerThread([image = PetAssets::shared().pending(name)] {
                              return bitmapOf(image.get());
                          }).share());
}

QImage PetAlphaMask::bitmapOf(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    const int width = alpha.width(), height = alpha.height();
    // floor(0.08 × 255) = 20, and the comparison is strict, so alpha 21 (0.082) is the lowest
    // value that counts.
    const int threshold = int(std::floor(alphaThreshold * 255)); // alpha > 0.08
    // A pixel counts when any probe of its 5 x 5 (offsets -8..8 in steps of 4,
    // clamped at the edges) finds alpha: along the rows first, then the columns,
    // so that a lookup is one bit.
    constexpr std::array offsets{-8, -4, 0, 4, 8};
    // The horizontal pass stores one byte per pixel, for the vertical pass to read.
    std::vector<uchar> rows(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar *in = alpha.constScanLine(y);
        uchar *out = rows.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            bool any = false;
            for (int d : offsets)
                any |= in[std::clamp(x + d, 0, width - 1)] > threshold;
            out[x] = any;
        }
    }
    QImage bits(alpha.size(), QImage::Format_Mono);
    // Needed because the loop below only sets bits.
    bits.fill(0);
    for (int y = 0; y < height; ++y) {
        uchar *out = bits.scanLine(y);
        for (int x = 0; x < width; ++x) {
            bool any = false;
            for (int d : offsets)
                any |= rows[size_t(std::clamp(y + d, 0, height - 1)) * size_t(width) + size_t(x)] != 0;
            if (any)
                out[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    }
    return bits;
}

QImage PetAlphaMask::bitmap(const QString &name)
{
    if (const auto it = m_bitmaps.constFind(name); it != m_bitmaps.cend())
        return it.value();
    // take() removes the future, and get() blocks until the worker finishes. A null result falls
    // through to a synchronous build.
    if (const std::shared_future<QImage> making = m_making.take(name); making.valid()) {
        if (const QImage bits = making.get(); !bits.isNull()) {
            m_bitmaps.insert(name, bits);
            return bits;
        }
    }
    // The artwork the view draws; a missing one (drawn as the fallback
    // symbol, which is not cached) has no mask.
    PetAssets &assets = PetAssets::shared();
    const QImage image = assets.image(name);
    // Nothing is inserted for missing artwork, so the next lookup tries again.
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
    // Normalized 1.0 would index one past the end, so the result is clamped to the last column or
    // row.
    const int cx = std::clamp(int(std::floor(normalizedX * width)), 0, width - 1);
    const int cy = std::clamp(int(std::floor(normalizedYFromTop * height)), 0, height - 1);
    return alpha.constScanLine(cy)[cx >> 3] & (0x80 >> (cx & 7));
}

QRectF petCharacterRect(QSizeF bounds, qreal characterScale, qreal phi)
{
    // Scale 1 and phi 0 give a 184.5 square. At phi 1, height becomes 187.27 and width 185.51, so
    // the figure breathes mostly upward.
    const qreal s = 0.75 * characterScale;
    const qreal h = 246 * s * (1 + 0.015 * phi);
    const qreal w = 246 * s * (1 + 0.0055 * phi);
    return {bounds.width() / 2 - w / 2, bounds.height() - PetWindowGeometry::characterBottomInset - h, w, h};
}

} // namespace quorril
