#include "SymbolImage.h"

#include "foundation/Icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

namespace quorril {

SymbolImage::SymbolImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

void SymbolImage::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    update();
    Q_EMIT nameChanged();
}

void SymbolImage::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
    Q_EMIT colorChanged();
}

QImage SymbolImage::render(const QString &name, const QColor &color, QSize pixels)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (pixels.isEmpty())
        return image;
    // Few symbols in few colours and sizes: keep every one drawn.
    static QHash<QString, QImage> drawn;
    const QString key = QStringLiteral("%1|%2|%3x%4").arg(name, color.name(QColor::HexArgb)).arg(pixels.width()).arg(pixels.height());
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    QFile file(Icons::path(name));
    if (!file.open(QIODevice::ReadOnly))
        return image;
    QByteArray svg = file.readAll();
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) {
        QSizeF size = renderer.defaultSize();
        size.scale(pixels, Qt::KeepAspectRatio);
        QPainter painter(&image);
        painter.setOpacity(color.alphaF());
        renderer.render(&painter, QRectF(QPointF((pixels.width() - size.width()) / 2, (pixels.height() - size.height()) / 2), size));
    }
    drawn.insert(key, image);
    return image;
}

void SymbolImage::paint(QPainter *painter)
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (size() * dpr).toSize();
    painter->drawImage(boundingRect(), render(m_name, m_color, pixels));
}

} // namespace quorril
