#pragma once

#include <QPointF>

namespace quorril {

// The global pointer position in desktop coordinates. Tests use a fake.
class PointerSource {
public:
    virtual ~PointerSource() = default;
    virtual QPointF position() const = 0;

    // Asks the X server (QCursor::pos()).
    static PointerSource &system();
};

} // namespace quorril
