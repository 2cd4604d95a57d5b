/*
 * Forwards each call to libopus, casting the opaque VantelleOpusDecoder pointer to and from
 * OpusDecoder so that callers need not include opus.h.
 */
#include "OpusShim.h"

#include <opus.h>

VantelleOpusDecoder *vantelle_opus_decoder_create(int32_t sampleRate, int32_t channels, int32_t *error)
{
    int status = 0;
    OpusDecoder *decoder = opus_decoder_create(sampleRate, channels, &status);
    /* The error pointer is optional; the status is written only when the caller passes one. */
    if (error)
        *error = status;
    return (VantelleOpusDecoder *)decoder;
}

void vantelle_opus_decoder_destroy(VantelleOpusDecoder *decoder)
{
    opus_decoder_destroy((OpusDecoder *)decoder);
}

int32_t vantelle_opus_decoder_reset(VantelleOpusDecoder *decoder)
{
    /* OPUS_RESET_STATE clears the decoder's history so it can decode a new stream. */
    return opus_decoder_ctl((OpusDecoder *)decoder, OPUS_RESET_STATE);
}

int32_t vantelle_opus_decode(VantelleOpusDecoder *decoder, const unsigned char *packet, int32_t length,
                             int16_t *pcm, int32_t frameSize, int32_t decodeFec)
{
    /* Returns decoded samples per channel, or a negative libopus error code. */
    return opus_decode((OpusDecoder *)decoder, packet, length, pcm, frameSize, decodeFec);
}

const char *vantelle_opus_error_string(int32_t error)
{
    return opus_strerror(error);
}
