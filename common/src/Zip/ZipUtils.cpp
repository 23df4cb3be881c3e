#include "Zip/ZipUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "Config/KXLogger.h"
#include "Files/NativePath.h"
#include "Library/utils.h"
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

// The target of one unpacking: its resolved path, and the folders below it that
// were made or checked already (members share them), so that each is looked at once.
struct UnpackTarget {
    std::string path;
    std::string resolved;
    std::set<std::string> checkedFolders;
};

// Makes the folders of a member's path below the target, never through a link,
// and checks that its folder resolves to a place inside the target.
bool PrepareFolder(const UnpackTarget& target, const std::vector<std::wstring>& components)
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

// Writes a member's data into its file; a member that fails leaves no part of
// its file behind, and is named in the log.
void WriteMember(InputStream& data, const std::wstring& file)
{
    try {
        FileOutputStream output(file, FileOutputStream::EOverwrite);
        Streams::Transfer(data, output, -1);
        output.Close();
    } catch (...) {
        CUtils::DeleteFileKX(file);
        KX_LOG(true, "CUtils::UnzipFile failed to unpack: {0}", file);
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
// list. Throws the first member's failure once every member has run.
void UnpackSideBySide(MTUtils::WorkerGroup& workers, std::vector<Unpacking>& members)
{
    workers.ForEach(members.size(), [&members](size_t index) {
        const std::unique_ptr<InputStream> data(members[index].entry.GetUncompressedData());
        WriteMember(*data, members[index].file);
    });
    members.clear();
}

} // namespace

bool CZipUtils::UnzipFile(std::wstring zipPath, std::wstring targetFolder, bool removeTarget)
{
    try {
        ZipFile archive(zipPath, nullptr, false, false, false);
        if (removeTarget && !CUtils::RemoveDirectoryKX(targetFolder, true, true, false)) {
            KX_LOG(true, "CUtils::UnzipFile failed to remove target directory: {0}", targetFolder);
            return false;
        }
        if (!CUtils::CreateDirectories(targetFolder, false)) {
            KX_LOG(true, "CUtils::UnzipFile failed to create target directory: {0}", targetFolder);
            return false;
        }
        UnpackTarget target;
        target.path = NativePath(targetFolder);
        target.resolved = ResolvedPath(target.path);
        bool complete = true;
        // The members' folders are made and checked here in turn; their data is
        // unpacked side by side once the list is read, or before a member whose
        // name comes again (written after the earlier one, as one by one). An
        // encrypted member, whose reading may ask for its password, is unpacked here.
        MTUtils::WorkerGroup workers(UnpackThreads(archive.GetEntriesCount()));
        std::vector<Unpacking> sideBySide;
        std::set<std::string> files;
        TZipFileEntryIterator iterator = archive.IterateEntries(L"", TZipFileEntryIterator::EFiles);
        TZipFileIteratorEntry entry;
        while (iterator.NextEntry(entry)) {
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
            if (!files.insert(filePath).second)
                UnpackSideBySide(workers, sideBySide);
            if (entry.attributes & ZipMember::EncryptedAttribute) {
                const std::unique_ptr<InputStream> data(entry.GetUncompressedData());
                WriteMember(*data, file);
            } else {
                sideBySide.push_back({entry, file});
            }
        }
        UnpackSideBySide(workers, sideBySide);
        return complete;
    } catch (...) {
        return false;
    }
}
