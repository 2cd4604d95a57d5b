#include "PetDelayedTask.h"

#include "PetLog.h"
#include "foundation/BackgroundTask.h"
#include "foundation/Clock.h"

namespace quorril {

void PetDelayedTask::cancel()
{
    if (!m_token)
        return;
    const CancellationToken token = *m_token;
    m_token.reset();
    token.cancel();
}

CancellationToken PetDelayedTask::restart()
{
    cancel();
    m_token = CancellationToken();
    return *m_token;
}

void PetDelayedTask::start(Clock *clock, QObject *guard, std::chrono::milliseconds delay, std::function<void()> work)
{
    const CancellationToken token = restart();
    runInBackground(run(this, clock, QPointer<QObject>(guard), delay, token, std::move(work)), lcPet,
                    "A delayed pet action");
}

QCoro::Task<> PetDelayedTask::run(PetDelayedTask *task, Clock *clock, QPointer<QObject> guard,
                                  std::chrono::milliseconds delay, CancellationToken token,
                                  std::function<void()> work)
{
    co_await clock->sleep(delay, token);
    // An early end of the wait is no error; only cancellation stops the work.
    // While the token is not cancelled the task that holds it still exists.
    if (token.isCancelled() || !guard)
        co_return;
    task->m_token.reset();
    work();
}

} // namespace quorril
