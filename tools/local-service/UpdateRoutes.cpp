/*
 * Stores an update package in the service's shared state and serves it back over REST.
 * offerUpdate() writes the zip as base64 text together with a version record whose link points at
 * the download route. The route's handler reads the same state key, so it answers 404 until
 * offerUpdate() has run and serves the latest package after each later call.
 */
#include "UpdateRoutes.h"

#include "LocalService.h"

#include <QJsonObject>

namespace hushwend::local {

namespace {
const QString packagePath = QStringLiteral("/update/hushwend.zip");
const QString packageKey = QStringLiteral("updatePackage"); // base64 of the zip
} // namespace

void offerUpdate(LocalService &service, const QString &version, const QByteArray &package, bool force)
{
    // The state holds JSON values, which carry text and not raw bytes, so the zip goes in as
    // base64 and the route decodes it on the way out.
    service.state().insert(packageKey, QString::fromLatin1(package.toBase64()));
    // Replaces any earlier version record; GET /config/getVersion returns this object as it
    // stands.
    service.state().insert(QStringLiteral("version"),
                           QJsonObject{{QStringLiteral("version"), version},
                                       {QStringLiteral("link"), service.restBaseUrl().toString() + packagePath},
                                       {QStringLiteral("content"), QStringLiteral("Calmer mornings.")},
                                       {QStringLiteral("isUpdate"), true},
                                       {QStringLiteral("isForceUpdate"), force}});
}

// GET /update/hushwend.zip: the package that offerUpdate() placed, 404 without one.
void registerUpdateRoutes(LocalService &service)
{
    service.addRoute("GET", packagePath, [&service](const RestRequest &) {
        const QJsonValue package = service.state().value(packageKey);
        // A missing key comes back as an undefined value, not a string, so it falls here too.
        if (!package.isString())
            return RestReply::http(404, "no package");
        Q_EMIT service.logLine(QStringLiteral("update package download"));
        return RestReply::http(200, QByteArray::fromBase64(package.toString().toLatin1()));
    });
}

} // namespace hushwend::local
