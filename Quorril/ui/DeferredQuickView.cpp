#include "DeferredQuickView.h"

#include <QQmlEngine>

namespace quorril {

DeferredQuickView::DeferredQuickView(std::function<void(QQuickView &)> configure)
    : m_configure(std::move(configure))
{
}

DeferredQuickView::~DeferredQuickView()
{
    delete m_view;
}

QQuickView *DeferredQuickView::get()
{
    if (!m_view) {
        m_view = new QQuickView();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/")); // where static modules keep their qmldir
        if (m_configure)
            m_configure(*m_view);
    }
    return m_view;
}

} // namespace quorril
