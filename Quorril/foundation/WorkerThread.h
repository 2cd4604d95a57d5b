#pragma once

#include "MemoryRelease.h"

#include <QThreadPool>
#include <future>
#include <memory>
#include <type_traits>

namespace quorril {

// Runs `work` on Qt's global thread pool and gives its result as a future any
// thread may wait on. Once the result is set, the memory the work freed goes
// back to the system: each pool thread allocates from a heap of its own, which
// would otherwise keep the pages of its scratch buffers. `work` must be
// copyable; a task that waits for another's result must be started after it,
// so that it never holds a thread the other needs.
template <typename Work>
std::future<std::invoke_result_t<Work &>> runOnWorkerThread(Work work)
{
    using Result = std::invoke_result_t<Work &>;
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> result = promise->get_future();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->set_value(work());
        releaseFreedMemory();
    });
    return result;
}

} // namespace quorril
