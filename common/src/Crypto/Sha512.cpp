/*
 * Hands the digest base mbed TLS's SHA-512 identifier, the block length and an error text.
 */
#include "Crypto/Sha512.h"

#include <mbedtls/md.h>

Sha512::Sha512()
    : DigestHash(MBEDTLS_MD_SHA512, 128, "Too small output size for SHA512")
{
}
