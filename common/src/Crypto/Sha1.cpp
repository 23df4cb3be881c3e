/*
 * Hands the digest base mbed TLS's SHA-1 identifier, the block length and an error text.
 */
#include "Crypto/Sha1.h"

#include <mbedtls/md.h>

Sha1::Sha1()
    : DigestHash(MBEDTLS_MD_SHA1, 64, "Too small output size for SHA1")
{
}
