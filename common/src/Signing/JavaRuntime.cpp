// The Java runtime of the Java signer: finding a trusted one of at least Java 8,
// remembering it, and running the signer on it.
#include <algorithm>
#include <charconv>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "Config/KXLogger.h"
#include "Files/NativePath.h"
#include "Library/utils.h"
#include "Platform/TrustedPrograms.h"
#include "Signing/JavaSignerHelper.h"
#include "Signing/SignerSettings.h"

namespace {

const char* const FindInDirectoryName = "JavaSignerHelper::FindJavaInDirectory";
const char* const FindName = "JavaSignerHelper::FindJava";
const char* const VersionName = "JavaSignerHelper::IsVersionCompatible";

const wchar_t* const JavaName = L"java";
const wchar_t* const JarName = L"kxsigner.jar";

// Java 8 was "1.8" in the old numbering; since Java 9 a version begins with its
// major number ("17.0.15"), so every later runtime passes as well: 17 >= 1.79.
constexpr float MinimumVersion = 1.79f;

std::mutex g_javaLock;

// The runtime found last; empty until a search succeeds.
std::wstring& CachedJava()
{
    static std::wstring java;
    return java;
}

std::wstring Cached()
{
    std::lock_guard<std::mutex> lock(g_javaLock);
    return CachedJava();
}

void Remember(const std::wstring& java)
{
    std::lock_guard<std::mutex> lock(g_javaLock);
    CachedJava() = java;
}

bool IsVersionCharacter(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || c == L'.' || c == L'_';
}

// The first match of the pattern  version "([0-9._]+)"  in the output: the text
// between the quotes. (A hand-written match: GCC 12's <regex> for wide text
// draws false warnings.)
std::optional<std::wstring> QuotedVersion(const std::wstring& output)
{
    const std::wstring opening = L"version \"";
    for (size_t at = output.find(opening); at != std::wstring::npos; at = output.find(opening, at + 1)) {
        const size_t start = at + opening.size();
        size_t end = start;
        while (end < output.size() && IsVersionCharacter(output[end]))
            ++end;
        if (end > start && end < output.size() && output[end] == L'"')
            return output.substr(start, end - start);
    }
    return std::nullopt;
}

// The leading number of the version text, read as std::stof reads it (in the C
// locale); the same errors.
float LeadingNumber(const std::wstring& version)
{
    const std::string text = CUtils::WstringToStringUTF8(version);
    float value = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec == std::errc::invalid_argument)
        throw std::runtime_error("invalid stof argument");
    if (read.ec == std::errc::result_out_of_range)
        throw std::runtime_error("stof argument out of range");
    return value;
}

// The folder's entries in name order: the file system's own order varies, and a
// search must give the same answer each time.
std::vector<DirEntry> SortedEntries(const std::wstring& folder)
{
    std::vector<DirEntry> entries;
    CUtils::GetEntriesInDirectory(entries, folder);
    std::sort(entries.begin(), entries.end(),
        [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

bool IsLink(const DirEntry& entry)
{
    constexpr uint32_t AttributeSymbolicLink = 0x400;
    return (entry.attributes & AttributeSymbolicLink) != 0;
}

std::wstring WithoutTrailingSeparators(std::wstring path)
{
    while (path.size() > 1 && (path.back() == L'/' || path.back() == L'\\'))
        path.pop_back();
    return path;
}

} // namespace

std::wstring JavaSignerHelper::FindJava()
{
    const std::wstring cached = Cached();
    if (!cached.empty())
        return cached;
    const SignerSettings settings = SignerSettings::Read();
    if (!settings.javaPath.empty()) {
        const std::wstring java = ConfiguredJava(settings.javaPath);
        if (!java.empty())
            return java;
    }
    for (const std::wstring& root : CUtils::Split(settings.javaSearchRoots, L';', true, true)) {
        const std::wstring java = FindJavaInDirectory(root);
        if (!java.empty())
            return java;
    }
    return {};
}

std::wstring JavaSignerHelper::ConfiguredJava(const std::wstring& path)
{
    // The program that runs is the one the links lead to: that file and its folder
    // are the ones that must be trusted.
    const std::string resolved = Platform::ResolvedPath(NativePath(path));
    if (resolved.empty()) {
        KX_LOG_AS(false, FindName, "Java left out: java_path {0} does not exist", path);
        return {};
    }
    const std::wstring java = CUtils::StringUTF8ToWstring(resolved);
    const std::wstring folder = java.substr(0, java.rfind(L'/') + 1);
    try {
        return AcceptJava(folder, java) ? java : std::wstring();
    } catch (const std::exception& error) {
        KX_LOG_AS(false, FindName, "Java left out: java_path {0}: {1}", path, error.what());
        return {};
    }
}

std::wstring JavaSignerHelper::FindJavaInDirectory(const std::wstring& folder)
{
    return SearchFolder(WithoutTrailingSeparators(folder), WithoutTrailingSeparators(folder));
}

std::wstring JavaSignerHelper::SearchFolder(const std::wstring& root, const std::wstring& folder)
{
    try {
        const std::wstring separator = CUtils::GetPathSeparatorW();
        for (const DirEntry& entry : SortedEntries(folder)) {
            const std::wstring path = folder + separator + entry.name;
            // A folder reached through a link is not entered: links could lead in a circle.
            if ((entry.attributes & DirEntry::AttributeDirectory) != 0 && !IsLink(entry)) {
                const std::wstring java = SearchFolder(root, path);
                if (!java.empty())
                    return java;
            }
            if (entry.name == JavaName && AcceptJava(root, path))
                return path;
        }
    } catch (const std::exception& error) {
        KX_LOG_AS(false, FindInDirectoryName, "Error scanning directory: {0}, Exception: {1}", folder, error.what());
    }
    return {};
}

bool JavaSignerHelper::AcceptJava(const std::wstring& root, const std::wstring& java)
{
    const std::string untrusted = Platform::WhyProgramIsUntrusted(NativePath(root), NativePath(java));
    if (!untrusted.empty()) {
        KX_LOG_AS(false, FindName, "Java left out, not trusted: {0}", untrusted);
        return false;
    }
    std::wstring version;
    if (!IsVersionCompatible(java, version))
        return false;
    Remember(java);
    return true;
}

bool JavaSignerHelper::IsVersionCompatible(const std::wstring& java, std::wstring& version)
{
    SignerDummyProgressListener listener;
    const CommandResult result = ExecuteCommand({java, L"-version"}, true, &listener);
    if (result.exitCode != 0) {
        KX_LOG_AS(false, VersionName, "Failed to execute Java command: \"{0}\" -version", java);
        return false;
    }
    const std::optional<std::wstring> found = QuotedVersion(result.output);
    if (!found) {
        KX_LOG_AS(false, VersionName, "Java version not found in output: {0}", result.output);
        return false;
    }
    version = *found;
    return LeadingNumber(version) >= MinimumVersion;
}

std::wstring JavaSignerHelper::GetJarPath()
{
    return CUtils::GetModuleDirPath() + CUtils::GetPathSeparatorW() + JarName;
}

CommandResult JavaSignerHelper::RunJavaSigner(const std::wstring& taskFile, const std::wstring& /*tempFolder*/,
    ISignerProgressListener* listener)
{
    const std::wstring java = FindJava();
    if (java.empty())
        throw std::runtime_error("Java executable path is not configured.");
    const std::wstring jar = GetJarPath();
    if (jar.empty())
        throw std::runtime_error("JAR file path is not configured.");
    return ExecuteCommand(
        {java, L"-Dfile.encoding=UTF-8", L"-Djava.awt.headless=true", L"-jar", jar, taskFile}, false, listener);
}

void JavaSignerHelper::ForgetJavaForTests()
{
    Remember(L"");
}
