#pragma once
// Names, folders and files of plug-ins: which names are plug-in names, the name a
// library file gives, the folders a plug-in library may be loaded from, and the
// texts the plug-in code writes as JSON.
#include <cstdint>
#include <string>

#include "Formats/KXVersion.h"
#include "Library/DLLExport.h"

namespace Json {
class Value;
}

namespace PluginFiles {

// The prefix of plug-in library names and the library file name of a plug-in.
constexpr const wchar_t* FilePrefix = L"Plugin_";
DLLExport std::wstring LibraryFileName(const std::wstring& name);
// The prefix of the private folders downloads are unpacked into, in the temporary folder.
constexpr const wchar_t* UnpackPrefix = L"plg_";

// 1 to 64 characters of ASCII letters, digits, '_', '-' and '.', not starting
// with '.': such a name is safe in a file name, a command line and a URL.
DLLExport bool IsValidPluginName(const std::wstring& name);

// The plug-in name of a library file: its file name after the last '\' or '/',
// without a leading "Plugin_" and without the text from its last '.' on.
DLLExport std::wstring PluginNameOfFile(const std::wstring& path);

// A version from the two double words of a version resource: major = high word of
// the first, minor = its low word, build = the whole second (2.1.3.4 gives build
// 3 x 65536 + 4).
DLLExport KXVersion VersionFromDoubleWords(uint32_t mostSignificant, uint32_t leastSignificant);

// Empty when a plug-in library at `path` (absolute) may be loaded: it lies
// directly in the module folder, the plug-in folder or a private unpack folder,
// and it and its folder belong to root or this user and nobody else may write
// them. Else why it is refused.
DLLExport std::string WhyLibraryIsRefused(const std::wstring& path, const std::wstring& moduleFolder);

// Creates the folder (and its parents) when missing, the folder itself with
// mode 0700; an existing folder keeps its mode.
DLLExport bool CreatePrivateFolder(const std::wstring& folder);

// Parses JSON text from a runner or the plug-in service (comments allowed,
// nesting bounded); false when it is no JSON.
DLLExport bool ParseJson(const std::string& text, Json::Value& value);
// The value as compact JSON text, without a line end.
DLLExport std::string CompactJson(const Json::Value& value);
// The error answers, members in this order, the text quoted as JSON:
// {"error":<error>,"code":<code>}, {"code":<code>,"error":<error>} and {"error":<error>}.
DLLExport std::string ErrorAnswer(const std::string& error, long long code);
DLLExport std::string CodeErrorAnswer(long long code, const std::string& error);
DLLExport std::string ErrorOnlyAnswer(const std::string& error);
// Text as the inside of a JSON string: backslash, double quote, CR and LF
// escaped as the console member has them, other control characters as \u00XX;
// other bytes kept.
DLLExport std::string EscapeJsonText(const std::string& text);

} // namespace PluginFiles
