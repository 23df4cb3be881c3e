#pragma once
// The file a download writes into a folder. Its final name is reserved by
// creating it exclusively (another name with 16 random characters in front when
// it is taken); the data goes to a temporary file beside it, which replaces the
// reservation on Commit. Until then, destroying the object removes both, so a
// failed or cancelled download leaves nothing behind.
#include <memory>
#include <string>

#include "Library/DLLExport.h"

namespace Platform {
class FileBeside;
}

class DLLExport DownloadFile {
public:
    // Further names tried when the first one is taken.
    static constexpr int MaxAlternativeNames = 10;

    // `name` must be a plain file name (SafeFileName). Throws KXException 18
    // when every name is taken, and one naming the path when a file cannot be
    // created.
    DownloadFile(const std::wstring& folder, const std::wstring& name);
    ~DownloadFile();
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    void Write(const char* data, size_t length);
    // Closes the data and moves it to the final path.
    void Commit();
    const std::wstring& GetPath() const { return m_path; }

    // The last path component of a name that came from outside, when it can name
    // a file in the folder; empty for an empty name, "." and "..", and names
    // with NUL or other control characters.
    static std::wstring SafeFileName(const std::wstring& name);

private:
    // Creates the path exclusively; false when it exists.
    bool CreateExclusive(const std::wstring& path, int& descriptor);
    void Remove();

    std::wstring m_folder;
    std::wstring m_path;
    // The data, written beside the reserved name until Commit moves it there.
    std::unique_ptr<Platform::FileBeside> m_data;
    bool m_committed = false;
};
