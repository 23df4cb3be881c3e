#pragma once
// Hashes every byte read from its source. Stream and hash are each owned when
// given by pointer, borrowed by reference.
#include <cstdint>

#include "Crypto/MHash.h"
#include "Library/DLLExport.h"
#include "Streams/FilterInputStream.h"

class DLLExport HashInputStream : public FilterInputStream {
public:
    HashInputStream(InputStream& source, MHash& hash);
    HashInputStream(InputStream& source, MHash* hash);
    HashInputStream(InputStream* source, MHash& hash);
    HashInputStream(InputStream* source, MHash* hash);
    ~HashInputStream() override;

    int64_t Read(void* buffer, size_t size) override;
    // Resets the hash, then the source.
    void Reset() override;

    MHash& Hash() const { return *m_hash; }

private:
    MHash* m_hash;
    bool m_ownsHash;
};
