#include "AppUpdateManifest.h"

// Only this function lives here: a program built for tests links its own
// definition in place of this one (see tests/update).
QByteArray quorril::AppUpdateSignature::pinnedPublicKey()
{
    return QByteArray::fromHex(HUSHWEND_UPDATE_PUBLIC_KEY);
}
