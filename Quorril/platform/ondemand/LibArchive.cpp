#include "LibArchive.h"

namespace quorril {

namespace {
// The library the header describes: libarchive 3 is libarchive.so.13.
constexpr int sonameVersion = ARCHIVE_VERSION_NUMBER / 1000000 == 3 ? 13 : -1;
static_assert(sonameVersion >= 0, "archive.h is not libarchive 3: give the soname of its series here");
} // namespace

const LibArchive *LibArchive::functions()
{
    static const std::optional<LibArchive> loaded = OnDemandLibrary::openTable<LibArchive>(QStringLiteral("archive"),
        sonameVersion, [](OnDemandLibrary &library, LibArchive &table) { QUORRIL_LIBARCHIVE_FUNCTIONS(QUORRIL_ONDEMAND_RESOLVE) });
    return loaded ? &*loaded : nullptr;
}

} // namespace quorril
