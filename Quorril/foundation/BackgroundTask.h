#pragma once

#include <QCoro/QCoroTask>
#include <QLoggingCategory>

#include <exception>
#include <utility>

namespace quorril {

// A subsystem's log category, as HUSHWEND_LOGGING_CATEGORY defines it.
using LogCategory = const QLoggingCategory &(*)();

namespace detail {
template <typename T>
QCoro::Task<> finishLoggingFailure(QCoro::Task<T> task, LogCategory category, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCWarning(category).nospace() << what << " failed: " << error.what();
    } catch (...) {
        qCWarning(category).nospace() << what << " failed";
    }
}
} // namespace detail

// Lets `task` run on with no caller awaiting it. A task dropped by its caller
// would drop its exception unseen too; this logs it once, in `category`, as
// "<what> failed: <error>". `what` must live for ever (a string literal).
// The task still follows the waiting rules: it ends, as cancelled, when its
// owner or token goes, and a cancelled task returns without throwing.
template <typename T>
void runInBackground(QCoro::Task<T> task, LogCategory category, const char *what)
{
    detail::finishLoggingFailure(std::move(task), category, what);
}

} // namespace quorril
