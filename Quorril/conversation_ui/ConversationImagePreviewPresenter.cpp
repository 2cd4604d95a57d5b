/*
 * Shows images in one preview window at a time, built as a QQuickView over
 * ConversationImagePreviewView.qml with a new ConversationImagePreviewModel for each image.
 * present either raises the visible, unminimised window already showing that URL, or replaces the
 * window and centres the new one on the screen under the pointer. Closing from the view or from
 * the title bar frees the window, while keepUntilSaved moves a model that is still saving under
 * the presenter until its save ends. The QML singleton is the process-wide shared instance, owned
 * by C++.
 */
#include "ConversationImagePreviewPresenter.h"

#include "ConversationImagePreviewModel.h"
#include "ConversationUiLog.h"
#include "foundation/Clock.h"
#include "l10n/L10n.h"
#include "platform/x11/PointerSource.h"
#include "platform/x11/ScreenAdapter.h"
#include "service/ZavuriConversationImageKind.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <algorithm>
#include <cmath>

namespace quorril {

using namespace std::chrono_literals;

ConversationImagePreviewPresenter::ConversationImagePreviewPresenter(QObject *parent)
    : QObject(parent)
    , m_clock(&Clock::system())
{
}

ConversationImagePreviewPresenter::~ConversationImagePreviewPresenter()
{
    // Deleting a visible window hides it; its visibleChanged must not reach
    // this half-destroyed presenter or the half-destroyed window.
    if (m_window) {
        disconnect(m_window, nullptr, this, nullptr);
        delete m_window;
    }
}

ConversationImagePreviewPresenter &ConversationImagePreviewPresenter::shared()
{
    // Created once on first use and never deleted, so C++ callers and the QML singleton share one
    // presenter.
    static auto *presenter = new ConversationImagePreviewPresenter;
    return *presenter;
}

ConversationImagePreviewPresenter *ConversationImagePreviewPresenter::create(QQmlEngine *, QJSEngine *)
{
    ConversationImagePreviewPresenter *presenter = &shared();
    // C++ ownership keeps the QML engine from deleting the shared instance.
    QJSEngine::setObjectOwnership(presenter, QJSEngine::CppOwnership);
    return presenter;
}

void ConversationImagePreviewPresenter::presentGeneratedImage(const QUrl &url, const QString &kind,
                                                              const QString &language)
{
    const AppLanguage lang = AppLanguage::displayed(language);
    // Only the daily-almanac kind gets the almanac title, icon and file name; every other kind,
    // known or not, gets the fortune ones.
    const bool almanac = zavuriConversationImageKind(kind) == ZavuriConversationImageKind::dailyAlmanac;
    present(url, L10n::text(almanac ? L10nKey::imageDailyAlmanacTitle : L10nKey::imageDailyFortuneTitle, lang),
            almanac ? QStringLiteral("calendar") : QStringLiteral("sparkles"),
            L10n::text(almanac ? L10nKey::imageDailyAlmanacFileName : L10nKey::imageDailyFortuneFileName, lang), lang);
}

void ConversationImagePreviewPresenter::setScreens(ScreenList &screens, PointerSource &pointer)
{
    m_screens = &screens;
    m_pointer = &pointer;
}

QRect ConversationImagePreviewPresenter::centredFrame(const QRectF &visibleArea)
{
    const QRect area = visibleArea.toAlignedRect();
    // Each side is the preferred size capped by the area, then raised to the minimum. For example,
    // a 1920×1080 area at the origin gives 820×720 at x = 960 − 410 = 550 and y = 540 − 360 = 180,
    // while a 700×500 area gives 700×500.
    const int width = std::max(std::min(preferredWidth, area.width()), minimumWidth);
    const int height = std::max(std::min(preferredHeight, area.height()), minimumHeight);
    const QPointF centre = QRectF(area).center();
    // A screen smaller than the minimum size keeps the window's top left corner on it.
    const int x = std::max(int(std::lround(centre.x() - width / 2.0)), area.left());
    const int y = std::max(int(std::lround(centre.y() - height / 2.0)), area.top());
    return QRect(x, y, width, height);
}

QRect ConversationImagePreviewPresenter::newWindowFrame()
{
    // If no screens were injected, the platform's screen adapter and pointer are set up on first
    // use and kept.
    if (!m_screens) {
        m_screens = new ScreenAdapter(this);
        m_pointer = &PointerSource::system();
    }
    const ScreenInfoList screens = m_screens->screens();
    const QPointF pointer = m_pointer->position();
    auto chosen = std::find_if(screens.begin(), screens.end(),
                               [&](const ScreenInfo &screen) { return screen.frame.contains(pointer); });
    // The screen containing the pointer wins, otherwise the main screen. With no screen at all,
    // the window takes the preferred size at the origin.
    std::optional<ScreenInfo> screen = chosen != screens.end() ? std::optional(*chosen) : m_screens->mainScreen();
    if (!screen)
        return QRect(0, 0, preferredWidth, preferredHeight);
    return centredFrame(screen->visibleFrame);
}

QQmlEngine *ConversationImagePreviewPresenter::engine()
{
    if (!m_engine)
        m_engine = new QQmlEngine(this);
    return m_engine;
}

void ConversationImagePreviewPresenter::present(const QUrl &url, const QString &title, const QString &titleIcon,
                                                const QString &suggestedFileName, AppLanguage language)
{
    // If the same URL is in a visible, unminimised window, that window is only brought forward,
    // keeping its zoom and save state.
    if (m_window && m_model && m_model->url() == url && m_window->isVisible()
        && m_window->visibility() != QWindow::Minimized) {
        m_window->raise();
        m_window->requestActivate();
        return;
    }
    if (m_window) {
        // m_window is cleared before the old window closes, so its visibleChanged handler sees it
        // is no longer current and leaves the new window's fields alone.
        QQuickView *old = m_window;
        m_window = nullptr;
        old->close();
        old->deleteLater();
    }

    engine()->addImportPath(QStringLiteral("qrc:/")); // where static modules keep their qmldir
    auto *view = new QQuickView(engine(), nullptr);
    // The model is a child of the view and is freed with the window, unless keepUntilSaved
    // reparents it.
    auto *model = new ConversationImagePreviewModel(url, title, titleIcon, suggestedFileName, language, *m_clock, view);
    view->setTitle(title);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setMinimumSize(QSize(minimumWidth, minimumHeight));
    // A new window is never visible yet: it is centred on the screen the user is looking at.
    view->setGeometry(newWindowFrame());
    // The model is set as an initial property before setSource, so the root object already has it
    // when it is created.
    view->setInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject *>(model)}});
    view->setSource(QUrl(QStringLiteral("qrc:/Quorril/ConversationUi/ConversationImagePreviewView.qml")));
    if (view->status() == QQuickView::Error)
        qCWarning(lcConversationUi) << "image preview failed to load:" << view->errors();
    if (QQuickItem *root = view->rootObject()) {
        // The connect is string-based because the root's closeRequested signal is declared in QML.
        connect(root, SIGNAL(closeRequested()), this, SLOT(close()));
        QPointer<QQuickView> guard(view);
        // Toggling full screen in the model switches the window between full screen and windowed.
        connect(model, &ConversationImagePreviewModel::isFullScreenChanged, view, [guard, model] {
            if (guard)
                guard->setVisibility(model->isFullScreen() ? QWindow::FullScreen : QWindow::Windowed);
        });
    }
    m_window = view;
    m_model = model;
    view->show();
    view->raise();
    view->requestActivate();
    // Closed from its title bar, the window is forgotten (unless a later
    // preview has replaced it already) and freed.
    connect(view, &QWindow::visibleChanged, this, [this, view, model](bool visible) {
        if (visible)
            return;
        if (m_window == view) {
            m_window = nullptr;
            m_model = nullptr;
        }
        // A model that is mid-save is reparented here, before the view's deferred deletion can
        // take it along.
        keepUntilSaved(model);
        view->deleteLater();
    });
}

void ConversationImagePreviewPresenter::keepUntilSaved(ConversationImagePreviewModel *model)
{
    // A save under way outlives its window: the model finishes writing the
    // file, then goes.
    if (!model || !model->isSaving() || model->parent() == this)
        return;
    // Once the presenter owns the model, the model deletes itself when its feedback leaves saving,
    // on either saved or failed.
    model->setParent(this);
    connect(model, &ConversationImagePreviewModel::saveFeedbackChanged, model, [model] {
        if (!model->isSaving())
            model->deleteLater();
    });
}

void ConversationImagePreviewPresenter::close()
{
    if (!m_window)
        return;
    keepUntilSaved(m_model);
    QPointer<QQuickView> view = m_window;
    m_window = nullptr;
    const auto finish = [view] {
        if (view) {
            view->close();
            view->deleteLater();
        }
    };
    // A full-screen window first returns to normal and is closed 350 ms later through the clock.
    // The QPointer skips the close if the view is gone by then.
    if (view->visibility() == QWindow::FullScreen) {
        view->showNormal();
        m_clock->singleShot(350ms, this, finish);
    } else {
        finish();
    }
}

} // namespace quorril
