#pragma once
// Small helpers of the zip tests: a member's bytes, the code and message of a
// KXException thrown by a call.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Streams/InputStream.h"
#include "Streams/Streams.h"
#include "Zip/TZipFileEntry.h"
#include "Zip/ZipFile.h"
#include "Diagnostics/exceptions.h"
#include "support/TempDir.h"
#include "Library/utils.h"

namespace korvex::test {

// The member's uncompressed bytes; throws what reading throws, and
// std::runtime_error when there is no such member.
inline std::string ReadMember(ZipFile& archive, const std::wstring& name)
{
    TZipFileEntry entry;
    if (archive.FindEntry(name, entry, false) != 0)
        throw std::runtime_error("no such member");
    std::unique_ptr<InputStream> data(entry.GetUncompressedData());
    return Streams::ReadStream(*data);
}

struct ThrownKX {
    bool thrown = false;
    int code = 0;
    std::string message;
};

inline ThrownKX CatchKX(const std::function<void()>& call)
{
    ThrownKX result;
    try {
        call();
    } catch (const KXException& error) {
        result.thrown = true;
        result.code = error.GetErrorCode();
        result.message = error.what();
    }
    return result;
}

} // namespace korvex::test
