/*
 * Holds the image preview window's state for QML: a zoom kept within 0.5–4.0 and driven by buttons
 * or a pinch gesture, the full-screen flag, and saving the image's bytes to disk. Every save goes
 * through startSave, which fetches the URL with the shared downloader, writes the file with
 * QSaveFile and reports back through a queued finishSave. A generation counter lets only the
 * newest save change the feedback, which returns to idle two seconds later. saveImageTo parks a
 * path that already exists in m_pendingReplacement until confirmReplacement or cancelReplacement
 * is called.
 */
#include "ConversationImagePreviewModel.h"

#include "common/RemoteImageDownloader.h"
#include "ConversationUiLog.h"
#include "l10n/L10n.h"
#include "foundation/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>
#include <utility>

namespace quorril {

using namespace std::chrono_literals;

ConversationImagePreviewModel::ConversationImagePreviewModel(QUrl url, QString title, QString titleIcon,
                                                             QString suggestedFileName, AppLanguage language,
                                                             Clock &clock, QObject *parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_title(std::move(title))
    , m_titleIcon(std::move(titleIcon))
    , m_suggestedFileName(std::move(suggestedFileName))
    , m_language(language)
    , m_clock(clock)
{
}

double ConversationImagePreviewModel::clamp(double zoom)
{
    // Bounds the zoom to minZoom and maxZoom, so 4.2 becomes 4.0 and 0.3 becomes 0.5.
    return std::min(std::max(zoom, minZoom), maxZoom);
}

void ConversationImagePreviewModel::setZoom(double zoom)
{
    m_zoomScale = clamp(zoom);
    // This emits even when the clamped value has not changed, so a zoom already at a limit still
    // notifies.
    Q_EMIT zoomScaleChanged();
}

QString ConversationImagePreviewModel::zoomPercentageLabel() const
{
    // Rounds to a whole percent: 1.25 gives "125%" and 0.5 gives "50%".
    return QString::number(std::llround(m_zoomScale * 100)) + QLatin1Char('%');
}

void ConversationImagePreviewModel::zoomOut()
{
    setZoom(m_zoomScale - zoomStep);
    // A button step also rebases the gesture, so the next pinch scales from the stepped zoom.
    m_gestureZoomBase = m_zoomScale;
}

void ConversationImagePreviewModel::zoomIn()
{
    setZoom(m_zoomScale + zoomStep);
    m_gestureZoomBase = m_zoomScale;
}

void ConversationImagePreviewModel::resetZoom()
{
    setZoom(1.0);
    m_gestureZoomBase = m_zoomScale;
}

void ConversationImagePreviewModel::magnify(double magnification)
{
    // The first magnify call of a gesture records the starting zoom. Each later call multiplies
    // the gesture's total magnification by that base, not by the running zoom. For example,
    // starting at 2.0, a magnification of 1.5 gives 3.0, and then 2.5 gives 5.0, clamped to 4.0.
    if (!m_isMagnifying) {
        m_isMagnifying = true;
        m_gestureZoomBase = m_zoomScale;
    }
    setZoom(magnification * m_gestureZoomBase);
}

void ConversationImagePreviewModel::endMagnify()
{
    // Keeps the clamped result as the base for the next gesture and lets the next magnify call
    // start a new one.
    m_gestureZoomBase = m_zoomScale;
    m_isMagnifying = false;
}

void ConversationImagePreviewModel::setFullScreen(bool fullScreen)
{
    // Only a real change emits, so writing the current value does not make the presenter reset the
    // window's visibility.
    if (m_isFullScreen == fullScreen)
        return;
    m_isFullScreen = fullScreen;
    Q_EMIT isFullScreenChanged();
}

QString ConversationImagePreviewModel::saveButtonTitle() const
{
    switch (m_saveFeedback) {
    case SaveFeedback::saving:
        return L10n::text(L10nKey::imageSaving, m_language);
    case SaveFeedback::saved:
        return L10n::text(L10nKey::imageSaved, m_language);
    case SaveFeedback::failed:
        return L10n::text(L10nKey::imageSaveFailed, m_language);
    case SaveFeedback::idle:
        break;
    }
    return L10n::text(L10nKey::imageSave, m_language);
}

QString ConversationImagePreviewModel::saveButtonSymbol() const
{
    switch (m_saveFeedback) {
    case SaveFeedback::saving:
        return QStringLiteral("arrow.down.circle");
    case SaveFeedback::saved:
        return QStringLiteral("checkmark.circle.fill");
    case SaveFeedback::failed:
        return QStringLiteral("exclamationmark.circle");
    case SaveFeedback::idle:
        break;
    }
    return QStringLiteral("square.and.arrow.down");
}

QString ConversationImagePreviewModel::normalizedFileExtension(const QUrl &url)
{
    // The MIME database is asked about the extension alone, through the dummy name "x.<ext>". So
    // "photo.JPG" gives "jpg", while "data.json" or a path without an extension gives "png".
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    if (!extension.isEmpty()) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension,
                                                               QMimeDatabase::MatchExtension);
        if (type.isValid() && type.name().startsWith(QLatin1String("image/")))
            return extension;
    }
    return QStringLiteral("png");
}

void ConversationImagePreviewModel::setSaveFeedback(SaveFeedback feedback)
{
    m_saveFeedback = feedback;
    Q_EMIT saveFeedbackChanged();
}

QString ConversationImagePreviewModel::suggestedBaseName() const
{
    // The suggested name comes from our own texts; keep it a plain file name.
    QString base = QFileInfo(m_suggestedFileName).fileName();
    // A name with no file part, or a hidden-file name starting with a dot, falls back to "image".
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
        base = QStringLiteral("image");
    return base;
}

QUrl ConversationImagePreviewModel::suggestedSaveFolder() const
{
    QString directory = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // A missing or non-directory pictures location falls back to the home folder.
    if (directory.isEmpty() || !QFileInfo(directory).isDir())
        directory = QDir::homePath();
    return QUrl::fromLocalFile(directory);
}

QUrl ConversationImagePreviewModel::suggestedSaveFile() const
{
    return QUrl::fromLocalFile(QDir(suggestedSaveFolder().toLocalFile())
                                   .filePath(suggestedBaseName() + QLatin1Char('.') + normalizedFileExtension(m_url)));
}

QStringList ConversationImagePreviewModel::saveNameFilters() const
{
    const QString extension = QFileInfo(m_url.path()).suffix().toLower();
    // An empty or non-image extension offers one filter listing common image types. Otherwise
    // there is one filter named after the extension: its own pattern comes first, then each
    // further suffix of its MIME type, once each.
    if (extension.isEmpty() || normalizedFileExtension(m_url) != extension)
        return {QStringLiteral("*.png *.jpg *.jpeg *.gif *.webp *.bmp *.tif *.tiff")};
    QStringList patterns{QStringLiteral("*.") + extension};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    for (const QString &suffix : type.suffixes()) {
        if (!patterns.contains(QStringLiteral("*.") + suffix))
            patterns.append(QStringLiteral("*.") + suffix);
    }
    return {QStringLiteral("%1 (%2)").arg(extension.toUpper(), patterns.join(QLatin1Char(' ')))};
}

void ConversationImagePreviewModel::saveImage(const QString &folder)
{
    // While a save is running, a new request is ignored instead of starting a second fetch.
    if (m_saveFeedback == SaveFeedback::saving)
        return;
    QString directory = folder;
    if (directory.isEmpty())
        directory = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (directory.isEmpty())
        directory = QDir::homePath();
    const QString base = suggestedBaseName();
    const QString extension = normalizedFileExtension(m_url);
    QString path = QDir(directory).filePath(base + QLatin1Char('.') + extension);
    // Never picks a taken name: if "image.png" exists it tries "image-2.png", then "image-3.png",
    // and so on. The check runs now, before the fetch.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(directory).filePath(QStringLiteral("%1-%2.%3").arg(base).arg(n).arg(extension));
    startSave(path);
}

void ConversationImagePreviewModel::saveImageTo(const QUrl &file)
{
    // Qt 6.4's save dialog hands a name typed by the user back as a bare path, without the file scheme.
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.scheme().isEmpty() ? file.path() : QString();
    // Anything that does not resolve to an absolute local path, such as a remote URL or a relative
    // name, is dropped without feedback.
    if (m_saveFeedback == SaveFeedback::saving || path.isEmpty() || !QFileInfo(path).isAbsolute())
        return;
    // Only an existing regular file waits for the user's answer. Nothing is written until
    // confirmReplacement is called.
    if (QFileInfo(path).isFile()) {
        m_pendingReplacement = path;
        Q_EMIT replacementChanged();
        return;
    }
    startSave(path);
}

QString ConversationImagePreviewModel::replacementFileName() const
{
    return QFileInfo(m_pendingReplacement).fileName();
}

void ConversationImagePreviewModel::confirmReplacement()
{
    // The pending path is cleared first, so a second confirm does nothing. The prompt is told it
    // closed even when a save already running drops the request.
    const QString path = std::exchange(m_pendingReplacement, QString());
    if (path.isEmpty())
        return;
    Q_EMIT replacementChanged();
    if (m_saveFeedback != SaveFeedback::saving)
        startSave(path);
}

void ConversationImagePreviewModel::cancelReplacement()
{
    if (std::exchange(m_pendingReplacement, QString()).isEmpty())
        return;
    Q_EMIT replacementChanged();
}

void ConversationImagePreviewModel::startSave(const QString &path)
{
    const QString directory = QFileInfo(path).absolutePath();
    // Each save takes a new generation; only the newest one may set the feedback when it finishes.
    const quint64 generation = ++m_saveGeneration;
    setSaveFeedback(SaveFeedback::saving);
    // The downloader's callback checks a QPointer before touching the model, because the model may
    // have been deleted by then.
    QPointer<ConversationImagePreviewModel> self(this);
    RemoteImageDownloader::shared().fetch(m_url, this, [self, generation, path, directory](const auto &result) {
        if (!self)
            return;
        bool ok = result.ok;
        if (!ok)
            qCWarning(lcConversationUi).noquote() << "cannot save the image:" << result.failure;
        if (ok) {
            // Creates any missing folders first. QSaveFile then writes to a temporary file and
            // commit moves it into place, so a failed write leaves an existing file untouched.
            QDir().mkpath(directory);
            QSaveFile file(path);
            ok = file.open(QIODevice::WriteOnly) && file.write(result.bytes) == result.bytes.size() && file.commit();
            if (ok)
                self->m_lastSavedPath = path;
            else
                qCWarning(lcConversationUi).noquote() << "cannot save the image as" << path << file.errorString();
        }
        // The queued call makes finishSave run later from the model's event loop rather than
        // inside the downloader's callback.
        QMetaObject::invokeMethod(self, [self, generation, ok] {
            if (self)
                self->finishSave(generation, ok);
        }, Qt::QueuedConnection);
    });
}

void ConversationImagePreviewModel::finishSave(quint64 generation, bool ok)
{
    // A result from an older save is dropped. For example, generation 1 finishing after save 2 has
    // started leaves the feedback at saving.
    if (generation != m_saveGeneration)
        return;
    setSaveFeedback(ok ? SaveFeedback::saved : SaveFeedback::failed);
    // Two seconds later the button returns to idle, unless another save has started since and
    // bumped the generation.
    m_clock.singleShot(2s, this, [this, generation] {
        if (generation == m_saveGeneration)
            setSaveFeedback(SaveFeedback::idle);
    });
}

} // namespace quorril
