#include "update/AppUpdateManifest.h"

// Programs built for tests trust the tests' key pair in place of the release key.
QByteArray quorril::AppUpdateSignature::pinnedPublicKey()
{
    return QByteArray::fromHex("4889d1987c074458dc5fcf7e2ea4a0f65c109a647b62985f61ae5712035ace7f");
}
