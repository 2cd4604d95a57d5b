#pragma once

#include <QRegion>

class QWindow;
struct xcb_connection_t;

namespace quorril {

// Small X11 helpers for the pet's floating panels. Every function does
// nothing (and returns false) when the program does not run on xcb.
namespace X11Window {

bool isAvailable();
// Qt's connection to the X server; null when not on xcb.
xcb_connection_t *connection();

// Sticky on every desktop, kept above others, out of the taskbar and the
// pager. Sets _NET_WM_STATE on the unmapped window, so call it before the
// first show(); Qt keeps states it does not manage itself.
bool prepareFloatingPanel(QWindow *window);

// On every desktop, at the normal level and in the taskbar, as a feature
// window that follows the user, each time it is shown: a window manager
// forgets the desktops of a window that was closed or hidden. Sets the hints
// before every map and asks the window manager once the window is mapped.
bool keepOnEveryDesktop(QWindow *window);

// Only `region` (window coordinates, logical pixels) receives the pointer;
// everything else falls through to the windows below. Uses the shape
// extension's input kind.
bool setInputRegion(QWindow *window, const QRegion &region);

// Whether a compositing manager owns _NET_WM_CM_S<screen>.
bool isCompositing();

} // namespace X11Window

} // namespace quorril
