#include "LocalService.h"

namespace hushwend::local {

// GET /config/getVersion: "no update" unless a test or the state says otherwise.
void registerVersionRoutes(LocalService &service)
{
    service.addRoute("GET", "/config/getVersion", [&service](const RestRequest &request) {
        Q_EMIT service.logLine(QStringLiteral("version check from %1 %2")
                                   .arg(QString::fromUtf8(request.header("os")),
                                        QString::fromUtf8(request.header("appVersion"))));
        return RestReply::success(service.state().value(QStringLiteral("version"), QJsonValue::Null));
    });
}

} // namespace hushwend::local
