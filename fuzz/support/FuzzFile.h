#pragma once
// Writes a fuzz input to a file, creating or replacing it, for targets whose parser
// reads files.
#include <filesystem>
#include <fstream>
#include <string>

inline void WriteFuzzFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
