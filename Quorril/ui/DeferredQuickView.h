#pragma once

#include <QPointer>
#include <QQuickView>
#include <functional>
#include <utility>

namespace quorril {

// A window's QQuickView, made the first time it is used. Each view holds a QML
// engine of its own (about a megabyte even when empty), and most windows wait
// for the user: made at start, they would all be paid for by the idle pet.
// `->` and `*` make the view; `ifMade()` and `isVisible()` do not.
class DeferredQuickView {
public:
    // `configure` runs once, on the new view, before it is handed out. With
    // `engine` the view uses that engine instead of one of its own.
    explicit DeferredQuickView(std::function<void(QQuickView &)> configure, QQmlEngine *engine = nullptr);
    ~DeferredQuickView();
    DeferredQuickView(const DeferredQuickView &) = delete;
    DeferredQuickView &operator=(const DeferredQuickView &) = delete;

    QQuickView *get();
    QQuickView *operator->() { return get(); }
    QQuickView &operator*() { return *get(); }
    QQuickView *ifMade() const { return m_view; }
    bool isVisible() const { return m_view && m_view->isVisible(); }
    void hide()
    {
        if (m_view)
            m_view->hide();
    }
    // Deletes the view now (an owner's destructor, while the owner is whole).
    // The pointer is cleared first: the owner's event filter still hears from
    // the view while it is being destroyed, when it is no longer a QQuickView.
    void reset() { delete std::exchange(m_view, nullptr).data(); }

private:
    std::function<void(QQuickView &)> m_configure;
    QPointer<QQmlEngine> m_engine;
    bool m_hasEngine = false;
    QPointer<QQuickView> m_view;
};

} // namespace quorril
