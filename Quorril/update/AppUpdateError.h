#pragma once

#include <QString>

#include <exception>

namespace quorril {

// The self-updater's one error type.
struct AppUpdateError : std::exception {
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

    AppUpdateError() = default;
    AppUpdateError(Kind kind, int payload = 0) : kind(kind), payload(payload) {}

    Kind kind = Kind::invalidResponse;
    int payload = 0; // the HTTP status or the envelope code

    // The case name, a fixed text.
    const char *what() const noexcept override;

    // For log lines: the case name, with the payload for the two kinds that carry one.
    QString description() const;
    // The name of the text key shown when starting the installer fails.
    QString failureTextKey() const;

    bool operator==(const AppUpdateError &other) const { return kind == other.kind && payload == other.payload; }
};

} // namespace quorril
