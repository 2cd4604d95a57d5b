#pragma once

#include "platform/x11/PointerSource.h"
#include "platform/x11/ScreenList.h"

namespace hushwend::test {

// A screen list the test sets; setScreens() announces the change.
class FakeScreenList final : public quorril::ScreenList {
public:
    explicit FakeScreenList(quorril::ScreenInfoList screens = {})
        : m_screens(std::move(screens))
    {
    }
    quorril::ScreenInfoList screens() const override { return m_screens; }
    void setScreens(quorril::ScreenInfoList screens)
    {
        m_screens = std::move(screens);
        Q_EMIT screensChanged();
    }

private:
    quorril::ScreenInfoList m_screens;
};

// One screen whose visible frame is its full frame less a top bar of `bar`.
inline quorril::ScreenInfo fakeScreen(const QString &id, QRectF frame, qreal bar = 0)
{
    return {id, frame, frame.adjusted(0, bar, 0, 0)};
}

class FakePointerSource final : public quorril::PointerSource {
public:
    QPointF position() const override { return point; }
    QPointF point{-10000, -10000};
};

} // namespace hushwend::test
