/*
 * Starts an entry with zeros and no archive; once an archive is set, the member's data is opened
 * through it by index.
 */
#include "Zip/TZipFileEntry.h"

#include "Zip/ZipFile.h"
#include "Diagnostics/exceptions.h"

TZipFileEntry::TZipFileEntry()
    : archive(nullptr)
    , crc32(0)
    , index(0)
    , modificationTime(0)
    , compressedSize(0)
    , uncompressedSize(0)
    , attributes(0)
{
}

InputStream* TZipFileEntry::GetUncompressedData() const
{
    if (archive == nullptr)
        throw KXException(0, "Not initialized");
    return archive->OpenMemberStream(static_cast<int>(index), true);
}
