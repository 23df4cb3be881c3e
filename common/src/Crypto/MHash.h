#pragma once
// A checksum or digest computation that bytes are fed into piece by piece. Streams
// hash what passes through them with it, and HMAC keys any of its kinds.
#include "Library/DLLExport.h"

class DLLExport MHash {
public:
    // Feeds bytes.
    virtual void Update(const unsigned char* data, unsigned int size) = 0;
    // Writes the result into `out`; `outSize` is the room there. Too little room
    // throws KXException.
    virtual void Finish(unsigned char* out, unsigned int outSize) = 0;
    // Starts a new computation (needed after Finish before the next message).
    virtual void Reset() = 0;
    // Block length in bytes (HMAC sizes its key block by it).
    virtual int GetBlockSize() const = 0;
    // Result length in bytes.
    virtual int GetDigestSize() const = 0;
    virtual ~MHash();
};
