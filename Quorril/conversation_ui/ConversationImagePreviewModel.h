#pragma once

#include "l10n/AppLanguage.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quorril {

class Clock;

// The state of the image preview window: zoom, full screen and the save
// command's feedback.
class ConversationImagePreviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the preview presenter")
    Q_PROPERTY(QUrl url READ url CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString titleIcon READ titleIcon CONSTANT)
    Q_PROPERTY(QString language READ languageRawValue CONSTANT)
    Q_PROPERTY(double zoomScale READ zoomScale NOTIFY zoomScaleChanged)
    Q_PROPERTY(QString zoomPercentageLabel READ zoomPercentageLabel NOTIFY zoomScaleChanged)
    Q_PROPERTY(bool isFullScreen READ isFullScreen WRITE setFullScreen NOTIFY isFullScreenChanged)
    Q_PROPERTY(SaveFeedback saveFeedback READ saveFeedback NOTIFY saveFeedbackChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY saveFeedbackChanged)
    Q_PROPERTY(QString saveButtonTitle READ saveButtonTitle NOTIFY saveFeedbackChanged)
    Q_PROPERTY(QString saveButtonSymbol READ saveButtonSymbol NOTIFY saveFeedbackChanged)
    Q_PROPERTY(QString replacementFileName READ replacementFileName NOTIFY replacementChanged)

public:
    enum class SaveFeedback { idle, saving, saved, failed };
    Q_ENUM(SaveFeedback)

    static constexpr double minZoom = 0.5;
    static constexpr double maxZoom = 4.0;
    static constexpr double zoomStep = 0.25;

    ConversationImagePreviewModel(QUrl url, QString title, QString titleIcon, QString suggestedFileName,
                                  AppLanguage language, Clock &clock, QObject *parent = nullptr);

    QUrl url() const { return m_url; }
    QString title() const { return m_title; }
    QString titleIcon() const { return m_titleIcon; }
    QString suggestedFileName() const { return m_suggestedFileName; }
    QString languageRawValue() const { return m_language.rawValue(); }
    double zoomScale() const { return m_zoomScale; }
    QString zoomPercentageLabel() const;
    bool isFullScreen() const { return m_isFullScreen; }
    void setFullScreen(bool fullScreen);
    SaveFeedback saveFeedback() const { return m_saveFeedback; }
    bool isSaving() const { return m_saveFeedback == SaveFeedback::saving; }
    QString saveButtonTitle() const;
    QString saveButtonSymbol() const;

    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void resetZoom();
    Q_INVOKABLE void magnify(double magnification);
    Q_INVOKABLE void endMagnify();
    // Saves the image's bytes unchanged into `folder` (default: the user's
    // pictures folder) under the suggested name, never overwriting a file.
    Q_INVOKABLE void saveImage(const QString &folder = {});
    // Saves the image's bytes unchanged as the file the user chose in the
    // save dialog. A file of that name is replaced only once the user agrees:
    // until then `replacementFileName` names it and nothing is written.
    Q_INVOKABLE void saveImageTo(const QUrl &file);
    QString replacementFileName() const;
    Q_INVOKABLE void confirmReplacement();
    Q_INVOKABLE void cancelReplacement();
    // Where the save dialog starts: the pictures folder and the suggested name.
    Q_INVOKABLE QUrl suggestedSaveFolder() const;
    Q_INVOKABLE QUrl suggestedSaveFile() const;
    // The save dialog's file types: the image's own type, or any image when
    // the URL names none.
    Q_INVOKABLE QStringList saveNameFilters() const;
    Q_INVOKABLE QString fileExtension() const { return normalizedFileExtension(m_url); }
    QString lastSavedPath() const { return m_lastSavedPath; }

    // The URL's extension when it names an image type, else "png".
    static QString normalizedFileExtension(const QUrl &url);

Q_SIGNALS:
    void zoomScaleChanged();
    void isFullScreenChanged();
    void saveFeedbackChanged();
    void replacementChanged();

private:
    static double clamp(double zoom);
    void setZoom(double zoom);
    void setSaveFeedback(SaveFeedback feedback);
    void finishSave(quint64 generation, bool ok);
    void startSave(const QString &path);
    QString suggestedBaseName() const;

    QUrl m_url;
    QString m_title;
    QString m_titleIcon;
    QString m_suggestedFileName;
    AppLanguage m_language;
    Clock &m_clock;
    double m_zoomScale = 1.0;
    double m_gestureZoomBase = 1.0;
    bool m_isMagnifying = false;
    bool m_isFullScreen = false;
    SaveFeedback m_saveFeedback = SaveFeedback::idle;
    quint64 m_saveGeneration = 0;
    QString m_lastSavedPath;
    QString m_pendingReplacement;
};

} // namespace quorril
