#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <optional>

namespace quorril {

// The code that was just mailed. The service spells the lifetime key "alvieSeconds".
struct EmailOTPChallenge {
    qint64 aliveSeconds = 300;
    qint64 retrySeconds = 90;

    static std::optional<EmailOTPChallenge> fromJson(const QJsonValue &value);
};

struct EmailLoginPayload {
    QString token;
    std::optional<bool> registered; // JSON key "register"

    static std::optional<EmailLoginPayload> fromJson(const QJsonValue &value);
};

// One character instance (one device the chat service knows) on the account.
// Every field is read leniently: texts as they are, numbers as decimal text,
// anything else as none.
struct VirtualCharacterInfo {
    std::optional<QString> instanceId;
    std::optional<QString> deviceCode;
    std::optional<QString> machineInstanceName;
    std::optional<QString> imei;
    QString serialNumber;

    QString id() const { return instanceId.value_or(serialNumber); }

    static std::optional<VirtualCharacterInfo> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    bool operator==(const VirtualCharacterInfo &other) const = default;
};

} // namespace quorril

Q_DECLARE_METATYPE(quorril::VirtualCharacterInfo)
