#include "DrawingImport/PackageBounds.h"

#include <cstdint>

#include "Config/KXLogger.h"
#include "Files/DirEntry.h"
#include "Library/utils.h"

namespace PackageBounds {

bool Fits(const std::wstring& path, std::size_t bound, const char* function)
{
    DirEntry entry;
    if (CUtils::FileInfo(path, entry) != 0 || entry.size < 0 || static_cast<std::uint64_t>(entry.size) <= bound)
        return true;
    KX_LOG_AS(true, function, "Package file {0} holds {1} bytes, more than the {2} read of its kind; not read", path,
        static_cast<std::uint64_t>(entry.size), static_cast<std::uint64_t>(bound));
    return false;
}

} // namespace PackageBounds
