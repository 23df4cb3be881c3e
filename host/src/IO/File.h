#pragma once
// A file at a location, read and written as bytes. Every operation answers a host
// error code: APIERR_BADPARS for a misuse (not open, null argument),
// APIERR_GENERAL when the file system refuses (its error number is kept).
#include <cstdio>

#include "GS/GSTypes.h"
#include "GS/HostLibsExport.h"
#include "IO/Location.h"

namespace IO {

class KXHostLibsExport File {
public:
    enum class OpenMode { Read, Write, Append };

    explicit File(const Location& location) : m_location(location) {}
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Write creates the file or empties it; Write and Append write into a device,
    // or a FIFO that has a reader, where it stands (one that nobody reads is
    // refused at once).
    GSErrCode Open(OpenMode mode);
    GSErrCode Close();
    // Reads up to `size` bytes; `read` receives how many came.
    GSErrCode ReadBin(void* buffer, std::size_t size, std::size_t* read);
    GSErrCode WriteBin(const void* buffer, std::size_t size);
    GSErrCode GetDataLength(UInt64* length) const;
    bool IsOpen() const { return m_file != nullptr; }
    int LastSystemError() const { return m_lastError; }

private:
    Location m_location;
    std::FILE* m_file = nullptr;
    int m_lastError = 0;
};

} // namespace IO
