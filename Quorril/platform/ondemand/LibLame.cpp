#include "LibLame.h"

namespace quorril {

const LibLame *LibLame::functions()
{
    static const std::optional<LibLame> loaded = OnDemandLibrary::openTable<LibLame>(QStringLiteral("mp3lame"), 0,
        [](OnDemandLibrary &library, LibLame &table) { QUORRIL_LIBLAME_FUNCTIONS(QUORRIL_ONDEMAND_RESOLVE) });
    return loaded ? &*loaded : nullptr;
}

} // namespace quorril
