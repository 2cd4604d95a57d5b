#pragma once

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <future>

namespace quorril {

// The alpha of each character's idle artwork (as PetAssets loads it), by
// artwork name, for opaque-pixel hit testing. Filled lazily; a missing
// artwork is retried on the next lookup.
class PetAlphaMask {
public:
    static PetAlphaMask &shared();

    // Registers an image directly (the placeholder character, tests).
    void insert(const QString &name, const QImage &image);
    bool contains(const QString &name) const { return m_bitmaps.contains(name); }
    // Starts making the named artwork's bitmap on a worker thread, from the
    // image PetAssets decodes there, so that the first lookup finds it made.
    void prefetch(const QString &name);
    // Which pixels of the artwork count as opaque (Format_Mono, a set bit
    // where any of the probes below finds alpha above the threshold), null
    // when unavailable.
    QImage bitmap(const QString &name);
    // That bitmap for an image (any thread).
    static QImage bitmapOf(const QImage &image);

    // Whether any of the 5 x 5 probes around the point (offsets -8..8 image
    // pixels in steps of 4) has an alpha above 0.08. Without artwork the
    // whole character rectangle counts as opaque.
    bool isOpaque(const QString &name, qreal normalizedX, qreal normalizedYFromTop);
    // The same test on a bitmap already fetched, for many points at once.
    static bool isOpaque(const QImage &alpha, qreal normalizedX, qreal normalizedYFromTop);

    static constexpr qreal alphaThreshold = 0.08;

private:
    QHash<QString, QImage> m_bitmaps;
    QHash<QString, std::shared_future<QImage>> m_making;
};

// The drawn character's rectangle inside a pet view of `bounds`, breathing
// with phase `phi` (sin of the 6.4 s cycle): a 246 pt artwork frame drawn at
// 0.75 x scale, bottom edge 44 pt above the view's bottom, centred.
QRectF petCharacterRect(QSizeF bounds, qreal characterScale, qreal phi);

} // namespace quorril
