/*
 * Blurs an image with three box-filter passes per axis, which together approximate a Gaussian, and
 * makes a silhouette of an image's alpha in one colour. blurred() converts its input to
 * premultiplied ARGB and then alternates boxPass over rows and columns, using a scratch image of
 * the same size and format. Averaging premultiplied channels keeps colour from transparent pixels
 * out of the edges.
 */
#include "PetImageEffects.h"

#include <QPainter>
#include <cmath>

namespace quorril::PetImageEffects {

namespace {

// One sliding-window box pass over `count` pixels `stride` apart, radius r,
// treating pixels outside the image as transparent.
void boxPass(const quint32 *in, quint32 *out, int count, int stride, int r)
{
    // The divisor stays the full window width even near the ends, so missing neighbours count as
    // transparent zeros and edges fade out.
    const int width = 2 * r + 1;
    quint32 sum[4] = {0, 0, 0, 0};
    // Subtraction multiplies by quint32(-1) and relies on unsigned wrap-around; each channel's
    // true sum never goes negative, so the result is exact.
    auto add = [&](quint32 pixel, int sign) {
        for (int c = 0; c < 4; ++c)
            sum[c] += quint32(sign) * ((pixel >> (8 * c)) & 0xff);
    };
    // This primes the window with pixels 0..r-1; the first loop step then adds pixel r, so output
    // 0 averages pixels 0..r.
    for (int i = 0; i < std::min(r, count); ++i)
        add(in[i * stride], 1);
    for (int i = 0; i < count; ++i) {
        if (i + r < count)
            add(in[(i + r) * stride], 1);
        quint32 value = 0;
        for (int c = 0; c < 4; ++c)
            value |= ((sum[c] + width / 2) / width) << (8 * c);
        out[i * stride] = value;
        // The pixel leaving the window is dropped only after the output is written, so window i
        // spans i-r..i+r.
        if (i - r >= 0)
            add(in[(i - r) * stride], -1);
    }
}

} // namespace

QImage blurred(const QImage &image, qreal sigma)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // At this sigma or below, the converted image is returned unblurred.
    if (sigma <= 0.2 || result.isNull())
        return result;
    // Three passes of width w have variance (w^2 - 1) / 4.
    const int r = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    QImage scratch(result.size(), result.format());
    const int w = result.width(), h = result.height();
    // Rows may be padded, so the stride in 32-bit pixels comes from bytesPerLine rather than from
    // the width.
    const int stride = int(result.bytesPerLine() / 4);
    auto *a = reinterpret_cast<quint32 *>(result.bits());
    auto *b = reinterpret_cast<quint32 *>(scratch.bits());
    // Rows go from a into b and columns from b back into a, so each pass leaves its output in
    // result.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            boxPass(a + y * stride, b + y * stride, w, 1, r);
        for (int x = 0; x < w; ++x)
            boxPass(b + x, a + x, h, stride, r);
    }
    return result;
}

QImage silhouette(const QImage &image, const QColor &color)
{
    // SourceIn keeps the destination's coverage and takes the colour from the source, so each
    // pixel becomes the colour with its alpha scaled by the pixel's alpha.
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    return result;
}

} // namespace quorril::PetImageEffects
