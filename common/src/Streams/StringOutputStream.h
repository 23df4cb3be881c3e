#pragma once
// Appends to a string that the caller keeps (borrowed).
#include <string>

#include "Library/DLLExport.h"
#include "Streams/OutputStream.h"

class DLLExport StringOutputStream : public OutputStream {
public:
    explicit StringOutputStream(std::string& text);
    void Write(const char* data, size_t size) override;

private:
    std::string& m_text;
};
