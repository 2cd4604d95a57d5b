#pragma once

#include <QString>
#include <exception>

namespace quorril {

enum class L10nKey;

// The one error type of REST calls. The service's own message is never kept:
// what the user sees comes from messageKey().
class AppAPIError : public std::exception {
public:
    enum class Kind {
        httpStatus,
        serverCode,
        authenticationRequired,
        invalidResponse,
        networkUnavailable,
        missingData,
        missingToken,
        missingDeviceIdentifier,
    };

    explicit AppAPIError(Kind kind, qint64 value = 0)
        : m_kind(kind)
        , m_value(value)
    {
    }

    // The envelope codes the program tells apart.
    static constexpr qint64 otpExpiredCode = 2211;
    static constexpr qint64 otpIncorrectCode = 2212;
    static constexpr qint64 otpTooFrequentCode = 2241;
    static constexpr qint64 invalidRequestCode = 2244;

    static AppAPIError httpStatus(int status) { return AppAPIError(Kind::httpStatus, status); }
    static AppAPIError serverCode(qint64 code) { return AppAPIError(Kind::serverCode, code); }

    Kind kind() const { return m_kind; }
    // The HTTP status of httpStatus or the envelope code of serverCode; 0 otherwise.
    qint64 value() const { return m_value; }
    bool isServerCode(qint64 code) const { return m_kind == Kind::serverCode && m_value == code; }
    bool isAuthenticationFailure() const
    {
        return m_kind == Kind::authenticationRequired || m_kind == Kind::missingToken;
    }

    L10nKey messageKey() const;
    QString description() const;
    const char *what() const noexcept override;

    bool operator==(const AppAPIError &other) const { return m_kind == other.m_kind && m_value == other.m_value; }

private:
    Kind m_kind;
    qint64 m_value;
};

// The session file could not be written or removed.
class AuthenticationStorageError : public std::exception {
public:
    const char *what() const noexcept override { return "authentication storage unavailable"; }
};

} // namespace quorril
