#include "AppUpdateInfo.h"

#include "AppVersion.h"

#include <QJsonDocument>

namespace quorril {

bool AppUpdateInfo::isValidUpdate() const
{
    return isUpdate && link && link->scheme().toLower() == QLatin1String("https")
        && AppVersion::compare(version, AppVersion::current()) > 0;
}

std::optional<AppUpdateInfo> AppUpdateInfo::fromJson(const QJsonObject &object)
{
    AppUpdateInfo info;
    auto isAbsent = [&](const char *key) {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isUndefined() || value.isNull();
    };
    auto readString = [&](const char *key, QString &out) {
        if (isAbsent(key))
            return true;
        const QJsonValue value = object.value(QLatin1String(key));
        out = value.toString();
        return value.isString();
    };
    auto readBool = [&](const char *key, bool &out) {
        if (isAbsent(key))
            return true;
        const QJsonValue value = object.value(QLatin1String(key));
        out = value.toBool();
        return value.isBool();
    };
    QString link;
    if (!readString("version", info.version) || !readString("content", info.content)
        || !readBool("isUpdate", info.isUpdate) || !readBool("isForceUpdate", info.isForceUpdate)
        || !readString("link", link))
        return std::nullopt;
    if (!link.isEmpty()) {
        const QUrl url(link, QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt; // "The update link is invalid."
        info.link = url;
    }
    return info;
}

QJsonObject AppUpdateInfo::toJson() const
{
    QJsonObject object{{QStringLiteral("version"), version},
                       {QStringLiteral("content"), content},
                       {QStringLiteral("isUpdate"), isUpdate},
                       {QStringLiteral("isForceUpdate"), isForceUpdate}};
    if (link)
        object.insert(QStringLiteral("link"), link->toString(QUrl::FullyEncoded));
    return object;
}

std::optional<AppUpdateInfo> AppUpdateInfo::fromJsonData(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

QByteArray AppUpdateInfo::toJsonData() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

} // namespace quorril
