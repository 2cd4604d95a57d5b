#pragma once

#include <QDateTime>

#include <chrono>
#include <optional>

namespace quorril {

// How long a player keeps opening an output that the sound server dropped
// before its playback fails: a server restarted in place is back within a
// second or two, and the playback goes on there; one that stays away fails
// it soon after.
class DroppedOutputGrace {
public:
    static constexpr std::chrono::milliseconds length{2000};

    // The output did not open again at `now`: true once it has not opened
    // for `length` since the first such time.
    bool isOverAt(const QDateTime &now)
    {
        if (!m_since)
            m_since = now;
        return m_since->msecsTo(now) >= length.count();
    }
    // The output plays, or playing starts anew.
    void reset() { m_since.reset(); }

private:
    std::optional<QDateTime> m_since;
};

} // namespace quorril
