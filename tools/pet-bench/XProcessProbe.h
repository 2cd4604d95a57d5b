#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <xcb/xcb.h>

// What the benchmark asks of the X server: the top-level windows a process
// shows, whether anything is drawn in one yet, a pointer driven through XTest
// as a user would move it, and a window's close button as a window manager
// presses it.
class XProcessProbe {
public:
    XProcessProbe();
    ~XProcessProbe();
    XProcessProbe(const XProcessProbe &) = delete;
    XProcessProbe &operator=(const XProcessProbe &) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    // A top-level window of `pid` with `size` (any size when empty) that
    // mapped since forgetMappedWindows(), else XCB_NONE. Each is found once.
    xcb_window_t findWindow(qint64 pid, QSize size = {});
    void forgetMappedWindows();
    // Whether any pixel of `area` (in window coordinates) has been drawn (not
    // black: where nothing is drawn yet the black screen behind shows).
    bool hasPainted(xcb_window_t window, QRect area);
    // The window's frame in root coordinates.
    QRect frame(xcb_window_t window);

    void movePointer(QPoint position);
    void pressButton(bool down);
    // Two clicks a user's double-click apart; returns once the second is
    // released, with `sinceSecondPress` started as it was pressed.
    void doubleClick(QPoint position, QElapsedTimer &sinceSecondPress);
    // Sends WM_DELETE_WINDOW, as a window manager does for the title bar's close button.
    void closeWindow(xcb_window_t window);
    void focusWindow(xcb_window_t window);

private:
    struct Mapped {
        xcb_window_t window = XCB_NONE;
        qint64 pid = 0;
    };
    void readEvents();
    xcb_atom_t atom(const char *name);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_NONE;
    xcb_atom_t m_protocolsAtom = XCB_NONE;
    xcb_atom_t m_deleteAtom = XCB_NONE;
    QList<Mapped> m_mapped;
};
