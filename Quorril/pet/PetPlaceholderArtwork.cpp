/*
 * Draws a placeholder figure once and shares it. It is served to QML through an image provider
 * that returns the same picture for any id, and registered with the shared alpha mask for hit
 * testing.
 */
#include "PetPlaceholderArtwork.h"

#include "PetAlphaMask.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickImageProvider>

namespace quorril::PetPlaceholderArtwork {

namespace {
class Provider final : public QQuickImageProvider {
public:
    Provider()
        : QQuickImageProvider(QQuickImageProvider::Image)
    {
    }
    // The id and the requested size are ignored; the cached image comes back at its own size,
    // which is reported through `size`.
    QImage requestImage(const QString &, QSize *size, const QSize &) override
    {
        const QImage result = image();
        if (size)
            *size = result.size();
        return result;
    }
};
} // namespace

QImage image()
{
    // A function-local static is drawn on first use only and shared by later calls; its
    // initialisation is thread-safe in C++11.
    static const QImage cached = [] {
        // 492 x 492 px for the 246 pt artwork box at twice the resolution.
        QImage canvas(492, 492, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QPainterPath robe;
        robe.moveTo(246, 150);
        robe.cubicTo(330, 170, 360, 380, 380, 492);
        robe.lineTo(112, 492);
        robe.cubicTo(132, 380, 162, 170, 246, 150);
        painter.setBrush(QColor(0x8a, 0x6d, 0x4b));
        painter.drawPath(robe);
        painter.setBrush(QColor(0xe9, 0xc9, 0xa5));
        painter.drawEllipse(QPointF(246, 110), 62, 70);
        return canvas;
    }();
    return cached;
}

void install(QQmlEngine *engine)
{
    // A null engine is ignored, and an engine that already has the provider keeps it, so calling
    // this again adds nothing.
    if (engine && !engine->imageProvider(QStringLiteral("hushwendpet")))
        engine->addImageProvider(QStringLiteral("hushwendpet"), new Provider);
}

void registerMask()
{
    PetAlphaMask &mask = PetAlphaMask::shared();
    // An existing entry under the name is kept rather than replaced.
    if (!mask.contains(QLatin1String(artworkName)))
        mask.insert(QLatin1String(artworkName), image());
}

} // namespace quorril::PetPlaceholderArtwork
