#include "LocalService.h"

namespace hushwend::local {

// GET /config/getVersion: "no update" unless a test or the state says otherwise.
void registerVersionRoutes(LocalService &service)
{
    service.addRoute("GET", "/config/getVersion", [&service](const RestRequest &) {
        return RestReply::success(service.state().value(QStringLiteral("version"), QJsonValue::Null));
    });
}

} // namespace hushwend::local
