/*
 * Keeps decoded character artwork by name for the main thread. A lookup is served from m_images
 * first, then from a decode that prefetch() or pending() started on a worker thread, and failing
 * both by reading the files right here. A loaded image is cached and its name recorded in m_found;
 * a miss returns the drawn fallback, which is not cached. Each decode tries the candidate paths in
 * order and stops at the first readable PNG.
 */
#include "PetAssets.h"

#include "foundation/Icons.h"
#include "foundation/WorkerThread.h"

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
    // take() removes the pending decode, so it is waited on once and then lives only in m_images.
    // With none pending, the files are read on this thread.
    const std::shared_future<QImage> pending = m_loading.take(name);
    const QImage loaded = pending.valid() ? pending.get() : load(candidates(name));
    if (loaded.isNull())
        return fallbackImage();
    m_images.insert(name, loaded);
    m_found.insert(name);
    return loaded;
}

void PetAssets::prefetch(const QStringList &names)
{
    for (const QString &name : names) {
        // Empty names, and names already decoded or being decoded, start nothing, so a second
        // prefetch of the same name costs no second decode.
        if (name.isEmpty() || m_images.contains(name) || m_loading.contains(name))
            continue;
        m_loading.insert(name, runOnWorkerThread([paths = candidates(name)] { return load(paths); }).share());
    }
}

std::shared_future<QImage> PetAssets::pending(const QString &name)
{
    if (const auto found = m_images.constFind(name); found != m_images.constEnd()) {
        std::promise<QImage> ready;
        ready.set_value(*found);
        return ready.get_future().share();
    }
    prefetch({name});
    return m_loading.value(name);
}

QStringList PetAssets::candidates(const QString &name) const
{
    // Earlier paths win: the resources, then the folder beside the program (only when an
    // application object exists to report it), then the search folder.
    const QString file = name + QStringLiteral(".png");
    QStringList paths{QStringLiteral(":/characters/") + file};
    if (QCoreApplication::instance())
        paths << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/hushwend/characters/") + file;
    if (!m_searchFolder.isEmpty())
        paths << m_searchFolder + QLatin1Char('/') + file;
    return paths;
}

// Safe on any thread.
QImage PetAssets::load(const QStringList &candidates)
{
    for (const QString &path : candidates) {
        if (!QFile::exists(path))
            continue;
        QImageReader reader(path, "png");
        QImage loaded = reader.read();
        if (!loaded.isNull()) {
            loaded.convertTo(QImage::Format_ARGB32_Premultiplied); // in place: no second megabyte
            return loaded;
        }
    }
    return {};
}

QImage PetAssets::fallbackImage()
{
    QSvgRenderer renderer(Icons::path(QString::fromLatin1(fallbackSymbol)));
    // A 256 pixel square with the symbol in its middle 192 pixels and 32 transparent on each side;
    // if the symbol cannot be read, the image stays fully transparent.
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter, QRectF(32, 32, 192, 192));
    }
    return image;
}

} // namespace quorril
