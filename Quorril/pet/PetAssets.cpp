#include "PetAssets.h"

#include "foundation/Icons.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

namespace quorril {

PetAssets &PetAssets::shared()
{
    static PetAssets assets;
    return assets;
}

QImage PetAssets::image(const QString &name)
{
    if (const auto found = m_images.constFind(name); found != m_images.constEnd())
        return *found;
    const QString file = name + QStringLiteral(".png");
    QStringList candidates{QStringLiteral(":/characters/") + file};
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/hushwend/characters/") + file;
    if (!m_searchFolder.isEmpty())
        candidates << m_searchFolder + QLatin1Char('/') + file;
    for (const QString &path : candidates) {
        if (!QFile::exists(path))
            continue;
        QImageReader reader(path, "png");
        QImage loaded = reader.read();
        if (loaded.isNull())
            continue;
        loaded = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_images.insert(name, loaded);
        m_found.insert(name);
        return loaded;
    }
    return fallbackImage();
}

QImage PetAssets::fallbackImage()
{
    QSvgRenderer renderer(Icons::path(QString::fromLatin1(fallbackSymbol)));
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter, QRectF(32, 32, 192, 192));
    }
    return image;
}

} // namespace quorril
