/*
 * Checks and converts the version service's release records. fromJson/fromJsonData read a record,
 * and toJson/toJsonData write one that reads back to the same value. isValidUpdate() decides
 * whether a record is an update worth offering, with isAllowedLink() deciding which download links
 * pass.
 */
#include "AppUpdateInfo.h"

#include "AppVersion.h"
#include "foundation/JsonCoding.h"
#include "foundation/ServiceEndpoints.h"

#include <QJsonDocument>

namespace quorril {

bool AppUpdateInfo::isValidUpdate() const
{
    // compare() > 0 requires a strictly newer version, so an equal version is not an update.
    return isUpdate && link && isAllowedLink(*link) && AppVersion::compare(version, AppVersion::current()) > 0;
}

bool AppUpdateInfo::isAllowedLink(const QUrl &url)
{
    // The scheme is lower-cased so that "HTTPS" passes too; plain http passes only toward a
    // loopback host.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https")
            || (scheme == QLatin1String("http") && ServiceEndpoints::isLoopbackHost(url.host())));
}

std::optional<AppUpdateInfo> AppUpdateInfo::fromJson(const QJsonObject &object)
{
    Json::Reader reader(object);
    AppUpdateInfo info;
    info.version = reader.string(QStringLiteral("version")).value_or(QString());
    info.content = reader.string(QStringLiteral("content")).value_or(QString());
    info.isUpdate = reader.boolean(QStringLiteral("isUpdate")).value_or(false);
    info.isForceUpdate = reader.boolean(QStringLiteral("isForceUpdate")).value_or(false);
    const QString link = reader.string(QStringLiteral("link")).value_or(QString());
    // A single check after all the reads, since the reader remembers any wrong-typed key.
    if (reader.failed())
        return std::nullopt;
    if (!link.isEmpty()) {
        const QUrl url(link, QUrl::StrictMode);
        // An empty link string leaves `link` unset; only a non-empty one that fails strict parsing
        // rejects the record.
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
    // The key is written only when a link is set, so a record without one reads back without one.
    if (link)
        object.insert(QStringLiteral("link"), link->toString(QUrl::FullyEncoded));
    return object;
}

std::optional<AppUpdateInfo> AppUpdateInfo::fromJsonData(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Input that is not a JSON object, such as an array, gives no record.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

QByteArray AppUpdateInfo::toJsonData() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

} // namespace quorril
