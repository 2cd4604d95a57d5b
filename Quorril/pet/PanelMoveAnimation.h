#pragma once

#include "foundation/Clock.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QObject>
#include <QPointF>
#include <functional>

namespace quorril {

class PetPanel;

// Slides a panel to an origin over 0.32 s, ease-in-ease-out, on the injected
// clock. Starting a new slide replaces the running one; `finished` runs when
// a slide reaches its end (not when it is replaced or stopped).
class PanelMoveAnimation : public QObject {
    Q_OBJECT
public:
    PanelMoveAnimation(PetPanel *panel, Clock &clock, QObject *parent = nullptr);

    void start(const QPointF &target, std::function<void()> finished);
    void stop();
    bool isRunning() const;

    static constexpr int durationMs = 320;

private:
    void step();

    PetPanel *m_panel;
    Clock &m_clock;
    ClockTimer *m_timer;
    QEasingCurve m_curve;
    QPointF m_from;
    QPointF m_to;
    QDateTime m_startedAt;
    std::function<void()> m_finished;
};

} // namespace quorril
