#pragma once
// A real write that fails as on a full disk: /dev/full takes no byte (ENOSPC),
// and the file stream throws its KXException, as it would on a full disk.
#include <string>

#include "Streams/FileOutputStream.h"

namespace korvex::test {

inline void WriteOnAFullDisk()
{
    FileOutputStream full(L"/dev/full", FileOutputStream::EOverwrite);
    const std::string block(1 << 16, 'x');
    full.Write(block.data(), block.size());
    full.Close();
}

} // namespace korvex::test
