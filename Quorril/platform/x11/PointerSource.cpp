/*
 * Supplies the real pointer source: one function-local instance, built on first call, that reads
 * Qt's global cursor position.
 */
#include "PointerSource.h"

#include <QCursor>

namespace quorril {

namespace {
class CursorPointerSource final : public PointerSource {
public:
    QPointF position() const override { return QCursor::pos(); }
};
} // namespace

PointerSource &PointerSource::system()
{
    static CursorPointerSource source;
    return source;
}

} // namespace quorril
