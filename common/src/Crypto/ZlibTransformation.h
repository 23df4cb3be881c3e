#pragma once
// Deflate and inflate over zlib, with the zlib header and checksum or raw (as in
// zip members). An input shorter than one input block marks the end of the data
// and finishes the compressed stream; Transform holds the last bytes of every
// long input back so that the end can always arrive as such a short call.
#include <cstddef>

#include "Crypto/MTransformation.h"
#include "Library/DLLExport.h"

typedef struct z_stream_s z_stream;

class DLLExport ZlibTransformation : public MTransformation {
public:
    static constexpr int BlockSize = 16;
    // Transform results.
    static constexpr int ErrorOutputTooSmall = -9;
    static constexpr int ErrorDeflateStream = -2;
    // Inflate failures are zlib's code minus this value.
    static constexpr int InflateErrorBase = 4096;

    ZlibTransformation(bool compress, bool raw);
    ~ZlibTransformation() override;
    ZlibTransformation(const ZlibTransformation&) = delete;
    ZlibTransformation& operator=(const ZlibTransformation&) = delete;

    int Transform(const unsigned char* in, int inSize, unsigned char* out, int* outSize) override;
    int GetOutputBlockSize() const override { return BlockSize; }
    int GetInputBlockSize() const override { return BlockSize; }
    // Ends the zlib stream and starts a new one.
    void Reset() override;

protected:
    virtual int DeflateStep(const unsigned char* in, int inSize, unsigned char* out, int* outSize);
    virtual int InflateStep(const unsigned char* in, int inSize, unsigned char* out, int* outSize);

private:
    void Start();
    void End();
    // Runs one zlib call over the input and the whole room; returns zlib's result.
    int Step(bool deflating, int flush, const unsigned char* in, int inSize, unsigned char* out, int* outSize,
        int* consumed);

    bool m_raw;
    bool m_compress;
    int m_level;
    z_stream* m_stream;
};
