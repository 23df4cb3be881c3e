#pragma once
// A transformation that turns a stream of bytes into another one piece by piece
// (encryption, decryption, compression, decompression). The transformation
// streams drive it: whole buffers while data flows, then a call with less than
// one input block (possibly none) that marks the end of the data.
#include "Library/DLLExport.h"

class DLLExport MTransformation {
public:
    // Consumes a prefix of `in` and writes into `out`. On entry `*outSize` is the
    // room in `out`, on return the number of bytes produced. Returns the number of
    // input bytes consumed, or a negative error code.
    virtual int Transform(const unsigned char* in, int inSize, unsigned char* out, int* outSize) = 0;
    virtual ~MTransformation();
    // The least room Transform needs in `out`.
    virtual int GetOutputBlockSize() const = 0;
    // The input granularity; less input than this marks the end of the data.
    virtual int GetInputBlockSize() const = 0;
    // Back to the state right after construction.
    virtual void Reset() = 0;
};
