/*
 * Makes the window's QQuickView on first `get()`, on the given engine or a new one, then runs
 * `configure` once; the destructor deletes it through `reset()`.
 */
#include "DeferredQuickView.h"

#include <QQmlEngine>

namespace quorril {

DeferredQuickView::DeferredQuickView(std::function<void(QQuickView &)> configure, QQmlEngine *engine)
    : m_configure(std::move(configure))
    , m_engine(engine)
    , m_hasEngine(engine)
{
}

DeferredQuickView::~DeferredQuickView()
{
    reset();
}

QQuickView *DeferredQuickView::get()
{
    if (!m_view) {
        // `m_hasEngine` records that an engine was passed; the QPointer alone cannot say so once
        // that engine is gone.
        m_view = m_hasEngine ? new QQuickView(m_engine, nullptr) : new QQuickView();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/")); // where static modules keep their qmldir
        if (m_configure)
            m_configure(*m_view);
    }
    return m_view;
}

} // namespace quorril
