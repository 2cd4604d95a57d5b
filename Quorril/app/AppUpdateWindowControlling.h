/*
 * Interface for showing the update confirmation panel and asking whether it is visible.
 */
#pragma once

namespace quorril {

class AppUpdateWindowControlling {
public:
    virtual ~AppUpdateWindowControlling() = default;
    virtual void showConfirmation() = 0;
    virtual bool isPanelVisible() const = 0;
};

} // namespace quorril
