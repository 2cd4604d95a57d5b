#pragma once

#include "MemoryRelease.h"

#include <QThreadPool>
#include <future>
#include <memory>
#include <type_traits>

namespace quorril {

// What a worker task does with the memory it freed once its result is set.
enum class FreedMemory {
    // Back to the system: glibc would keep the pages of a one-off task's
    // scratch buffers wherever they lie below the top of its heap.
    giveBack,
    // Kept: the next task of its kind reuses the pages, which it would
    // otherwise fault in again.
    keep,
};

// Runs `work` on Qt's global thread pool and gives its result as a future any
// thread may wait on. `work` must be copyable; a task that waits for another's
// result must be started after it, so that it never holds a thread the other
// needs.
template <typename Work>
std::future<std::invoke_result_t<Work &>> runOnWorkerThread(Work work, FreedMemory freed = FreedMemory::giveBack)
{
    using Result = std::invoke_result_t<Work &>;
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> result = promise->get_future();
    QThreadPool::globalInstance()->start([promise, freed, work = std::move(work)]() mutable {
        promise->set_value(work());
        if (freed == FreedMemory::giveBack)
            releaseFreedMemory();
    });
    return result;
}

} // namespace quorril
