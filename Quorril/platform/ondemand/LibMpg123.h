#pragma once

#include "OnDemandLibrary.h"

#include <mpg123.h>

// The functions of libmpg123 the program calls.
#define QUORRIL_LIBMPG123_FUNCTIONS(F)                                                                                 \
    F(mpg123_init)                                                                                                     \
    F(mpg123_new)                                                                                                      \
    F(mpg123_delete)                                                                                                   \
    F(mpg123_param)                                                                                                    \
    F(mpg123_format_none)                                                                                              \
    F(mpg123_rates)                                                                                                    \
    F(mpg123_format)                                                                                                   \
    F(mpg123_open_feed)                                                                                                \
    F(mpg123_set_filesize)                                                                                             \
    F(mpg123_feed)                                                                                                     \
    F(mpg123_read)                                                                                                     \
    F(mpg123_getformat)                                                                                                \
    F(mpg123_errcode)                                                                                                  \
    F(mpg123_strerror)                                                                                                 \
    F(mpg123_length)

namespace quorril {

// libmpg123, opened and initialised when the first MP3 stream plays.
struct LibMpg123 {
    QUORRIL_LIBMPG123_FUNCTIONS(QUORRIL_ONDEMAND_DECLARE)

    // The functions, or null when libmpg123 cannot be opened or lacks one of them.
    static const LibMpg123 *functions();
};

} // namespace quorril
