#pragma once
// SHA-256 (FIPS 180-4): 32-byte digest over 64-byte blocks.
#include "Crypto/DigestHash.h"
#include "Library/DLLExport.h"

class DLLExport Sha256 : public DigestHash {
public:
    Sha256();
};
