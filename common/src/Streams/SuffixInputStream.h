#pragma once
// Holds back the last `suffixLength` bytes of its source: they never come out of
// Read and stay in the suffix (for example an authentication code that follows
// the data it covers).
#include <cstdint>
#include <string>
#include <vector>

#include "Library/DLLExport.h"
#include "Streams/FilterInputStream.h"

class DLLExport SuffixInputStream : public FilterInputStream {
public:
    SuffixInputStream(InputStream& source, int suffixLength);
    SuffixInputStream(InputStream* source, int suffixLength);

    // The source's bytes delayed by the suffix length. The first read needs the
    // source to hold at least the whole suffix.
    int64_t Read(void* buffer, size_t size) override;
    int64_t Skip(int64_t count) override;
    void Reset() override;

    // The bytes held back so far (after the end of the source: its last bytes).
    std::string GetSuffix() const;

private:
    void Prime();

    int m_suffixLength;
    std::vector<char> m_suffix;
    std::vector<char> m_scratch;
    bool m_primed;
};
