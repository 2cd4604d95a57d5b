/*
 * Builds the tray icon from the leaf SVG. It recolours the outline, fills one path and thickens
 * the stroke by text substitution, then renders the result tilted and inset at six pixel sizes.
 */
#include "TrayIconImage.h"

#include "foundation/Icons.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace quorril {

QIcon trayIconImage()
{
    QFile file(Icons::path(QStringLiteral("leaf.fill")));
    // When the file cannot be opened, the SVG data is empty and the renderer has nothing to draw.
    QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // A light green blade inside a dark outline: the fill carries on dark
    // panels, the outline on light ones.
    svg.replace("currentColor", "#1e3d24");
    // Gives only the path that begins "M11 20" its own fill; the other paths keep the recoloured
    // outline.
    svg.replace("<path d=\"M11 20", "<path fill=\"#9bd59a\" d=\"M11 20");
    svg.replace("stroke-width=\"2\"", "stroke-width=\"2.4\"");
    QSvgRenderer renderer(svg);

    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Rotates about the pixmap's centre rather than its corner.
        painter.translate(size / 2.0, size / 2.0);
        painter.rotate(-18);
        painter.translate(-size / 2.0, -size / 2.0);
        // At 16 px the inset is 1.28 px, leaving a 13.44 px box, so the tilted leaf stays inside
        // the pixmap.
        const double inset = size * 0.08;
        renderer.render(&painter, QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace quorril
