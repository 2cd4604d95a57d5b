#include "LocalService.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace hushwend::local {

namespace {

// A small painted picture standing in for a generated image: a warm card
// with a sun (almanac) or a moon (fortune). Shapes only, so no fonts are needed.
QByteArray generatedPicture(bool almanac)
{
    QImage image(512, 768, QImage::Format_RGB32);
    image.fill(almanac ? QColor(248, 236, 214) : QColor(226, 232, 246));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(almanac ? QColor(128, 79, 43) : QColor(62, 78, 128));
    painter.drawRoundedRect(QRectF(40, 40, 432, 688), 36, 36);
    painter.setBrush(almanac ? QColor(236, 176, 86) : QColor(240, 236, 210));
    painter.drawEllipse(QPointF(256, 300), 120, 120);
    if (!almanac) {
        painter.setBrush(QColor(62, 78, 128));
        painter.drawEllipse(QPointF(306, 260), 110, 110);
    }
    painter.setBrush(QColor(255, 255, 255, 200));
    for (int line = 0; line < 4; ++line)
        painter.drawRoundedRect(QRectF(110, 500 + line * 44, 292 - line * 40, 14), 7, 7);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

// The pictures that the generated-image records point at.
void registerMediaRoutes(LocalService &service)
{
    for (const auto &[kind, almanac] : {std::pair{"zavuri_daily_almanac_image", true},
                                        std::pair{"zavuri_daily_personal_fortune_image", false}}) {
        const bool isAlmanac = almanac;
        service.addRoute("GET", QStringLiteral("/media/images/%1.png").arg(QLatin1String(kind)),
                         [isAlmanac](const RestRequest &) {
                             RestReply reply = RestReply::http(200, generatedPicture(isAlmanac));
                             reply.contentType = QByteArrayLiteral("image/png");
                             return reply;
                         });
    }
}

} // namespace hushwend::local
