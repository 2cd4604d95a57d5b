#pragma once

#include "OnDemandLibrary.h"

#include <lame/lame.h>

// The functions of LAME the program calls.
#define QUORRIL_LIBLAME_FUNCTIONS(F)                                                                                   \
    F(lame_init)                                                                                                       \
    F(lame_close)                                                                                                      \
    F(lame_set_in_samplerate)                                                                                          \
    F(lame_set_out_samplerate)                                                                                         \
    F(lame_set_num_channels)                                                                                           \
    F(lame_set_mode)                                                                                                   \
    F(lame_set_brate)                                                                                                  \
    F(lame_init_params)                                                                                                \
    F(lame_encode_buffer)                                                                                              \
    F(lame_encode_flush)

namespace quorril {

// libmp3lame, opened when the first recording is encoded.
struct LibLame {
    QUORRIL_LIBLAME_FUNCTIONS(QUORRIL_ONDEMAND_DECLARE)

    // The functions, or null when libmp3lame cannot be opened or lacks one of them.
    static const LibLame *functions();
};

} // namespace quorril
