#pragma once
// SHA-512 (FIPS 180-4): 64-byte digest over 128-byte blocks.
#include "Crypto/DigestHash.h"
#include "Library/DLLExport.h"

class DLLExport Sha512 : public DigestHash {
public:
    Sha512();
};
