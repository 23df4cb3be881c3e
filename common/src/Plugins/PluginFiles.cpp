/*
 * Turns plug-in names into file names and back, decides which library paths may be loaded, and
 * reads and writes JSON text. WhyLibraryIsRefused first wants an absolute path, then a folder
 * accepted by IsAllowedFolder, and last asks WhyProgramIsUntrusted about folder and file. The
 * error answers are joined by hand around EscapeJsonText, which fixes their member order.
 */
#include "Plugins/PluginFiles.h"

#include <sys/stat.h>

#include <json/value.h>
#include <json/writer.h>

#include "Files/NativePath.h"
#include "Formats/JsonUtils.h"
#include "Library/utils.h"
#include "Platform/TrustedPrograms.h"
#include "Plugins/PluginManager.h"

namespace PluginFiles {

namespace {

constexpr size_t kLongestName = 64;

bool IsNameCharacter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
        c == L'-' || c == L'.';
}

// The folder of the path (without the trailing separator) and whether it is one
// a plug-in may be loaded from.
bool IsAllowedFolder(const std::wstring& folder, const std::wstring& moduleFolder)
{
    if (folder == moduleFolder || folder == PluginManager::GetPluginDirectory())
        return true;
    // A trailing separator is dropped because the comparison below adds its own. With /tmp as the
    // temporary folder, /tmp/plg_ab passes, but /tmp/plg_ab/sub does not: its parent is not the
    // temporary folder itself.
    std::wstring temporary = CUtils::GetTempPathKX();
    if (!temporary.empty() && CUtils::IsPathSeparator(temporary.back()))
        temporary.pop_back();
    const std::wstring name = CUtils::GetFileNameFromPath(folder);
    return CUtils::GetBasePath(folder) == temporary + L"/" && name.rfind(UnpackPrefix, 0) == 0;
}

} // namespace

std::wstring LibraryFileName(const std::wstring& name)
{
    return FilePrefix + name + L".dll";
}

bool IsValidPluginName(const std::wstring& name)
{
    // Refusing a leading dot also rules out "." and "..".
    if (name.empty() || name.size() > kLongestName || name.front() == L'.')
        return false;
    for (wchar_t c : name) {
        if (!IsNameCharacter(c))
            return false;
    }
    return true;
}

std::wstring PluginNameOfFile(const std::wstring& path)
{
    // "/x/Plugin_My.Tool.dll" becomes "Plugin_My.Tool.dll", then "My.Tool.dll", then "My.Tool".
    // The prefix is matched case-sensitively, and a name without a dot is kept whole.
    std::wstring name = path.substr(path.find_last_of(L"\\/") == std::wstring::npos ? 0 : path.find_last_of(L"\\/") + 1);
    const std::wstring prefix = FilePrefix;
    if (name.compare(0, prefix.size(), prefix) == 0)
        name.erase(0, prefix.size());
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

KXVersion VersionFromDoubleWords(uint32_t mostSignificant, uint32_t leastSignificant)
{
    return KXVersion(static_cast<int32_t>(mostSignificant >> 16), static_cast<int32_t>(mostSignificant & 0xFFFF),
        static_cast<int32_t>(leastSignificant), nullptr);
}

std::string WhyLibraryIsRefused(const std::wstring& path, const std::wstring& moduleFolder)
{
    if (path.empty() || path.front() != L'/')
        return "the path is not absolute";
    // The base path ends with its separator, which is removed because IsAllowedFolder compares
    // whole strings; moduleFolder must therefore come without one too.
    std::wstring folder = CUtils::GetBasePath(path);
    if (!folder.empty())
        folder.pop_back();
    if (!IsAllowedFolder(folder, moduleFolder))
        return "the file lies outside the plug-in folders";
    return Platform::WhyProgramIsUntrusted(NativePath(folder), NativePath(path));
}

bool CreatePrivateFolder(const std::wstring& folder)
{
    if (CUtils::IsExistingDirectory(folder))
        return true;
    if (!CUtils::CreateDirectories(folder, false))
        return false;
    return chmod(NativePath(folder).c_str(), 0700) == 0;
}

bool ParseJson(const std::string& text, Json::Value& value)
{
    // The parser's error text is dropped; callers learn only success or failure.
    std::string errors;
    return JsonUtils::Parse(text, value, errors);
}

std::string CompactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

std::string ErrorAnswer(const std::string& error, long long code)
{
    return "{\"error\":\"" + EscapeJsonText(error) + "\",\"code\":" + std::to_string(code) + "}";
}

std::string CodeErrorAnswer(long long code, const std::string& error)
{
    return "{\"code\":" + std::to_string(code) + ",\"error\":\"" + EscapeJsonText(error) + "\"}";
}

std::string ErrorOnlyAnswer(const std::string& error)
{
    return "{\"error\":\"" + EscapeJsonText(error) + "\"}";
}

std::string EscapeJsonText(const std::string& text)
{
    static const char* const hex = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        // Where plain char is signed, UTF-8 bytes from 0x80 up would be negative and pass the
        // control character test below.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            escaped += '\\';
            escaped += c;
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (byte < 0x20) {
            escaped += "\\u00";
            escaped += hex[byte >> 4];
            escaped += hex[byte & 0xF];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace PluginFiles
