#pragma once
// SHA-1 (FIPS 180-4): 20-byte digest over 64-byte blocks.
#include "Crypto/DigestHash.h"
#include "Library/DLLExport.h"

class DLLExport Sha1 : public DigestHash {
public:
    Sha1();
};
