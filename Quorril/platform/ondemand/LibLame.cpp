#include "LibLame.h"

namespace quorril {

namespace {
// lame.h states no version to check against; LAME has kept libmp3lame.so.0
// through its 3.x releases, whose functions LibLame.h names.
constexpr int sonameVersion = 0;
} // namespace

const LibLame *LibLame::functions()
{
    static const std::optional<LibLame> loaded = OnDemandLibrary::openTable<LibLame>(QStringLiteral("mp3lame"),
        sonameVersion,
        [](OnDemandLibrary &library, LibLame &table) { QUORRIL_LIBLAME_FUNCTIONS(QUORRIL_ONDEMAND_RESOLVE) });
    return loaded ? &*loaded : nullptr;
}

} // namespace quorril
