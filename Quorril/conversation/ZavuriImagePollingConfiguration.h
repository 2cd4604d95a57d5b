#pragma once

namespace quorril {

// Timing of generated-image polling, in seconds.
struct ZavuriImagePollingConfiguration {
    double initialDelay = 1.0;
    double pollInterval = 2.0;
    double timeout = 1800.0;
};

} // namespace quorril
