#pragma once

#include <QString>

namespace quorril {

// The self-updater's one error type.
struct AppUpdateError {
    enum class Kind {
        httpStatus,
        serverCode,
        networkUnavailable,
        invalidResponse,
        invalidDownload,
        invalidArchive,
        invalidApplication,
        invalidSignature,
        authorizationDenied,
        installationFailed,
    };

    Kind kind = Kind::invalidResponse;
    int payload = 0; // the HTTP status or the envelope code

    // For log lines: the case name, with the payload for the two kinds that carry one.
    QString description() const;
    // The name of the text key shown when starting the installer fails.
    QString failureTextKey() const;

    bool operator==(const AppUpdateError &) const = default;
};

} // namespace quorril
