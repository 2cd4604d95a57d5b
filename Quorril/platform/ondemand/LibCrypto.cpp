#include "LibCrypto.h"

namespace quorril {

const LibCrypto *LibCrypto::functions()
{
    static const std::optional<LibCrypto> loaded = OnDemandLibrary::openTable<LibCrypto>(QStringLiteral("crypto"), 3,
        [](OnDemandLibrary &library, LibCrypto &table) { QUORRIL_LIBCRYPTO_FUNCTIONS(QUORRIL_ONDEMAND_RESOLVE) });
    return loaded ? &*loaded : nullptr;
}

} // namespace quorril
