#pragma once

#include <QByteArray>
#include <QString>

namespace hushwend::local {

class LocalService;

// Offers `version` in the version record (mandatory when `force`), with a
// link to `package`, which GET /update/hushwend.zip then serves.
void offerUpdate(LocalService &service, const QString &version, const QByteArray &package, bool force = false);

} // namespace hushwend::local
