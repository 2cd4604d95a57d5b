#pragma once

// A thin C-callable layer over the libopus decoder calls the pool needs.
// Each function forwards to the libopus function of the same role.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VantelleOpusDecoder VantelleOpusDecoder;

VantelleOpusDecoder *vantelle_opus_decoder_create(int32_t sampleRate, int32_t channels, int32_t *error);
void vantelle_opus_decoder_destroy(VantelleOpusDecoder *decoder);
int32_t vantelle_opus_decoder_reset(VantelleOpusDecoder *decoder);
int32_t vantelle_opus_decode(VantelleOpusDecoder *decoder, const unsigned char *packet, int32_t length,
                             int16_t *pcm, int32_t frameSize, int32_t decodeFec);
const char *vantelle_opus_error_string(int32_t error);

#ifdef __cplusplus
}
#endif
