#include "LibMpg123.h"

namespace quorril {

const LibMpg123 *LibMpg123::functions()
{
    static const std::optional<LibMpg123> loaded = [] {
        auto table = OnDemandLibrary::openTable<LibMpg123>(QStringLiteral("mpg123"), 0,
            [](OnDemandLibrary &library, LibMpg123 &table) { QUORRIL_LIBMPG123_FUNCTIONS(QUORRIL_ONDEMAND_RESOLVE) });
        // Once per process, before the first decoder.
        if (table && table->mpg123_init() != MPG123_OK)
            table.reset();
        return table;
    }();
    return loaded ? &*loaded : nullptr;
}

} // namespace quorril
