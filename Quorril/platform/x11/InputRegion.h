#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QRegion>

class QWindow;

namespace quorril {

// Keeps a window's pointer-receiving region: the shape extension's input
// kind while a compositing manager runs, the window mask otherwise (without
// a compositor the transparent parts are drawn black anyway). Re-applied
// when the window is (re)mapped or reparented, which is what happens when a
// window manager starts or is replaced.
class InputRegion final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit InputRegion(QWindow *window, QObject *parent = nullptr);
    ~InputRegion() override;

    void setRegion(const QRegion &region);
    QRegion region() const { return m_region; }
    // Whether the last application used the window mask.
    bool usesWindowMask() const { return m_usesMask; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void apply();

    QPointer<QWindow> m_window;
    QRegion m_region;
    bool m_usesMask = false;
    bool m_reapplyQueued = false;
};

} // namespace quorril
