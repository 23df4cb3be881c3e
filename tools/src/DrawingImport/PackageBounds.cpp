/*
 * Decides whether a package file may go to its reader, by its size on disk and, for XML, also by
 * its number of tags.
 */
#include "DrawingImport/PackageBounds.h"

#include <algorithm>
#include <cstdint>

#include "Config/KXLogger.h"
#include "Files/DirEntry.h"
#include "Files/NativePath.h"
#include "Library/utils.h"
#include "Platform/FileReads.h"

namespace PackageBounds {

bool Fits(const std::wstring& path, std::size_t bound, const char* function)
{
    DirEntry entry;
    // The sign is tested before the cast, which would turn -1 into a huge number and refuse the
    // file. A size equal to the bound fits.
    if (CUtils::FileInfo(path, entry) != 0 || entry.size < 0 || static_cast<std::uint64_t>(entry.size) <= bound)
        return true;
    KX_LOG_AS(true, function, "Package file {0} holds {1} bytes, more than the {2} read of its kind; not read", path,
        static_cast<std::uint64_t>(entry.size), static_cast<std::uint64_t>(bound));
    return false;
}

bool XmlFits(const std::wstring& path, std::size_t bound, const char* function)
{
    if (!Fits(path, bound, function))
        return false;
    std::string bytes;
    if (Platform::ReadWholeFileWatchingStop(NativePath(path), bytes, bound) != Platform::FileRead::Read)
        return true;
    // Closing tags and comments count too, so an element with a separate closing tag adds 2.
    const auto tags = static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '<'));
    if (tags <= XmlTags)
        return true;
    KX_LOG_AS(true, function, "Package file {0} holds {1} tags, more than the {2} read of an XML file; not read", path,
        tags, static_cast<std::uint64_t>(XmlTags));
    return false;
}

} // namespace PackageBounds
