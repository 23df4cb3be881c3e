#pragma once
// Hashes every byte written, then passes it to its target. Stream and hash are
// each owned when given by pointer, borrowed by reference.
#include "Crypto/MHash.h"
#include "Library/DLLExport.h"
#include "Streams/FilterOutputStream.h"

class DLLExport HashOutputStream : public FilterOutputStream {
public:
    HashOutputStream(OutputStream& target, MHash& hash);
    HashOutputStream(OutputStream& target, MHash* hash);
    HashOutputStream(OutputStream* target, MHash& hash);
    HashOutputStream(OutputStream* target, MHash* hash);
    ~HashOutputStream() override;

    void Write(const char* data, size_t size) override;

    MHash& Hash() const { return *m_hash; }

private:
    MHash* m_hash;
    bool m_ownsHash;
};
