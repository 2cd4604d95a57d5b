#pragma once

#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

namespace hushwend::test {

// Runs `task` to completion in a nested event loop and returns its value or
// rethrows its exception. (QCoro::waitFor never returns when the task throws.)
template <typename T>
T awaitResult(QCoro::Task<T> &&task)
{
    std::exception_ptr failure;
    std::optional<T> value;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            value = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QCoro::waitFor(run());
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

inline void awaitResult(QCoro::Task<void> &&task)
{
    std::exception_ptr failure;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QCoro::waitFor(run());
    if (failure)
        std::rethrow_exception(failure);
}

// Runs `task` and returns the `Error` it failed with, or none when it succeeded.
template <typename Error, typename T>
std::optional<Error> failureOf(QCoro::Task<T> &&task)
{
    try {
        awaitResult(std::move(task));
    } catch (const Error &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace hushwend::test
