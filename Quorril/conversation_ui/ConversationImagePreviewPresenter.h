#pragma once

#include "ConversationImagePreviewModel.h"
#include "l10n/AppLanguage.h"

#include <QObject>
#include <QRect>
#include <QPointer>
#include <QUrl>

#include <QQmlEngine>
#include <QQuickView>
#include <QtQml/qqmlregistration.h>

namespace quorril {

class Clock;
class PointerSource;
class ScreenList;

// Opens images in the single preview window: the same URL again brings the
// open window to the front; another URL replaces it.
class ConversationImagePreviewPresenter : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ImagePreviewPresenter)
    QML_SINGLETON
public:
    explicit ConversationImagePreviewPresenter(QObject *parent = nullptr);
    ~ConversationImagePreviewPresenter() override;
    static ConversationImagePreviewPresenter &shared();
    static ConversationImagePreviewPresenter *create(QQmlEngine *, QJSEngine *);

    // The engine the preview window is built with (default: one of its own).
    void setEngine(QQmlEngine *engine) { m_engine = engine; }
    void setClock(Clock &clock) { m_clock = &clock; }
    // Where a new window goes: centred on the screen under the pointer
    // (default: the platform's screens and pointer).
    void setScreens(ScreenList &screens, PointerSource &pointer);

    static constexpr int preferredWidth = 820;
    static constexpr int preferredHeight = 720;
    static constexpr int minimumWidth = 560;
    static constexpr int minimumHeight = 480;
    // The preferred size, shrunk to the visible area down to the minimum
    // size, centred on it and kept inside it where it fits.
    static QRect centredFrame(const QRectF &visibleArea);

    void present(const QUrl &url, const QString &title, const QString &titleIcon, const QString &suggestedFileName,
                 AppLanguage language);
    // A generated image of the conversation: its kind (raw value) gives the
    // title, symbol and suggested file name, in `language` (raw value).
    Q_INVOKABLE void presentGeneratedImage(const QUrl &url, const QString &kind, const QString &language);
public Q_SLOTS:
    void close();

public:

    QQuickView *window() const { return m_window; }
    ConversationImagePreviewModel *model() const { return m_model; }

private:
    QQmlEngine *engine();
    QRect newWindowFrame();
    void keepUntilSaved(ConversationImagePreviewModel *model);

    QPointer<QQmlEngine> m_engine;
    Clock *m_clock;
    ScreenList *m_screens = nullptr;
    PointerSource *m_pointer = nullptr;
    QPointer<QQuickView> m_window;
    QPointer<ConversationImagePreviewModel> m_model;
};

} // namespace quorril
