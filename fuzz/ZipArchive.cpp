// Zip archives as downloaded: the central directory with its ZIP64 records and
// extra fields is read, every member is listed, and each member's data is read
// (a bounded amount) through its stages: decryption with the default password,
// inflation and the checks at its end.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Streams/StringInputStream.h"
#include "Zip/TZipFileEntryIterator.h"
#include "Zip/ZipFile.h"
#include "Diagnostics/exceptions.h"

namespace {
constexpr int64_t MaxBytesPerMember = 1 << 20;
constexpr int MaxMembers = 64;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    StringInputStream source(bytes);
    try {
        ZipFile archive(source, nullptr);
        std::wstring comment;
        archive.GetArchiveComment(comment);
        for (unsigned flags : {1u, 2u, 6u}) {
            TZipFileEntryIterator folders = archive.IterateEntries(L"", flags);
            folders.Count();
        }
        TZipFileEntryIterator iterator = archive.IterateEntries(L"", 1);
        TZipFileIteratorEntry entry;
        std::vector<char> buffer(65536);
        for (int members = 0; members < MaxMembers && iterator.NextEntry(entry); ++members) {
            TZipFileEntry found;
            archive.FindEntry(entry.folder + entry.name, found, true);
            try {
                std::unique_ptr<InputStream> member(archive.OpenMemberStream(static_cast<int>(entry.index), false));
                int64_t total = 0;
                int emptyReads = 0;
                while (total < MaxBytesPerMember) {
                    const int64_t count = member->Read(buffer.data(), buffer.size());
                    if (count < 0 || (count == 0 && ++emptyReads > InputStream::MaxEmptyReads))
                        break;
                    total += count;
                }
            } catch (const KXThrowable&) {
            }
        }
    } catch (const KXThrowable&) {
    }
    return 0;
}
