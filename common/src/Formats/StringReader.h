#pragma once
// A Reader over a text held in memory; there is never more data than the text.
// The text must outlive the reader.
#include <cstddef>

#include "Formats/Reader.h"
#include "Library/DLLExport.h"

class DLLExport StringReader : public Reader {
public:
    // A null text reads as empty.
    explicit StringReader(const char* text);

protected:
    const char* FetchData(size_t keep, size_t* length) override;
};
