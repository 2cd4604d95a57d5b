#pragma once

#include "OnDemandLibrary.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

// The functions of OpenSSL's libcrypto the program calls.
#define QUORRIL_LIBCRYPTO_FUNCTIONS(F)                                                                                 \
    F(RAND_bytes)                                                                                                      \
    F(EVP_aes_256_gcm)                                                                                                 \
    F(EVP_CIPHER_CTX_new)                                                                                              \
    F(EVP_CIPHER_CTX_free)                                                                                             \
    F(EVP_CIPHER_CTX_ctrl)                                                                                             \
    F(EVP_EncryptInit_ex)                                                                                              \
    F(EVP_EncryptUpdate)                                                                                               \
    F(EVP_EncryptFinal_ex)                                                                                             \
    F(EVP_DecryptInit_ex)                                                                                              \
    F(EVP_DecryptUpdate)                                                                                               \
    F(EVP_DecryptFinal_ex)                                                                                             \
    F(EVP_PKEY_new_raw_public_key)                                                                                     \
    F(EVP_PKEY_free)                                                                                                   \
    F(EVP_MD_CTX_new)                                                                                                  \
    F(EVP_MD_CTX_free)                                                                                                 \
    F(EVP_DigestVerifyInit)                                                                                            \
    F(EVP_DigestVerify)

namespace quorril {

// libcrypto, opened when the session file or an update signature first needs it.
struct LibCrypto {
    QUORRIL_LIBCRYPTO_FUNCTIONS(QUORRIL_ONDEMAND_DECLARE)

    // The functions, or null when libcrypto cannot be opened or lacks one of them.
    static const LibCrypto *functions();
};

} // namespace quorril
