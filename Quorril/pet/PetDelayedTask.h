#pragma once

#include "foundation/CancellationToken.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>

namespace quorril {

class Clock;

// One pending piece of the pet's timed work (a delayed action or a loop):
// starting it again or destroying it cancels the one before, quietly.
class PetDelayedTask {
public:
    PetDelayedTask() = default;
    PetDelayedTask(const PetDelayedTask &) = delete;
    PetDelayedTask &operator=(const PetDelayedTask &) = delete;
    ~PetDelayedTask() { cancel(); }

    bool isPending() const { return m_token.has_value(); }
    void cancel();
    // Cancels what runs and hands out the token of what replaces it.
    CancellationToken restart();
    // Runs `work` after `delay` unless cancelled first or `guard` is gone.
    void start(Clock *clock, QObject *guard, std::chrono::milliseconds delay, std::function<void()> work);

private:
    static QCoro::Task<> run(PetDelayedTask *task, Clock *clock, QPointer<QObject> guard,
                             std::chrono::milliseconds delay, CancellationToken token, std::function<void()> work);

    std::optional<CancellationToken> m_token;
};

} // namespace quorril
