#pragma once
// A fresh temporary folder for one test, removed with everything in it at the end.
#include <filesystem>
#include <string>

namespace korvex::test {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "korvex-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Path of a file or folder inside the temporary folder.
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// A path as the library's wide text.
std::wstring WidePath(const std::filesystem::path& path);

// Writes bytes to a file, creating or replacing it (and its missing folders).
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

} // namespace korvex::test
