/*
 * Hands the digest base mbed TLS's SHA-256 identifier, the block length and an error text.
 */
#include "Crypto/Sha256.h"

#include <mbedtls/md.h>

Sha256::Sha256()
    : DigestHash(MBEDTLS_MD_SHA256, 64, "Too small output size for SHA256")
{
}
