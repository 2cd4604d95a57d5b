#pragma once

namespace quorril {

class LoginWindowControlling {
public:
    virtual ~LoginWindowControlling() = default;
    virtual void show() = 0;
    // Orders the panel out; completed runs the account's pending action, otherwise it is dropped.
    virtual void close(bool completed) = 0;
};

} // namespace quorril
