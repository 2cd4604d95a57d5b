#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// A painted item whose drawing runs on a thread of Qt's global pool while the
// GUI thread waits. Qt 6.4's raster engine splits every antialiased fill of
// more than about a hundred spans over that pool and waits for it, unless it
// already runs there: drawn from the GUI thread, one breath of the meditation
// aura woke all eight pool threads a dozen times. Drawn from a pool thread,
// it costs one hand-off. Subclasses draw in paintContent(), which may read the
// item's members: the GUI thread does nothing else until it returns.
class WorkerPaintedItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QQuickPaintedItem::QQuickPaintedItem;

    void paint(QPainter *painter) final;

protected:
    virtual void paintContent(QPainter *painter) = 0;
};

} // namespace quorril
