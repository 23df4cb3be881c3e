#include "Zip/ZipUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "Files/NativePath.h"
#include "Library/utils.h"
#include "MTUtils/StopException.h"
#include "MTUtils/StopRequest.h"
#include "MTUtils/WorkerGroup.h"
#include "Streams/FileOutputStream.h"
#include "Streams/Streams.h"
#include "Zip/TZipFileEntryIterator.h"
#include "Zip/ZipEntryRecord.h"
#include "Zip/ZipFile.h"

namespace {

bool IsSeparator(wchar_t character)
{
    return character == L'/' || character == L'\\';
}

// The components of a member name, split at both separators; false for a name
// that could leave the target folder: absolute, with a drive prefix, with a ".."
// component or with a NUL character.
bool SplitSafeName(const std::wstring& name, std::vector<std::wstring>& components)
{
    if (name.empty() || IsSeparator(name.front()) || name.find(L'\0') != std::wstring::npos)
        return false;
    if (name.size() >= 2 && name[1] == L':' && ((name[0] >= L'a' && name[0] <= L'z') || (name[0] >= L'A' && name[0] <= L'Z')))
        return false;
    std::wstring component;
    for (size_t index = 0; index <= name.size(); ++index) {
        if (index < name.size() && !IsSeparator(name[index])) {
            component += name[index];
            continue;
        }
        if (component == L"..")
            return false;
        if (!component.empty() && component != L".")
            components.push_back(component);
        component.clear();
    }
    return !components.empty();
}

std::string ResolvedPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// The target of one unpacking: its resolved path, the folders below it that
// were made or checked already (members share them), so that each is looked at
// once, and what the unpacking made there, so that a stopped one takes it back.
struct UnpackTarget {
    std::string path;
    std::string resolved;
    std::set<std::string> checkedFolders;
    std::vector<std::string> madeFolders; // in the order made
    std::set<std::string> files;          // the members' files
};

// Makes the folders of a member's path below the target, never through a link,
// and checks that its folder resolves to a place inside the target.
bool PrepareFolder(UnpackTarget& target, const std::vector<std::wstring>& components)
{
    std::string path = target.path;
    for (size_t index = 0; index + 1 < components.size(); ++index) {
        path += '/' + CUtils::WstringToStringUTF8(components[index]);
        struct stat status {};
        if (lstat(path.c_str(), &status) == 0) {
            if (!S_ISDIR(status.st_mode))
                return false; // a link or a file where a folder belongs
        } else if (errno != ENOENT || mkdir(path.c_str(), 0777) != 0) {
            return false;
        } else {
            target.madeFolders.push_back(path);
        }
    }
    const std::string& resolvedTarget = target.resolved;
    const std::string resolvedFolder = ResolvedPath(path);
    if (resolvedTarget.empty() || resolvedFolder.empty())
        return false;
    return resolvedFolder == resolvedTarget || resolvedFolder.compare(0, resolvedTarget.size() + 1, resolvedTarget + '/') == 0
        || resolvedTarget == "/";
}

// Creates the folders of `components` (all but the last, the file) below the
// target, never through a link, and checks that the file's folder resolves to a
// place inside the target. Gives the file's path.
bool PrepareInside(UnpackTarget& target, const std::vector<std::wstring>& components, std::string& filePath)
{
    std::string path = target.path;
    for (size_t index = 0; index + 1 < components.size(); ++index)
        path += '/' + CUtils::WstringToStringUTF8(components[index]);
    filePath = path + '/' + CUtils::WstringToStringUTF8(components.back());
    if (target.checkedFolders.count(path) == 0) {
        if (!PrepareFolder(target, components))
            return false;
        target.checkedFolders.insert(path);
    }
    struct stat status {};
    return !(lstat(filePath.c_str(), &status) == 0 && !S_ISREG(status.st_mode));
}

// The path that log lines name: target, separator, folder, separator, name.
std::wstring MemberPath(const std::wstring& target, const TZipFileIteratorEntry& entry)
{
    std::wstring path = target;
    if (path.empty() || !IsSeparator(path.back()))
        path += CUtils::GetPathSeparatorW();
    path += entry.folder;
    if (!IsSeparator(path.back()))
        path += CUtils::GetPathSeparatorW();
    return path + entry.name;
}

// What an unpacking wrote, and whether it goes on: it stops as a whole when the
// target takes no more bytes (the disk is full, a file size limit is reached),
// since every further member would fail the same way, and when the stop request
// of the thread that unpacks is raised (the add-on stops).
class UnpackRecord {
public:
    UnpackRecord() : m_request(MTUtils::StopRequest::OfCurrentThread()) {}
    bool Stopped() const { return m_stopped.load() || IsAskedToStop(); }
    bool IsAskedToStop() const { return m_request != nullptr && m_request->IsRaised(); }
    // Throws when the unpacking stopped: the failed write's failure, else the
    // stop's (MTUtils::StopException).
    void ThrowIfStopped() const
    {
        if (m_stopped.load())
            throw KXException(0, CZipUtils::StoppedText);
        if (IsAskedToStop())
            throw MTUtils::StopException(CZipUtils::StoppedText);
    }
    // Stops the unpacking for the failure of writing `file`; the first reason is kept.
    void Stop(const std::wstring& file, int error)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped.exchange(true))
            return;
        m_reason = CUtils::WstringToStringUTF8(file) + ": " + (error != 0 ? std::strerror(error) : "write failed");
    }
    bool WriteFailed() const { return m_stopped.load(); }
    std::string Reason() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reason;
    }
    void Wrote(const std::wstring& file)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files.push_back(file);
    }
    std::vector<std::wstring> Files() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_files;
    }

private:
    // Read by the threads that unpack side by side too, which have none of their own.
    MTUtils::StopRequest* m_request;
    std::atomic<bool> m_stopped {false};
    mutable std::mutex m_mutex;
    std::string m_reason;
    std::vector<std::wstring> m_files; // opened for writing
};

// A member's file: a write that fails stops the whole unpacking, and a stopped
// unpacking writes nothing more.
class MemberFile : public OutputStream {
public:
    MemberFile(const std::wstring& file, UnpackRecord& record)
        : m_name(file)
        , m_file(file, FileOutputStream::EOverwrite)
        , m_record(record)
    {
        m_record.Wrote(file);
    }
    void Write(const char* data, size_t size) override
    {
        m_record.ThrowIfStopped();
        Guard([&] { m_file.Write(data, size); });
    }
    void Close() override
    {
        Guard([&] { m_file.Close(); });
    }
    void Flush() override
    {
        Guard([&] { m_file.Flush(); });
    }

private:
    template <typename Operation>
    void Guard(Operation operation)
    {
        try {
            operation();
        } catch (const KXException&) {
            m_record.Stop(m_name, errno);
            throw;
        }
    }

    std::wstring m_name;
    FileOutputStream m_file;
    UnpackRecord& m_record;
};

// Writes a member's data into its file; a member that fails leaves no part of
// its file behind, and is named in the log.
void WriteMember(InputStream& data, const std::wstring& file, UnpackRecord& record)
{
    try {
        MemberFile output(file, record);
        Streams::Transfer(data, output, -1);
        output.Close();
    } catch (...) {
        CUtils::DeleteFileKX(file);
        KX_LOG(!MTUtils::StopException::Caused(std::current_exception()), "CUtils::UnzipFile failed to unpack: {0}", file);
        throw;
    }
}

// A member to unpack side by side with others: its entry and its file.
struct Unpacking {
    TZipFileIteratorEntry entry;
    std::wstring file;
};

// The threads that unpack members side by side: as the machine's load leaves
// room for, no more than the members.
unsigned UnpackThreads(int members)
{
    return std::min(MTUtils::WorkerGroup::BusyWorkThreads(), static_cast<unsigned>(std::max(members, 1)));
}

// Unpacks the members on the group's threads, each thread opening the next
// member's data through a handle of its own as it finishes one; empties the
// list. Throws the first member's failure once every member has run; members
// not begun when the unpacking stopped are left out.
void UnpackSideBySide(MTUtils::WorkerGroup& workers, std::vector<Unpacking>& members, UnpackRecord& record)
{
    workers.ForEach(members.size(), [&members, &record](size_t index) {
        if (record.Stopped())
            return;
        const std::unique_ptr<InputStream> data(members[index].entry.GetUncompressedData());
        WriteMember(*data, members[index].file, record);
    });
    members.clear();
}

// Tells why a stopped unpacking stopped: a failed write, or its thread's stop.
// One that the stop ended is no error: a normal line.
void LogStop(const UnpackRecord& record, bool endedByStop)
{
    if (record.WriteFailed())
        KX_LOG(true, "CUtils::UnzipFile stopped, the target takes no more: {0}", record.Reason());
    else
        KX_LOG(!endedByStop, "CUtils::UnzipFile stopped, asked to: what it wrote was taken back");
}

// Takes back what a stopped unpacking made: the files it wrote, then the folders
// it made (those left empty).
void TakeBack(const UnpackTarget& target, const UnpackRecord& record)
{
    for (const std::wstring& file : record.Files())
        CUtils::DeleteFileKX(file);
    for (auto folder = target.madeFolders.rbegin(); folder != target.madeFolders.rend(); ++folder)
        rmdir(folder->c_str());
}

// The bytes of the regular files below the folder (links not followed); 0 when
// it does not exist.
uint64_t BytesBelow(const std::string& folder)
{
    namespace fs = std::filesystem;
    uint64_t bytes = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator item(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && item != end; item.increment(error)) {
        std::error_code sizeError;
        if (item->is_regular_file(sizeError) && !item->is_symlink(sizeError)) {
            const uintmax_t size = item->file_size(sizeError);
            if (!sizeError)
                bytes += size;
        }
    }
    return bytes;
}

uint64_t SaturatingSum(uint64_t a, uint64_t b)
{
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// What a package may unpack: the settings "unzip_max_total_mb" and
// "unzip_max_ratio", their defaults when a setting is missing, not a number or
// not positive, or when there is no configuration.
struct UnpackLimits {
    uint64_t totalBytes = static_cast<uint64_t>(CZipUtils::DefaultMaxTotalMb) << 20;
    uint64_t ratio = CZipUtils::DefaultMaxRatio;

    static UnpackLimits Read()
    {
        UnpackLimits limits;
        try {
            Config config;
            const int megabytes = config().GetIntProperty("unzip_max_total_mb", CZipUtils::DefaultMaxTotalMb);
            const int ratio = config().GetIntProperty("unzip_max_ratio", CZipUtils::DefaultMaxRatio);
            if (megabytes > 0)
                limits.totalBytes = static_cast<uint64_t>(megabytes) << 20;
            if (ratio > 0)
                limits.ratio = static_cast<uint64_t>(ratio);
        } catch (const std::exception&) {
            // No configuration yet: the defaults.
        }
        return limits;
    }
};

// Whether `unpacked` bytes are more than `ratio` times `packed` (amounts up to
// RatioFloorBytes excepted).
bool IsTooDense(uint64_t unpacked, uint64_t packed, uint64_t ratio)
{
    return unpacked > CZipUtils::RatioFloorBytes && packed <= std::numeric_limits<uint64_t>::max() / ratio
        && unpacked > packed * ratio;
}

// The bytes of the archive's file; 0 when they cannot be read.
uint64_t ArchiveBytes(const std::wstring& zipPath)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(NativePath(zipPath), error);
    return error ? 0 : static_cast<uint64_t>(size);
}

// Whether the archive's members fit the limits, the bytes the target holds
// already counted: each member unpacks to at most `ratio` times its compressed
// size, all members together to at most `ratio` times the archive's size
// (amounts up to RatioFloorBytes excepted, so many small members cannot pass the
// ratio either), and all of it to at most the total. The sizes are those of the
// directory, which the members' data cannot pass (the reader stops a member that
// delivers more). A refusal is logged.
bool FitsTheLimits(const ZipFile& archive, const std::wstring& zipPath, uint64_t held)
{
    const UnpackLimits limits = UnpackLimits::Read();
    uint64_t unpacked = 0;
    TZipFileEntryIterator iterator = archive.IterateEntries(L"", TZipFileEntryIterator::EFiles);
    TZipFileIteratorEntry entry;
    while (iterator.NextEntry(entry)) {
        if (IsTooDense(entry.uncompressedSize, entry.compressedSize, limits.ratio)) {
            KX_LOG(true, "CUtils::UnzipFile refused {0}: its member {1} would unpack to {2} bytes, more than {3} times "
                         "its {4} compressed bytes",
                zipPath, entry.folder + entry.name, std::to_string(entry.uncompressedSize),
                std::to_string(limits.ratio), std::to_string(entry.compressedSize));
            return false;
        }
        unpacked = SaturatingSum(unpacked, entry.uncompressedSize);
    }
    const uint64_t archiveBytes = ArchiveBytes(zipPath);
    if (IsTooDense(unpacked, archiveBytes, limits.ratio)) {
        KX_LOG(true, "CUtils::UnzipFile refused {0}: its members would unpack to {1} bytes, more than {2} times the "
                     "archive's {3} bytes",
            zipPath, std::to_string(unpacked), std::to_string(limits.ratio), std::to_string(archiveBytes));
        return false;
    }
    const uint64_t total = SaturatingSum(held, unpacked);
    if (total <= limits.totalBytes)
        return true;
    KX_LOG(true, "CUtils::UnzipFile refused {0}: its target would hold {1} bytes, more than the {2} allowed", zipPath,
        std::to_string(total), std::to_string(limits.totalBytes));
    return false;
}

} // namespace

bool CZipUtils::UnzipFile(std::wstring zipPath, std::wstring targetFolder, bool removeTarget)
{
    UnpackTarget target;
    target.path = NativePath(targetFolder);
    UnpackRecord record;
    try {
        std::unique_ptr<ZipFile> opened;
        try {
            opened = std::make_unique<ZipFile>(zipPath, nullptr, false, false, false);
        } catch (const KXException& error) {
            KX_LOG(true, "CUtils::UnzipFile cannot read {0}: error {1}", zipPath, error.GetErrorCode());
            return false;
        }
        ZipFile& archive = *opened;
        if (!FitsTheLimits(archive, zipPath, removeTarget ? 0 : BytesBelow(target.path)))
            return false;
        if (removeTarget && !CUtils::RemoveDirectoryKX(targetFolder, true, true, false)) {
            KX_LOG(true, "CUtils::UnzipFile failed to remove target directory: {0}", targetFolder);
            return false;
        }
        if (!CUtils::IsExistingDirectory(targetFolder)) {
            if (!CUtils::CreateDirectories(targetFolder, false)) {
                KX_LOG(true, "CUtils::UnzipFile failed to create target directory: {0}", targetFolder);
                return false;
            }
            target.madeFolders.push_back(target.path);
        }
        target.resolved = ResolvedPath(target.path);
        bool complete = true;
        // The members' folders are made and checked here in turn; their data is
        // unpacked side by side once the list is read, or before a member whose
        // name comes again (written after the earlier one, as one by one). An
        // encrypted member, whose reading may ask for its password, is unpacked here.
        MTUtils::WorkerGroup workers(UnpackThreads(archive.GetEntriesCount()));
        std::vector<Unpacking> sideBySide;
        TZipFileEntryIterator iterator = archive.IterateEntries(L"", TZipFileEntryIterator::EFiles);
        TZipFileIteratorEntry entry;
        while (iterator.NextEntry(entry) && !record.Stopped()) {
            const std::wstring path = MemberPath(targetFolder, entry);
            std::vector<std::wstring> components;
            if (!SplitSafeName(entry.folder + entry.name, components)) {
                KX_LOG(true, "CUtils::UnzipFile refused a member outside the target directory: {0}", entry.folder + entry.name);
                complete = false;
                continue;
            }
            std::string filePath;
            if (!PrepareInside(target, components, filePath)) {
                KX_LOG(true, "CUtils::UnzipFile failed to create target directory: {0}", path);
                complete = false;
                continue;
            }
            const std::wstring file = WidePath(filePath);
            if (!target.files.insert(filePath).second)
                UnpackSideBySide(workers, sideBySide, record);
            if (entry.attributes & ZipMember::EncryptedAttribute) {
                const std::unique_ptr<InputStream> data(entry.GetUncompressedData());
                WriteMember(*data, file, record);
            } else {
                sideBySide.push_back({entry, file});
            }
        }
        UnpackSideBySide(workers, sideBySide, record);
        record.ThrowIfStopped();
        return complete;
    } catch (...) {
        if (!record.Stopped())
            return false;
        // A half-unpacked package is of no use: what this unpacking made goes.
        // A failed write stands, whatever else stopped the unpacking.
        const bool endedByStop = MTUtils::StopException::Caused(std::current_exception()) && !record.WriteFailed();
        TakeBack(target, record);
        if (removeTarget)
            CUtils::RemoveDirectoryKX(targetFolder, true, true, false);
        LogStop(record, endedByStop);
        if (endedByStop)
            throw MTUtils::StopException(CZipUtils::StoppedText);
        return false;
    }
}
