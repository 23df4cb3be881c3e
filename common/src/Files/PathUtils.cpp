/*
 * Splits, joins and normalises paths as text, and derives the module, data and temporary folders
 * from a few platform lookups. Callers may pass either slash: the text helpers at the top search
 * for both, while paths built here use '/'. The stored module path is the one piece of state kept
 * between calls; it is guarded by a mutex, and the module folder and host id are worked out from
 * it afresh on each call. Disk access is limited to the current folder, the temporary folders and
 * link resolution; the other operations work on the text alone.
 */
#include "Files/PathUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "Files/FileUtils.h"
#include "Config/KXLogger.h"
#include "Files/NativePath.h"
#include "Platform/DataFolders.h"
#include "Platform/InstanceFolders.h"
#include "Platform/ModuleFile.h"
#include "Platform/TrustedPrograms.h"
#include "Text/TextConversions.h"
#include "Text/TextUtils.h"

namespace {

const wchar_t kWideSeparator = L'/';
const wchar_t* const kSeparators = L"\\/";
const wchar_t* const kMakerFolder = L"Korvex";
const wchar_t* const kTempFolder = L"Temp";
const wchar_t* const kDefaultModuleId = L"KorvexTools";
// The platform the maker's services are told (bridge launch, items-version check,
// plug-in service): "linux", not the Windows build's "win", since what the
// services offer for "win" (plug-in libraries, installers) cannot run here.
const wchar_t* const kPlatformTag = L"linux";

// The module file path: written on the host's main thread, read from any thread.
std::mutex& ModuleFileMutex()
{
    // Built on the first call, which C++ makes thread-safe, so it does not depend on the order in
    // which globals are initialised.
    static std::mutex mutex;
    return mutex;
}

// Callers hold ModuleFileMutex for as long as they use the returned reference. Empty means that no
// path has been set.
std::wstring& StoredModuleFile()
{
    static std::wstring path;
    return path;
}

// Keywords must be lower case, because GetModuleId lowers the folder before searching it; hostId
// is returned in the spelling given here.
struct HostKeyword {
    const wchar_t* keyword;
    const wchar_t* hostId;
};

// Searched in this order; the first keyword found anywhere in the module folder decides.
const HostKeyword kHostKeywords[] = {
    {L"archicad", L"ArchiCAD"},
    {L"allplan", L"Allplan"},
    {L"sketchup", L"SketchUp"},
    {L"acad", L"AutoCAD"},
    {L"zwcad", L"ZWCAD"},
    {L"gstarcad", L"gscad"},
    {L"bric", L"bricscad"},
    {L"tools.bundle", L"Revit"},
    {L"revit", L"Revit"},
};

template <typename Text>
size_t LastSeparator(const Text& path)
{
    using Char = typename Text::value_type;
    // The closing zero matters: find_last_of takes this array as a C string. Building it from Char
    // lets one template serve narrow and wide text. In UTF-8 no byte of a multi-byte character
    // equals either slash, so searching bytes is correct.
    const Char separators[] = {Char('\\'), Char('/'), Char(0)};
    return path.find_last_of(separators);
}

// Position of the dot that starts the extension of the path's file name; npos
// when the file name has none. Dots in folder names do not count.
template <typename Text>
size_t ExtensionDot(const Text& path)
{
    const size_t dot = path.rfind(typename Text::value_type('.'));
    if (dot == Text::npos)
        return Text::npos;
    // For "/a.b/c" the last dot is at 2 and the last separator at 4, so the dot belongs to a
    // folder and the name has no extension.
    const size_t separator = LastSeparator(path);
    if (separator != Text::npos && separator > dot)
        return Text::npos;
    return dot;
}

template <typename Text>
Text WithoutExtension(const Text& name)
{
    const size_t dot = ExtensionDot(name);
    return dot == Text::npos ? name : name.substr(0, dot);
}

template <typename Text>
Text UnifiedSeparators(Text path)
{
    for (auto& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

} // namespace

std::string NativePath(const std::wstring& path)
{
    return CTextConversions::WstringToStringUTF8(CPathUtils::ToSystemPath(path));
}

std::wstring WidePath(const std::string& nativePath)
{
    return CTextConversions::StringUTF8ToWstring(nativePath);
}

// Setting an empty path makes GetModuleFilePath fall back to the platform's own lookup again.
void CPathUtils::SetModuleFilePath(const std::wstring& path)
{
    std::lock_guard<std::mutex> lock(ModuleFileMutex());
    std::wstring& stored = StoredModuleFile();
    if (&stored != &path)
        stored = path;
}

std::wstring CPathUtils::GetModuleFilePath()
{
    {
        // The copy to return is made while the lock is held, so a concurrent set cannot change it
        // midway. The lock ends with this block, before the platform lookup, which needs none.
        std::lock_guard<std::mutex> lock(ModuleFileMutex());
        if (!StoredModuleFile().empty())
            return StoredModuleFile();
    }
    return WidePath(Platform::OwnModuleFile());
}

// The result has no trailing separator; a path without any separator comes back whole.
std::wstring CPathUtils::GetModuleDirPath()
{
    const std::wstring file = GetModuleFilePath();
    const size_t separator = LastSeparator(file);
    return separator == std::wstring::npos ? file : file.substr(0, separator);
}

// Looks for a host keyword in the lowered module folder. With the version, "/opt/ZWCAD 2024/bin"
// matches "zwcad", takes " 2024" up to the next slash, and gives "ZWCAD2024" once blanks are
// erased; without it, "ZWCAD". When no keyword matches, the default id is returned, and never with
// a version.
std::wstring CPathUtils::GetModuleId(bool withVersion)
{
    std::wstring result = kDefaultModuleId;
    const std::wstring folder = CTextUtils::ToLowerCase(GetModuleDirPath());
    for (const HostKeyword& host : kHostKeywords) {
        const size_t match = folder.find(host.keyword);
        if (match == std::wstring::npos)
            continue;
        result = host.hostId;
        if (withVersion) {
            // The version follows the keyword up to the next separator.
            const size_t start = match + std::wcslen(host.keyword);
            // A keyword that ends the folder text leaves nothing to append.
            if (start < folder.size()) {
                const size_t end = folder.find_first_of(kSeparators, start);
                result += folder.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
            }
        }
        break;
    }
    std::erase(result, L' ');
    return result;
}

std::wstring CPathUtils::GetSystemProgramDataPath()
{
    return WidePath(Platform::MachineDataFolder());
}

std::wstring CPathUtils::GetProgramDataKorvexPath()
{
    std::wstring path = GetSystemProgramDataPath();
    if (!path.empty() && path.back() != kWideSeparator)
        path += kWideSeparator;
    return path + kMakerFolder;
}

std::wstring CPathUtils::GetKxSystemDirPath()
{
    return GetSystemProgramDataPath() + kWideSeparator + kMakerFolder + kWideSeparator;
}

namespace {

// The temporary folder that every instance shares; each keeps its files in a
// folder of its own inside (Platform/InstanceFolders.h).
std::wstring SharedTempPath()
{
    std::wstring path = CPathUtils::GetProgramDataKorvexPath();
    if (!path.empty() && path.back() != kWideSeparator)
        path += kWideSeparator;
    return path + kTempFolder;
}

} // namespace

// This instance's own temporary folder inside the shared one, so that two hosts
// on the same data folders keep their files apart.
std::wstring CPathUtils::GetTempPathKX()
{
    const std::wstring shared = SharedTempPath();
    std::wstring path;
    // The shared folder must exist before this instance's own folder is asked for inside it. If it
    // cannot be made, the shared path stands in, and the check below logs a folder that is still
    // absent; the caller gets a path either way.
    if (CFileUtils::CreateDirectories(shared, false))
        path = WidePath(Platform::OwnInstanceFolder(NativePath(shared)));
    else
        path = shared;
    if (!CFileUtils::IsExistingDirectory(path))
        KX_LOG_AS(true, "CUtils::GetTempPathKX", "Failed to create temp directory");
    return path + kWideSeparator;
}

// Empties this instance's folder (keeping it) and removes those of ended
// instances; the folders of running ones stay.
void CPathUtils::ClearTempDir()
{
    CFileUtils::RemoveDirectoryKX(GetTempPathKX(), true, true, true);
    // Works on the shared folder, since the other instances' folders lie beside this one's rather
    // than in it.
    Platform::RemoveEndedInstances(NativePath(SharedTempPath()));
}

// Throws std::runtime_error on failure, so callers that report by result must catch it, as
// RealPath does.
std::wstring CPathUtils::GetCurrentDirPath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr)
            return WidePath(buffer.data());
        // ERANGE means that the buffer was too small, so it doubles from 4096 bytes; any other
        // error ends the search. A buffer of exactly 1 MiB may still double, which makes 2 MiB the
        // largest size tried.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            throw std::runtime_error("Failed to get current dir");
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring CPathUtils::GetKXPlatform()
{
    return kPlatformTag;
}

std::string CPathUtils::GetPathSeparator()
{
    return "/";
}

std::wstring CPathUtils::GetPathSeparatorW()
{
    return std::wstring(1, kWideSeparator);
}

std::wstring CPathUtils::GetPathSeparatorsW()
{
    return kSeparators;
}

bool CPathUtils::IsPathSeparator(int character)
{
    return character == '/' || character == '\\';
}

std::wstring CPathUtils::ToSystemPath(const std::wstring& path)
{
    return UnifiedSeparators(path);
}

// Makes a path absolute and removes "." and ".." by text alone, so the target need not exist and
// links are not looked at: "/a/link/../b" becomes "/a/b" wherever the link leads. Use
// CanonicalPath when links matter. On false the path is unchanged.
bool CPathUtils::RealPath(std::wstring& path)
{
    std::wstring unified = UnifiedSeparators(path);
    if (unified.empty())
        return false;
    if (unified.front() != kWideSeparator) {
        try {
            unified = GetCurrentDirPath() + kWideSeparator + unified;
        } catch (const std::exception&) {
            return false;
        }
    }
    path = WidePath(std::filesystem::path(CTextConversions::WstringToStringUTF8(unified)).lexically_normal().string());
    return true;
}

bool CPathUtils::CanonicalPath(std::wstring& path, bool keepLastLink)
{
    std::wstring unified = UnifiedSeparators(path);
    // Trailing separators would leave the last name empty, so "/a/link//" is cut to "/a/link"; the
    // size test keeps a lone "/".
    while (unified.size() > 1 && unified.back() == kWideSeparator)
        unified.pop_back();
    const size_t separator = unified.rfind(kWideSeparator);
    const std::wstring name = separator == std::wstring::npos ? unified : unified.substr(separator + 1);
    // "." and ".." name folders, never links: they resolve as a whole.
    if (!keepLastLink || name.empty() || name == L"." || name == L".." || separator == std::wstring::npos) {
        const std::string resolved = Platform::ResolvedPath(NativePath(unified));
        if (resolved.empty())
            return false;
        path = WidePath(resolved);
        return true;
    }
    // For "/etc" the separator is at 0 and the cut would be empty, so the root is named outright.
    std::wstring folder = separator == 0 ? std::wstring(1, kWideSeparator) : unified.substr(0, separator);
    // The default argument resolves the folder fully, links included, so the recursion goes one
    // level deep.
    if (!CanonicalPath(folder))
        return false;
    // The root already ends in a separator; adding another would give "//etc".
    const std::wstring entry = folder == std::wstring(1, kWideSeparator) ? folder + name : folder + kWideSeparator + name;
    struct stat status {};
    // lstat examines the entry itself and not what it points to, so a link whose target is gone
    // still counts as existing.
    if (lstat(NativePath(entry).c_str(), &status) != 0)
        return false;
    path = entry;
    return true;
}

bool CPathUtils::IsPathInFolder(const std::wstring& path, const std::wstring& folder)
{
    if (folder.empty())
        return false;
    if (path == folder)
        return true;
    // Ending the prefix with a separator keeps "/data/ab" from counting as inside "/data/a".
    const std::wstring prefix = folder.back() == kWideSeparator ? folder : folder + kWideSeparator;
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

std::string CPathUtils::GetCorrectPlatformPath(std::string path)
{
    return UnifiedSeparators(std::move(path));
}

std::wstring CPathUtils::GetCorrectPlatformPath(std::wstring path)
{
    return UnifiedSeparators(std::move(path));
}

// Keeps the closing separator, so this result followed by GetFileNameFromPath gives the original
// path back; without a separator it is empty.
std::wstring CPathUtils::GetBasePath(const std::wstring& path)
{
    const size_t separator = LastSeparator(path);
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

// A path that ends in a separator gives an empty name.
std::wstring CPathUtils::GetFileNameFromPath(const std::wstring& path)
{
    const size_t separator = LastSeparator(path);
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// Just the last extension counts: "a.tar.gz" gives ".gz".
std::wstring CPathUtils::GetFileExtensionWithDot(const std::wstring& name)
{
    const size_t dot = ExtensionDot(name);
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

std::string CPathUtils::RemoveFileExtension(const std::string& name)
{
    return WithoutExtension(name);
}

std::wstring CPathUtils::RemoveFileExtension(const std::wstring& name)
{
    return WithoutExtension(name);
}

void CPathUtils::SetExtenstion(std::wstring& path, const std::wstring& extension)
{
    // Leading dots are dropped, so "dwg" and ".dwg" have the same effect: "a/b.txt" becomes
    // "a/b.dwg". A path without an extension gets one appended.
    const size_t firstKept = extension.find_first_not_of(L'.');
    const std::wstring bare = firstKept == std::wstring::npos ? std::wstring() : extension.substr(firstKept);
    const size_t dot = ExtensionDot(path);
    if (dot != std::wstring::npos)
        path.erase(dot);
    path += L'.';
    path += bare;
}

bool CPathUtils::IsValidFilename(const std::wstring& name)
{
    // Refusing a leading dot rules out "." and ".." along with hidden names.
    if (name.empty() || name.front() == L'.')
        return false;
    if (name.find_first_of(L"/\\?*:%|\"<>") != std::wstring::npos)
        return false;
    // A name that trimming would change is refused rather than corrected.
    return CTextUtils::Trim(name, L" \r\n\t") == name;
}

// Replaces each listed character with '_', so the length stays the same. Separators are among
// them, so pass a single folder name and not a path: "a:b/c" becomes "a_b_c". Different names can
// end up equal, as "a:b" and "a?b" do.
std::wstring CPathUtils::RemoveDirectoryNotSupportedChars(const std::wstring& name)
{
    std::wstring result = name;
    for (wchar_t& c : result) {
        if (std::wstring_view(L"*/:<>?\\|").find(c) != std::wstring_view::npos)
            c = L'_';
    }
    return result;
}
