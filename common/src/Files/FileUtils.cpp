/*
 * Carries out file and folder work on POSIX calls: wide paths are turned into native ones first,
 * and failures come back through the return value where there is one, in some cases with a log
 * entry or a message box as well. Replacing writes and copies prepare the new content apart from
 * the target and then swap it in, while appends write to the file where it stands. Removing a tree
 * starts with the check for protected folders and then works from open folder descriptors without
 * following links. Reading takes the whole file and decodes it as UTF-8 or UTF-16. No state is
 * kept between calls.
 */
#include "Files/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <string_view>
#include <utf8.h>

#include "Files/DialogUtils.h"
#include "Files/NativePath.h"
#include "Files/PathUtils.h"
#include "Platform/DataFolders.h"
#include "Platform/FileReads.h"
#include "Platform/FileReplace.h"
#include "Platform/MachineRegistry.h"
#include "Text/TextConversions.h"
#include "Text/TextUtils.h"
#include "Config/KXLogger.h"

namespace {

const char kSeparator = '/';
// Milliseconds from 1601-01-01 to 1970-01-01 (UTC).
const int64_t kMillisecondsFrom1601To1970 = 11644473600000LL;
const uint32_t kAttributeReadOnly = 0x01;
const uint32_t kAttributeHidden = 0x02;
const uint32_t kAttributeNormal = 0x80;
const uint32_t kAttributeSymbolicLink = 0x400;
const int kWarningBox = 8;
// 12 is 8 + 4: ShowMessageBox finds the warning bit in it and ignores the 4.
const int kCreateDirectoryBox = 12;
const size_t kCopyBufferSize = 64 * 1024;

bool IsSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

bool StartsWithDot(const std::string& name)
{
    return !name.empty() && name.front() == '.';
}

// ---- Descriptors -------------------------------------------------------------

// Writes the bytes and closes the file; false when either fails. A device or a
// FIFO is waited for until the calling thread's stop.
bool WriteAndClose(int fd, const std::string& bytes)
{
    const bool written = Platform::WriteEveryByte(fd, bytes.data(), bytes.size(), Platform::StopDescriptorOfThread);
    // Closed even after a failed write, so the descriptor is used up in either case; close can
    // itself report a late write error, so its result counts too.
    const bool closed = close(fd) == 0;
    return written && closed;
}

// Replaces the file's content as one step: a reader, a second writer or a crash
// meanwhile sees the old content or the new, whole, never a part of either. A
// device or a FIFO at the path (a link's target included) takes the bytes where it
// stands and is never replaced; a FIFO that nobody reads fails the write at once.
bool ReplaceWholeFile(const std::wstring& path, const std::string& bytes)
{
    const std::string native = NativePath(path);
    struct stat status {};
    if (stat(native.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        const int fd = Platform::OpenFileToWrite(native, O_WRONLY);
        return fd >= 0 && WriteAndClose(fd, bytes);
    }
    int error = 0;
    return Platform::WriteWholeFile(native, bytes, {}, error);
}

// ---- Folder listings ---------------------------------------------------------

struct FolderItem {
    std::string name;
    bool isDirectory = false; // a folder, or a link to one
    bool isLink = false;
    // For a link, the state of its target; the link's own when the target cannot be reached.
    struct stat status {};
};

// The entries of a folder except "." and "..", in the order the file system
// gives them. A folder that cannot be read gives nothing.
std::vector<FolderItem> ListFolder(const std::string& folder)
{
    std::vector<FolderItem> items;
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
        return items;
    // The descriptor belongs to the stream and ends with closedir. Looking names up through it
    // keeps them tied to the folder that was opened, even if its path is renamed meanwhile.
    const int fd = dirfd(directory);
    while (dirent* entry = readdir(directory)) {
        FolderItem item;
        item.name = entry->d_name;
        if (item.name == "." || item.name == "..")
            continue;
        struct stat linkStatus {};
        if (fstatat(fd, entry->d_name, &linkStatus, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        item.isLink = S_ISLNK(linkStatus.st_mode);
        // A link is looked up a second time, now followed, to learn about its target. A dangling
        // link keeps its own status, so it is listed as a file and not as a folder.
        if (!item.isLink || fstatat(fd, entry->d_name, &item.status, 0) != 0)
            item.status = linkStatus;
        item.isDirectory = S_ISDIR(item.status.st_mode);
        items.push_back(std::move(item));
    }
    closedir(directory);
    return items;
}

std::wstring JoinPath(const std::wstring& folder, const std::string& name)
{
    return folder + wchar_t(kSeparator) + WidePath(name);
}

// Builds the bits from the followed status and the name. A link to a writable folder gives 0x10 +
// 0x400 = 0x410, a read-only file ".cfg" gives 0x01 + 0x02 = 0x03. Read-only means that the
// owner's write bit is missing, whoever the caller is.
uint32_t AttributesOf(const FolderItem& item)
{
    uint32_t attributes = 0;
    if (item.isDirectory)
        attributes |= DirEntry::AttributeDirectory;
    if ((item.status.st_mode & S_IWUSR) == 0)
        attributes |= kAttributeReadOnly;
    if (StartsWithDot(item.name))
        attributes |= kAttributeHidden;
    if (item.isLink)
        attributes |= kAttributeSymbolicLink;
    return attributes != 0 ? attributes : kAttributeNormal;
}

// The listings refuse folder paths of fewer than four characters.
bool RefuseShortListingPath(const std::wstring& folder)
{
    if (folder.size() >= 4)
        return false;
    CDialogUtils::ShowMessageBox(nullptr, L"Alert",
        L"ERROR: GetSubdirectoriesInDirectory tried to obtain the directory " + folder + L".\n Aborted.", kWarningBox);
    return true;
}

// Sort keys in UTF-16 code-unit order, so that the order is the same as for
// UTF-16 text (characters beyond U+FFFF sort between U+D7FF and U+E000).
void SortInUtf16Order(std::vector<std::wstring>& texts)
{
    std::vector<std::pair<std::u16string, std::wstring>> keyed;
    keyed.reserve(texts.size());
    for (std::wstring& text : texts)
        keyed.emplace_back(CTextConversions::ToUtf16(text), std::move(text));
    // U+1F600 has the key D83D DE00 and so comes before U+FF21, although its code point is larger.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    texts.clear();
    for (auto& entry : keyed)
        texts.push_back(std::move(entry.second));
}

// ---- Removing trees ----------------------------------------------------------

std::string WithoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == kSeparator)
        path.pop_back();
    return path;
}

// True for "/", a folder right below it ("/home", "/tmp") and the home folder.
bool IsProtectedAbsolutePath(const std::string& path, const std::string& home)
{
    if (path.empty() || path == "/")
        return true;
    // The search starts behind the leading '/': "/tmp" has no second separator and is protected,
    // "/tmp/a" has one at index 4 and passes. Callers must cut trailing separators first, as
    // "/tmp/" would pass too.
    if (path.find(kSeparator, 1) == std::string::npos)
        return true;
    return !home.empty() && path == home;
}

// Resolves links, "." and ".." on the disk; empty when the path cannot be resolved. Given nullptr,
// realpath allocates the result itself, hence the free.
std::string CanonicalPath(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string result = resolved;
    std::free(resolved);
    return result;
}

// Folders RemoveDirectoryKX must never work on: paths of three characters or fewer,
// the root, the folders right below it and the home folder, whether named
// directly or through links.
bool IsProtectedFolder(const std::wstring& path)
{
    if (path.size() <= 3)
        return true;
    std::wstring absolute = path;
    if (!CPathUtils::RealPath(absolute))
        return true;
    const std::string home = Platform::HomeFolder();
    const std::string lexicalHome =
        home.empty() ? std::string() : WithoutTrailingSeparators(std::filesystem::path(home).lexically_normal().string());
    if (IsProtectedAbsolutePath(WithoutTrailingSeparators(NativePath(absolute)), lexicalHome))
        return true;
    // Second round, on the resolved path: a link "/data/h" to "/home" is caught here at the
    // latest. The home folder is resolved as well, so that both sides are in the same form. A path
    // that does not exist resolves to nothing and is judged by its text alone.
    const std::string canonical = CanonicalPath(NativePath(path));
    return !canonical.empty() && IsProtectedAbsolutePath(canonical, home.empty() ? std::string() : CanonicalPath(home));
}

// Deletes the files of the open folder `folderFd` and, with `recursive`, its
// subfolders with their content. Links are deleted themselves and never
// followed. Names beginning with '.' stay. True when everything it deleted is gone.
bool RemoveFolderContent(int folderFd, bool recursive)
{
    // closedir also closes the descriptor given to fdopendir, so the stream gets a copy and
    // folderFd stays open for the deletions below and for the caller.
    const int listFd = dup(folderFd);
    if (listFd < 0)
        return false;
    DIR* directory = fdopendir(listFd);
    if (directory == nullptr) {
        close(listFd);
        return false;
    }
    // Names are collected first and deleted after the listing, because POSIX leaves open what
    // readdir returns for entries removed while it runs.
    std::vector<std::string> folders;
    std::vector<std::string> files;
    while (dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (StartsWithDot(name))
            continue;
        struct stat status {};
        if (fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        (S_ISDIR(status.st_mode) ? folders : files).push_back(name);
    }
    closedir(directory);

    bool complete = true;
    // Without `recursive` the subfolders stay and the result can still be true; it is then the
    // caller's rmdir that fails on them.
    if (recursive) {
        for (const std::string& name : folders) {
            // O_NOFOLLOW makes the open fail if the folder was exchanged for a link since the
            // listing, so the deletion stays inside this tree.
            const int subFd = openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (subFd < 0) {
                complete = false;
                continue;
            }
            // The call stands left of && so that it runs even after an earlier failure; the other
            // way round, the content of the remaining folders would be skipped.
            complete = RemoveFolderContent(subFd, true) && complete;
            close(subFd);
            // Fails when names beginning with '.' were left in the subfolder, so one kept file
            // makes the result false all the way up.
            if (unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0)
                complete = false;
        }
    }
    for (const std::string& name : files) {
        if (unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT)
            complete = false;
    }
    return complete;
}

// ---- Text --------------------------------------------------------------------

// Reading in text mode: each CR LF pair becomes LF, in place (a whole file's
// text is not copied).
void FromTextMode(std::string& bytes)
{
    // `kept` never gets ahead of `i`, so no byte is overwritten before it was read. Only the CR
    // directly before an LF goes: CR CR LF becomes CR LF, and a lone CR stays.
    size_t kept = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        bytes[kept++] = bytes[i];
    }
    bytes.resize(kept);
}

// Writing in text mode: each LF becomes CR LF.
std::string ToTextMode(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16);
    for (char c : bytes) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    return text;
}

// The UTF-8 text up to the first byte sequence that is not UTF-8, decoded
// straight from the bytes.
std::wstring DecodeUtf8Prefix(const std::string& bytes)
{
    const auto invalid = utf8::find_invalid(bytes.begin(), bytes.end());
    std::wstring text;
    text.reserve(utf8::distance(bytes.begin(), invalid));
    utf8::utf8to32(bytes.begin(), invalid, std::back_inserter(text));
    return text;
}

// UTF-16 with byte-order detection: FF FE little-endian, FE FF big-endian (the
// mark is dropped), big-endian without a mark. An odd last byte is ignored.
std::wstring DecodeUtf16(const std::string& bytes)
{
    size_t position = 0;
    bool littleEndian = false;
    if (bytes.size() >= 2) {
        const auto first = static_cast<unsigned char>(bytes[0]);
        const auto second = static_cast<unsigned char>(bytes[1]);
        if (first == 0xFF && second == 0xFE) {
            littleEndian = true;
            position = 2;
        } else if (first == 0xFE && second == 0xFF) {
            position = 2;
        }
    }
    std::u16string units;
    units.reserve((bytes.size() - position) / 2);
    // Two bytes make one unit: 00 41 without a mark and FF FE 41 00 both give U+0041.
    for (; position + 1 < bytes.size(); position += 2) {
        const auto a = static_cast<unsigned char>(bytes[position]);
        const auto b = static_cast<unsigned char>(bytes[position + 1]);
        units += static_cast<char16_t>(littleEndian ? (b << 8) | a : (a << 8) | b);
    }
    return CTextConversions::FromUtf16(units);
}

// Whether one line of the bytes (lines end at LF, CR or CR LF) contains the text.
bool AnyLineContains(const std::string& bytes, const std::string& text)
{
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = bytes.size();
        if (end - start >= text.size()
            && std::string_view(bytes).substr(start, end - start).find(text) != std::string_view::npos)
            return true;
        if (end == bytes.size())
            break;
        // A CR LF is stepped over as one line end: in "ab", CR, LF, "cd" the first line ends at
        // index 2 and the next starts at 4.
        start = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
    }
    return false;
}

// Compares device and inode, so links and other spellings of a path are recognised. False when
// either path cannot be looked up, as with a copy target that is not there yet.
bool IsSameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// Copies the rest of the open source into the target; false when a read or a
// write fails.
bool CopyContent(int source, Platform::FileBeside& target)
{
    char buffer[kCopyBufferSize];
    for (;;) {
        const ssize_t count = read(source, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count == 0;
        if (!target.Write(buffer, static_cast<size_t>(count)))
            return false;
    }
}

// Copies `from` (content, permission bits and times) to a fresh file beside `to`
// and moves it into place, so that `to` is never left half written. With
// `noReplace` an existing `to` stays.
bool CopyRegularFile(const std::string& from, const std::string& to, bool noReplace)
{
    const int source = Platform::OpenRegularFile(from);
    if (source < 0)
        return false;
    struct stat status {};
    if (fstat(source, &status) != 0 || IsSameFile(from, to)) {
        close(source);
        return false;
    }
    // The mask passes on the read, write and execute bits, but not set-user-ID, set-group-ID or
    // sticky.
    Platform::FileBeside target(to, status.st_mode & 0777);
    const bool copied = target.IsOpen() && CopyContent(source, target);
    close(source);
    if (!copied)
        return false;
    // Done after the content, because writing would set the modification time anew.
    target.SetTimes(status.st_atim, status.st_mtim);
    return target.MoveIntoPlace(noReplace ? Platform::ExistingFile::Keep : Platform::ExistingFile::Replace);
}

const wchar_t* const kUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

} // namespace

// ---- Tests and information ---------------------------------------------------------

bool CFileUtils::FileExists(const std::wstring& path)
{
    // Follows links: a folder counts as existing too, a link whose target is missing does not.
    struct stat status {};
    return !path.empty() && stat(NativePath(path).c_str(), &status) == 0;
}

bool CFileUtils::IsExistingDirectory(std::wstring path)
{
    struct stat status {};
    return !path.empty() && stat(NativePath(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Returns 0 or the errno of the failed stat, in which case `entry` is left as it was. Links are
// followed, so size and time are those of the target, while the name is taken from the path.
int CFileUtils::FileInfo(std::wstring path, DirEntry& entry)
{
    struct stat status {};
    if (stat(NativePath(path).c_str(), &status) != 0)
        return errno;
    entry.name = CPathUtils::GetFileNameFromPath(path);
    entry.size = status.st_size;
    entry.modified = status.st_mtim.tv_sec;
    entry.attributes = S_ISDIR(status.st_mode) ? DirEntry::AttributeDirectory : 0;
    return 0;
}

bool CFileUtils::FindInstalledProgram(const std::wstring& displayName, std::wstring* installLocation)
{
    const Platform::MachineRegistry registry = Platform::MachineRegistry::Load();
    for (Platform::RegistryView view : {Platform::RegistryView::Bits64, Platform::RegistryView::Bits32}) {
        const auto programs = registry.SubkeyNames(kUninstallKey, view);
        if (!programs)
            continue;
        for (const std::wstring& program : *programs) {
            const std::wstring key = std::wstring(kUninstallKey) + L"\\" + program;
            // A program without a DisplayName yields no value and so never matches, not even when
            // an empty name is asked for.
            if (registry.StringValue(key, L"DisplayName", view) != displayName)
                continue;
            if (installLocation != nullptr)
                *installLocation = registry.StringValue(key, L"InstallLocation", view).value_or(std::wstring());
            return true;
        }
    }
    return false;
}

// ---- Creating, copying, renaming, deleting -------------------------------------------

bool CFileUtils::CreateFileKX(std::wstring path)
{
    const int fd = Platform::OpenFileToWrite(NativePath(path), O_WRONLY | O_CREAT | O_TRUNC);
    if (fd >= 0)
        close(fd);
    return FileExists(path);
}

bool CFileUtils::DeleteFileKX(std::wstring path)
{
    const std::string native = NativePath(path);
    struct stat status {};
    // lstat does not follow links: a link to a folder is deleted as a link, a real folder is
    // refused.
    if (lstat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return false;
    return unlink(native.c_str()) == 0;
}

bool CFileUtils::CopyFileKX(std::wstring from, std::wstring to, bool failIfExists)
{
    // An early refusal that spares the copying; the flag is passed on as well, because `to` may
    // appear while the content is being copied.
    if (failIfExists && FileExists(to))
        return false;
    return CopyRegularFile(NativePath(from), NativePath(to), failIfExists) && FileExists(to);
}

bool CFileUtils::CopyFileToPath(std::wstring file, std::wstring folder)
{
    CreateDirectories(folder, false);
    std::wstring target = folder;
    if (!(folder.size() > 1 && IsSeparator(folder.back())))
        target += wchar_t(kSeparator);
    target += CPathUtils::GetFileNameFromPath(file);
    // The same file named twice (also by two different texts) is left alone:
    // deleting the target would delete the file itself.
    if (file == target || IsSameFile(NativePath(file), NativePath(target)))
        return true;
    // With the old file gone, the test at the end tells whether the new copy arrived. If the copy
    // fails, the old file is not restored.
    DeleteFileKX(target);
    CopyFileKX(file, target, false);
    return FileExists(target);
}

// A refused or failed file turns the result false, but the rest are still tried: of three files
// with the second already there and no `overwrite`, the first and third are copied and false is
// returned. An empty list gives true.
bool CFileUtils::CopyFilesToPath(std::vector<std::wstring>& files, std::wstring folder, bool overwrite)
{
    bool result = true;
    for (const std::wstring& file : files) {
        if (!overwrite && FileExists(folder + wchar_t(kSeparator) + CPathUtils::GetFileNameFromPath(file))) {
            result = false;
            continue;
        }
        if (!CopyFileToPath(file, folder))
            result = false;
    }
    return result;
}

bool CFileUtils::CopyDirectoryNonRecursive(std::wstring from, std::wstring to, bool overwrite)
{
    std::vector<std::wstring> files;
    GetFilesInDirectory(files, from);
    return CopyFilesToPath(files, to, overwrite);
}

bool CFileUtils::CreateDirectories(std::wstring path, bool pathNamesFile)
{
    if (path.empty()) {
        KX_LOG_AS(true, "CUtils::CreateDirectories", "CUtils::CreateDirectories invalid empty path");
        return false;
    }
    if (pathNamesFile) {
        // "a/b/c.txt" leaves "a/b"; "/c.txt" leaves nothing, and the root needs no creating.
        const size_t separator = path.find_last_of(L"\\/");
        // A bare file name has no folder to create.
        if (separator == std::wstring::npos)
            return true;
        path.erase(separator);
        if (path.empty())
            return true;
    }
    std::wstring folder = CPathUtils::ToSystemPath(path);
    if (IsExistingDirectory(folder))
        return true;
    // The closing '/' lets the loop below meet the last folder like the others. The loop starts at
    // 1 to pass over a leading '/': "/a/b/" gives the prefixes "/a" and "/a/b".
    if (folder.back() != wchar_t(kSeparator))
        folder += wchar_t(kSeparator);
    for (size_t i = 1; i < folder.size(); ++i) {
        if (folder[i] != wchar_t(kSeparator))
            continue;
        const std::wstring prefix = folder.substr(0, i);
        if (IsExistingDirectory(prefix))
            continue;
        if (mkdir(NativePath(prefix).c_str(), 0777) == 0)
            continue;
        const int error = errno;
        // Another thread or process may have created it meanwhile.
        if (error == EEXIST && IsExistingDirectory(prefix))
            continue;
        CDialogUtils::ShowMessageBox(nullptr, L"Error while creating directory",
            L"Directory creation problem: " + CTextConversions::StringUTF8ToWstring(std::strerror(error)),
            kCreateDirectoryBox);
        KX_LOG_AS(true, "CUtils::CreateDirectories", "CUtils::CreateDirectories failed to create directory: {0}, error: {1}",
            prefix, error);
        // Folders already made for shorter prefixes stay.
        return false;
    }
    return true;
}

bool CFileUtils::RemoveDirectoryKX(std::wstring path, bool deleteFiles, bool recursive, bool keepFolder)
{
    if (IsProtectedFolder(path)) {
        KX_LOG_AS(false, "CUtils::RemoveDirectoryKX", "CUtils::RemoveDirectoryKX invalid directory: \"{0}\"", path);
        CDialogUtils::ShowMessageBox(nullptr, L"Alert",
            L"ERROR: RemoveDirectoryKX tried to delete the directory " + path + L".\n Aborted.", kWarningBox);
        return false;
    }
    // With a trailing '/', lstat would follow a link and report the folder behind it, and the link
    // test below would miss it.
    const std::string native = WithoutTrailingSeparators(NativePath(path));
    struct stat status {};
    if (lstat(native.c_str(), &status) != 0)
        return errno == ENOENT; // nothing there to remove
    if (S_ISLNK(status.st_mode)) {
        // A link names no tree of its own: remove the link, never what it points to.
        return keepFolder || unlink(native.c_str()) == 0;
    }
    bool complete = true;
    if (deleteFiles) {
        const int fd = Platform::OpenDescriptor(native, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (fd < 0) {
            complete = false;
        } else {
            complete = RemoveFolderContent(fd, recursive);
            close(fd);
        }
    }
    // rmdir takes only an empty folder: whatever was left behind, such as names beginning with '.'
    // or subfolders without `recursive`, makes it fail and the result false.
    if (!keepFolder && rmdir(native.c_str()) != 0)
        complete = false;
    return complete;
}

// Clears the target first and renames afterwards. Anything in the way therefore needs `replace`,
// and a target folder that RemoveDirectoryKX refuses or cannot empty stops the rename before
// `from` is touched.
bool CFileUtils::RenameFileKX(const std::wstring& from, const std::wstring& to, bool replace)
{
    const char* const function = "CUtils::RenameFileKX";
    if (!FileExists(from)) {
        KX_LOG_AS(true, function, "Rename from \"{0}\" to \"{1}\", from doesn't exists", from, to);
        return false;
    }
    struct stat targetLink {};
    const bool targetIsLink = lstat(NativePath(to).c_str(), &targetLink) == 0 && S_ISLNK(targetLink.st_mode);
    if (!targetIsLink && IsExistingDirectory(to)) {
        KX_LOG_AS(false, function, "Rename from \"{0}\" to \"{1}\", target is already existing dir", from, to);
        if (!replace)
            return false;
        if (!RemoveDirectoryKX(to, true, true, false)) {
            KX_LOG_AS(true, function, "Failed to delete rename target directory \"{0}\"", to);
            return false;
        }
    } else if (targetIsLink || FileExists(to)) {
        // A link at the target is replaced itself, whatever it points to.
        KX_LOG_AS(false, function, "Rename from \"{0}\" to \"{1}\", target is already existing file", from, to);
        if (!replace)
            return false;
        if (!DeleteFileKX(to)) {
            KX_LOG_AS(true, function, "Failed to delete rename target file \"{0}\"", to);
            return false;
        }
    }
    if (rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0)
        return true;
    const int error = errno;
    KX_LOG_AS(true, function, "Rename from \"{0}\" to \"{1}\" failed, err: {2}", from, to, error);
    return false;
}

// Keeps only the part of `name` behind the last separator and puts random text in front, so the
// extension survives: "x/a.txt" ends up as the temp folder, the random text and "a.txt". The new
// file is empty and closed, and nothing here deletes it later.
std::wstring CFileUtils::CreateTempFileKX(std::wstring name)
{
    const char* const function = "CUtils::CreateTempFileKX";
    const std::wstring folder = CPathUtils::GetTempPathKX();
    const size_t separator = name.find_last_of(L"\\/");
    if (separator != std::wstring::npos)
        name.erase(0, separator + 1);
    if (name.find(L"..") != std::wstring::npos) {
        KX_LOG_AS(true, function, "Invalid file name (contains '..')");
        return {};
    }
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Joined without a separator, so the temp folder has to come with its own at the end.
        const std::wstring candidate = folder + CTextUtils::GetRandomASCIIWString(16, -1) + name;
        // Created exclusively: an existing file or folder of that name is never reused.
        const int fd = Platform::OpenDescriptor(NativePath(candidate), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            KX_LOG_AS(true, function, "Failed to create temp file (attempt failed)");
    }
    KX_LOG_AS(true, function, "Failed to create temp file after all attempts");
    return {};
}

// ---- Listing and searching ----------------------------------------------------------

void CFileUtils::GetEntriesInDirectory(std::vector<DirEntry>& entries, const std::wstring& folder)
{
    if (RefuseShortListingPath(folder))
        return;
    for (const FolderItem& item : ListFolder(NativePath(folder))) {
        // Folders with a leading '.' are left out, while such files are listed and carry the
        // hidden bit.
        if (item.isDirectory && StartsWithDot(item.name))
            continue;
        DirEntry entry;
        entry.name = WidePath(item.name);
        entry.size = item.isDirectory ? 0 : item.status.st_size;
        // A time 1.5 s after the start of 1970 gives 1000 + 500 + 11644473600000 = 11644473601500.
        // The cast comes before the multiplication, which could overflow where time_t has 32 bits.
        entry.modified = static_cast<int64_t>(item.status.st_mtim.tv_sec) * 1000 + item.status.st_mtim.tv_nsec / 1000000
            + kMillisecondsFrom1601To1970;
        entry.attributes = AttributesOf(item);
        entries.push_back(std::move(entry));
    }
}

void CFileUtils::GetFilesInDirectory(std::vector<std::wstring>& files, const std::wstring& folder)
{
    for (const FolderItem& item : ListFolder(NativePath(folder))) {
        if (!item.isDirectory && !StartsWithDot(item.name))
            files.push_back(JoinPath(folder, item.name));
    }
    // Sorts the whole vector, including paths the caller had in it before.
    SortInUtf16Order(files);
}

void CFileUtils::GetSubdirectoriesInDirectory(std::vector<std::wstring>& folders, const std::wstring& folder)
{
    if (RefuseShortListingPath(folder))
        return;
    for (const FolderItem& item : ListFolder(NativePath(folder))) {
        if (item.isDirectory && !StartsWithDot(item.name))
            folders.push_back(JoinPath(folder, item.name));
    }
}

void CFileUtils::GetFilesInDirContainingString(const std::wstring& folder, const std::wstring& text,
    std::vector<std::wstring>& files)
{
    std::vector<std::wstring> candidates;
    GetFilesInDirectory(candidates, folder);
    for (const std::wstring& file : candidates) {
        if (FileContainsString(file, text))
            files.push_back(file);
    }
}

bool CFileUtils::FileContainsString(std::wstring path, const std::wstring& text)
{
    std::string bytes;
    // The UTF-8 search works on the raw bytes, so it also finds text behind a sequence that would
    // end LoadFileToWString's decoding. If it finds nothing, the file is read again as UTF-16 and
    // searched as one text, line ends included.
    if (Platform::ReadWholeDocument(NativePath(path), bytes)
        && AnyLineContains(bytes, CTextConversions::WstringToStringUTF8(text)))
        return true;
    return LoadUTF16FileToWString(path).find(text) != std::wstring::npos;
}

// Distributes the names to groups by extension and refills `names` group by group, each one
// sorted: "b.txt", "a", "c.dxf", "a.txt" come out as "c.dxf", "a.txt", "b.txt", "a". Case matters,
// so "TXT" and "txt" are separate groups, capitals first.
void CFileUtils::SortFileNamesByExtensions(std::vector<std::wstring>& names)
{
    // Extension groups in UTF-16 order of the extension; the names without one last.
    std::map<std::u16string, std::vector<std::wstring>> groups;
    std::vector<std::wstring> withoutExtension;
    for (std::wstring& name : names) {
        const std::wstring extension = CPathUtils::GetFileExtensionWithDot(name);
        if (extension.size() <= 1)
            withoutExtension.push_back(std::move(name));
        else
            groups[CTextConversions::ToUtf16(extension.substr(1))].push_back(std::move(name));
    }
    names.clear();
    for (auto& group : groups) {
        SortInUtf16Order(group.second);
        std::move(group.second.begin(), group.second.end(), std::back_inserter(names));
    }
    SortInUtf16Order(withoutExtension);
    std::move(withoutExtension.begin(), withoutExtension.end(), std::back_inserter(names));
}

// ---- Reading and writing -------------------------------------------------------------

std::wstring CFileUtils::LoadFileToWString(const std::wstring& path)
{
    std::string bytes;
    if (!Platform::ReadWholeDocument(NativePath(path), bytes))
        return {};
    // This can work on bytes before the decoding, because in UTF-8 the values of CR and LF never
    // occur inside a longer character.
    FromTextMode(bytes);
    return DecodeUtf8Prefix(bytes);
}

std::wstring CFileUtils::LoadFileToWString(const std::wstring& path, std::locale& locale, bool& isUtf16)
{
    isUtf16 = false;
    // Only tests that the file can be opened: if not, `locale` stays as it was and `isUtf16` is
    // false.
    const int fd = Platform::OpenRegularFile(NativePath(path));
    if (fd < 0)
        return {};
    close(fd);
    locale = std::locale();
    std::wstring text = LoadFileToWString(path);
    // A file that starts with FF FE or FE FF is invalid UTF-8 from its first byte and decodes to
    // nothing, which is what leads here. An empty file comes this way too, and `isUtf16` is then
    // true as well.
    if (text.empty()) {
        text = LoadUTF16FileToWString(path);
        isUtf16 = true;
    }
    return text;
}

std::wstring CFileUtils::LoadUTF16FileToWString(std::wstring path)
{
    std::string bytes;
    if (!Platform::ReadWholeDocument(NativePath(path), bytes))
        return {};
    return DecodeUtf16(bytes);
}

std::wstringstream CFileUtils::LoadFileToWStream(const std::wstring& path)
{
    return std::wstringstream(LoadFileToWString(path));
}

void CFileUtils::WriteStringToFile(const std::wstring& path, const std::wstring& text, std::locale& locale, bool utf16)
{
    std::string bytes;
    if (utf16) {
        const std::u16string units = CTextConversions::ToUtf16(text);
        bytes.reserve(units.size() * 2);
        for (char16_t unit : units) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
    } else {
        bytes = CTextConversions::WstringToStringUTF8(text);
    }
    ReplaceWholeFile(path, bytes);
}

void CFileUtils::AppendStringToFile(const std::string& path, const std::string& bytes)
{
    // O_APPEND puts each write at the end of the file as it is at that moment, also when others
    // append to the same file.
    const int fd = Platform::OpenFileToWrite(CPathUtils::GetCorrectPlatformPath(path), O_WRONLY | O_CREAT | O_APPEND);
    if (fd >= 0)
        WriteAndClose(fd, ToTextMode(bytes));
}

// Line feeds become CR LF here, unlike in WriteBytesToFile: an "x" with a line feed adds three
// bytes, not two.
bool CFileUtils::AppendStringToFile(const std::wstring& path, const std::string& bytes)
{
    const int fd = Platform::OpenFileToWrite(NativePath(path), O_WRONLY | O_CREAT | O_APPEND);
    return fd >= 0 && WriteAndClose(fd, ToTextMode(bytes));
}

bool CFileUtils::WriteBytesToFile(const std::wstring& path, const std::string& bytes, bool append)
{
    if (!append)
        return ReplaceWholeFile(path, bytes);
    // Appending changes the existing file itself, so a failure halfway can leave part of the bytes
    // in it.
    const int fd = Platform::OpenFileToWrite(NativePath(path), O_WRONLY | O_CREAT | O_APPEND);
    return fd >= 0 && WriteAndClose(fd, bytes);
}
