#include "LibArchive.h"

namespace quorril {

const LibArchive *LibArchive::functions()
{
    static const std::optional<LibArchive> loaded = OnDemandLibrary::openTable<LibArchive>(QStringLiteral("archive"),
        13, [](OnDemandLibrary &library, LibArchive &table) { QUORRIL_LIBARCHIVE_FUNCTIONS(QUORRIL_ONDEMAND_RESOLVE) });
    return loaded ? &*loaded : nullptr;
}

} // namespace quorril
