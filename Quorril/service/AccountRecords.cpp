/*
 * Turns the account service's JSON into the records of AccountRecords.h and back: each fromJson
 * yields none for a non-object, and a reader failure rejects a record whole rather than leaving it
 * half filled.
 */
#include "AccountRecords.h"

#include "foundation/JsonCoding.h"

namespace quorril {

std::optional<EmailOTPChallenge> EmailOTPChallenge::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Json::Reader reader(value.toObject());
    EmailOTPChallenge challenge;
    // Absent keys fall back to a 300 s lifetime and a 90 s retry.
    challenge.aliveSeconds = reader.integer(QStringLiteral("alvieSeconds")).value_or(300);
    challenge.retrySeconds = reader.integer(QStringLiteral("retrySeconds")).value_or(90);
    if (reader.failed())
        return std::nullopt;
    return challenge;
}

std::optional<EmailLoginPayload> EmailLoginPayload::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Json::Reader reader(value.toObject());
    EmailLoginPayload payload;
    // The token is required; a missing "register" only leaves `registered` empty.
    payload.token = reader.requireString(QStringLiteral("token"));
    payload.registered = reader.boolean(QStringLiteral("register"));
    if (reader.failed())
        return std::nullopt;
    return payload;
}

std::optional<VirtualCharacterInfo> VirtualCharacterInfo::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    VirtualCharacterInfo info;
    // Each field goes through lossyString, so no field value can reject the info.
    info.instanceId = Json::lossyString(object.value(QStringLiteral("instanceId")));
    info.deviceCode = Json::lossyString(object.value(QStringLiteral("deviceCode")));
    info.machineInstanceName = Json::lossyString(object.value(QStringLiteral("machineInstanceName")));
    info.imei = Json::lossyString(object.value(QStringLiteral("imei")));
    // An absent serial number becomes an empty string.
    info.serialNumber = Json::lossyString(object.value(QStringLiteral("serialNumber"))).value_or(QString());
    return info;
}

QJsonObject VirtualCharacterInfo::toJson() const
{
    QJsonObject object;
    // Absent optional fields are left out, so fromJson reads them back as none.
    if (instanceId)
        object.insert(QStringLiteral("instanceId"), *instanceId);
    if (deviceCode)
        object.insert(QStringLiteral("deviceCode"), *deviceCode);
    if (machineInstanceName)
        object.insert(QStringLiteral("machineInstanceName"), *machineInstanceName);
    if (imei)
        object.insert(QStringLiteral("imei"), *imei);
    // The serial number is always written, possibly empty.
    object.insert(QStringLiteral("serialNumber"), serialNumber);
    return object;
}

} // namespace quorril
