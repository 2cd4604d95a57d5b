#pragma once

#include <QString>

namespace hushwend::bench {

// Fills the new folder `folder` with about `megabytes` MiB shaped like an
// install (one large library, a few plug-ins, many small files) and a
// program at bin/hushwend that answers --version; false on any failure.
bool makeInstallLikeFolder(const QString &folder, int megabytes);

} // namespace hushwend::bench
