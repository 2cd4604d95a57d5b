// Asks mpg123.h for its large-file names, as a build with a 64-bit off_t on a
// 32-bit system gets them; kept apart so that no other table sees them.
#define MPG123_LARGESUFFIX _64
#include <mpg123.h>

#include "platform/ondemand/OnDemandLibrary.h"

#include <dlfcn.h>

namespace {
struct LargeFileTable {
    QUORRIL_ONDEMAND_DECLARE(mpg123_length)
};
} // namespace

struct LargeFileLookup {
    void *entry;
    void *largeFileFunction;
    void *plainFunction;
};

LargeFileLookup lookUpLargeFileLength()
{
    const auto table = quorril::OnDemandLibrary::openTable<LargeFileTable>(
        QStringLiteral("mpg123"), 0,
        [](quorril::OnDemandLibrary &library, LargeFileTable &table) { QUORRIL_ONDEMAND_RESOLVE(mpg123_length) });
    void *handle = ::dlopen("libmpg123.so.0", RTLD_NOW | RTLD_NOLOAD);
    return {table ? reinterpret_cast<void *>(table->mpg123_length) : nullptr,
            handle ? ::dlsym(handle, "mpg123_length_64") : nullptr, handle ? ::dlsym(handle, "mpg123_length") : nullptr};
}
