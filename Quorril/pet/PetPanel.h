#pragma once

#include "platform/x11/ScreenInfo.h"

#include <QQuickView>
#include <functional>
#include <optional>

namespace quorril {

class DraggableHostingView;
class InputRegion;
class ScreenList;

// The floating pet window: frameless, translucent, never focused, on every
// desktop above other windows, free to hang partly off screen. Only its
// input region takes the pointer; everything else falls through. Its
// placement rule keeps the character itself on a screen.
class PetPanel : public QQuickView {
    Q_OBJECT
public:
    using ScaleSource = std::function<double()>;

    PetPanel(QQmlEngine *engine, const ScreenList &screens, ScaleSource characterScale, QSize size,
             QWindow *parent = nullptr);

    QRectF frame() const { return QRectF(geometry()); }
    // Moves without any constraint (docking puts the panel off screen).
    void setFrame(const QRectF &frame);
    void setPetOrigin(const QPointF &origin);
    QRectF petConstrainedFrame(const QRectF &frame, const std::optional<ScreenInfo> &screen) const;
    std::optional<ScreenInfo> screenContainingMostOf(const QRectF &frame) const;

    // Routing through the hosting view; null for the indicator panel.
    void setHostingView(DraggableHostingView *hostingView);
    DraggableHostingView *hostingView() const { return m_hostingView; }

    // All pointer input falls through while set.
    void setIgnoresMouseEvents(bool ignores);
    bool ignoresMouseEvents() const { return m_ignoresMouseEvents; }
    // The region that currently takes the pointer (window coordinates).
    QRegion inputRegion();
    // Applies the hosting view's acceptance region (or nothing while ignoring).
    // A hidden panel works it out when it shows or is asked for it: at
    // start-up the figure's mask is still being made on a worker thread.
    void updateInputRegion();

Q_SIGNALS:
    void moved();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyInputRegion();
    // Whether the hosting view takes the event; the view's items then never see it.
    bool routeToHostingView(QMouseEvent *event);

    const ScreenList &m_screens;
    ScaleSource m_characterScale;
    DraggableHostingView *m_hostingView = nullptr;
    InputRegion *m_inputRegion = nullptr;
    bool m_ignoresMouseEvents = false;
    bool m_inputRegionOutdated = false;
    bool m_pressTracked = false;
};

} // namespace quorril
