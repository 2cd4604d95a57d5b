/*
 * Runs the floating pet window as a QQuickView whose pointer input is limited to an X11 input
 * region. Placement goes through PetWindowGeometry, using the screen that holds most of a frame
 * and the character scale. The region comes from the hosting view's acceptance region and is
 * applied at once while the window is visible, or marked outdated and applied when it shows or is
 * asked for. Mouse events for the hosting view are taken in event() before Qt Quick's items see
 * them.
 */
#include "PetPanel.h"

#include "DraggableHostingView.h"
#include "PetHitTestState.h"
#include "PetWindowGeometry.h"
#include "platform/x11/InputRegion.h"
#include "platform/x11/ScreenList.h"
#include "platform/x11/X11Window.h"

#include <QMouseEvent>
#include <QPlatformSurfaceEvent>

namespace quorril {

PetPanel::PetPanel(QQmlEngine *engine, const ScreenList &screens, ScaleSource characterScale, QSize size,
                   QWindow *parent)
    : QQuickView(engine, parent)
    , m_screens(screens)
    , m_characterScale(std::move(characterScale))
{
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
             | Qt::NoDropShadowWindowHint);
    setColor(Qt::transparent);
    setResizeMode(QQuickView::SizeRootObjectToView);
    // Equal minimum and maximum sizes fix the window at this size.
    setMinimumSize(size);
    setMaximumSize(size);
    resize(size);
    m_inputRegion = new InputRegion(this, this);
    // Window states and the input region go on before the first show.
    create();
    X11Window::prepareFloatingPanel(this);
    // Until a hosting view or updateInputRegion sets a region, the panel takes no pointer input at
    // all.
    m_inputRegion->setRegion(QRegion());
}

void PetPanel::setFrame(const QRectF &frame)
{
    // The frame is rounded to whole pixels, for example (10.4, 20.6, 100, 100) becomes (10, 21,
    // 100, 100).
    const QRect rounded(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height()));
    // An unchanged geometry returns early, so moved() is emitted only for a real move.
    if (rounded == geometry())
        return;
    setGeometry(rounded);
    Q_EMIT moved();
}

std::optional<ScreenInfo> PetPanel::screenContainingMostOf(const QRectF &frame) const
{
    return PetWindowGeometry::screenContainingMostOf(m_screens.screens(), frame);
}

QRectF PetPanel::petConstrainedFrame(const QRectF &frame, const std::optional<ScreenInfo> &screen) const
{
    // Without a scale source the character counts as scale 1.0.
    return PetWindowGeometry::constrainedFrame(frame, screen, m_characterScale ? m_characterScale() : 1.0);
}

void PetPanel::setPetOrigin(const QPointF &origin)
{
    // The panel keeps its size; only the origin is proposed and then constrained on the screen
    // that holds most of it.
    const QRectF proposed(origin, frame().size());
    setFrame(petConstrainedFrame(proposed, screenContainingMostOf(proposed)));
}

void PetPanel::setHostingView(DraggableHostingView *hostingView)
{
    m_hostingView = hostingView;
    connect(hostingView, &DraggableHostingView::acceptanceChanged, this, &PetPanel::updateInputRegion);
    updateInputRegion();
}

void PetPanel::setIgnoresMouseEvents(bool ignores)
{
    if (ignores == m_ignoresMouseEvents)
        return;
    m_ignoresMouseEvents = ignores;
    updateInputRegion();
}

QRegion PetPanel::inputRegion()
{
    // A region left pending while the panel was hidden is applied now, so the caller gets the
    // current one.
    if (m_inputRegionOutdated)
        applyInputRegion();
    return m_inputRegion->region();
}

void PetPanel::updateInputRegion()
{
    // While the panel is hidden, the work is only marked, because the acceptance region may not be
    // ready yet.
    if (!isVisible()) {
        m_inputRegionOutdated = true;
        return;
    }
    applyInputRegion();
}

void PetPanel::showEvent(QShowEvent *event)
{
    // Sent before the window maps, so that it never takes the pointer outside its region.
    if (m_inputRegionOutdated)
        applyInputRegion();
    QQuickView::showEvent(event);
}

void PetPanel::applyInputRegion()
{
    m_inputRegionOutdated = false;
    QRegion region;
    // While the panel ignores mouse events, the region stays empty; without a hosting view, the
    // whole window takes input.
    if (!m_ignoresMouseEvents)
        region = m_hostingView ? m_hostingView->acceptanceRegion() : QRegion(QRect(QPoint(), size()));
    m_inputRegion->setRegion(region);
}

bool PetPanel::event(QEvent *event)
{
    // Qt Quick hands a mouse event to its items even when the window's own
    // mouse handler accepted it. The hosting view's presses are therefore
    // taken here, before it: else a button under one acts a second time.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // A taken event is accepted and returned here, so QQuickView::event never delivers it to
        // items.
        if (routeToHostingView(static_cast<QMouseEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    // A native window made again (after destroy()) starts with the default shape.
    if (event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
            == QPlatformSurfaceEvent::SurfaceCreated) {
        // The base class runs first so the new native window exists; the panel's window states and
        // the stored region are then applied to it again.
        const bool result = QQuickView::event(event);
        X11Window::prepareFloatingPanel(this);
        m_inputRegion->setRegion(m_inputRegion->region());
        return result;
    }
    return QQuickView::event(event);
}

bool PetPanel::routeToHostingView(QMouseEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Only a left press that the hosting view's mouseDown accepts starts tracking; any other
        // press goes to the items.
        if (event->button() != Qt::LeftButton || !m_hostingView
            || !m_hostingView->mouseDown(event->position(), event->globalPosition(), event->timestamp()))
            return false;
        m_pressTracked = true;
        return true;
    case QEvent::MouseMove:
        if (m_pressTracked && m_hostingView)
            m_hostingView->mouseDragged(event->globalPosition());
        // Moves without a tracked press pass through to the items, so they still see hover
        // movement.
        return m_pressTracked;
    case QEvent::MouseButtonRelease:
        // A release of another button during a tracked left press still reaches the items.
        if (!m_pressTracked || event->button() != Qt::LeftButton)
            return false;
        m_pressTracked = false;
        if (m_hostingView)
            m_hostingView->mouseUp(event->globalPosition());
        return true;
    default:
        // Click counting is the hosting view's; the second press already came.
        return m_pressTracked;
    }
}

} // namespace quorril
