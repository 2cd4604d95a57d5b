#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <xcb/xcb.h>

// What the benchmark asks of the X server: the top-level window a process
// shows, whether anything is drawn in it yet, and a pointer driven through
// XTest as a user would move it.
class XProcessProbe {
public:
    XProcessProbe();
    ~XProcessProbe();
    XProcessProbe(const XProcessProbe &) = delete;
    XProcessProbe &operator=(const XProcessProbe &) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    // A top-level window of `pid` with `size` that mapped since the last
    // call, else XCB_NONE.
    xcb_window_t findWindow(qint64 pid, QSize size);
    // Whether any pixel of `area` (in window coordinates) has been drawn (not
    // fully transparent black).
    bool hasPainted(xcb_window_t window, QRect area);
    // The window's frame in root coordinates.
    QRect frame(xcb_window_t window);

    void movePointer(QPoint position);
    void pressButton(bool down);

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_NONE;
};
