#include "LibMpg123.h"

namespace quorril {

namespace {
// The library the header describes: every API version of the 1.x series
// (API 47 is 1.31) keeps libmpg123.so.0.
constexpr int sonameVersion = MPG123_API_VERSION >= 25 && MPG123_API_VERSION < 60 ? 0 : -1;
static_assert(sonameVersion >= 0, "mpg123.h is of a series this table does not know: give its soname here");
} // namespace

const LibMpg123 *LibMpg123::functions()
{
    static const std::optional<LibMpg123> loaded = [] {
        auto table = OnDemandLibrary::openTable<LibMpg123>(QStringLiteral("mpg123"), sonameVersion,
            [](OnDemandLibrary &library, LibMpg123 &table) { QUORRIL_LIBMPG123_FUNCTIONS(QUORRIL_ONDEMAND_RESOLVE) });
        // Once per process, before the first decoder.
        if (table && table->mpg123_init() != MPG123_OK)
            table.reset();
        return table;
    }();
    return loaded ? &*loaded : nullptr;
}

} // namespace quorril
