#include "WorkerPaintedItem.h"

#include <QSemaphore>
#include <QThreadPool>

namespace quorril {

void WorkerPaintedItem::paint(QPainter *painter)
{
    QSemaphore done;
    // With every pool thread busy, waiting would stall the window: draw here.
    const bool handedOver = QThreadPool::globalInstance()->tryStart([this, painter, &done] {
        paintContent(painter);
        done.release();
    });
    if (handedOver)
        done.acquire();
    else
        paintContent(painter);
}

} // namespace quorril
