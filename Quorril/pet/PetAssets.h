#pragma once

#include <QHash>
#include <QSet>
#include <QImage>
#include <QString>
#include <QStringList>
#include <future>

namespace quorril {

// The process-wide cache of character artwork by name (main thread only).
// Artwork is a PNG found in the program's resources (":/characters/<name>.png")
// or beside the program (../share/hushwend/characters/<name>.png). A missing
// or unreadable image gives the "figure.mind.and.body" symbol, which is not
// cached, so a later lookup tries the file again.
class PetAssets {
public:
    static constexpr auto fallbackSymbol = "figure.mind.and.body";

    static PetAssets &shared();

    QImage image(const QString &name);
    // Starts decoding the named artwork on worker threads, so that it is
    // ready by the time image() asks for it (the program's start does other
    // work meanwhile).
    void prefetch(const QStringList &names);
    // The named artwork for a worker thread to wait on: its decode, started
    // here if need be, or the image already cached. Null when the artwork is
    // missing (the worker leaves the fallback to image()), invalid for no name.
    std::shared_future<QImage> pending(const QString &name);
    // Whether the artwork was found (it stays known after releaseImages()).
    bool isCached(const QString &name) const { return m_found.contains(name); }
    // Lets go of the decoded images (about a megabyte each), and of any
    // prefetched image nobody asked for: once the figure has its scaled
    // layers and the hit mask its alpha, they are read again only for a new
    // size or character.
    void releaseImages()
    {
        m_images.clear();
        m_loading.clear();
    }

    // Extra folder searched after the resources (tests).
    void setSearchFolder(const QString &folder) { m_searchFolder = folder; }

    static QImage fallbackImage();

private:
    QStringList candidates(const QString &name) const;
    static QImage load(const QStringList &candidates);

    QHash<QString, QImage> m_images;
    QHash<QString, std::shared_future<QImage>> m_loading;
    QSet<QString> m_found;
    QString m_searchFolder;
};

} // namespace quorril
