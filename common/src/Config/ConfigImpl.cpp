#include "Config/ConfigImpl.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <json/json.h>
#include <string_view>
#include <vector>

#include "Text/CLocaleNumbers.h"
#include "Config/Config.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Files/FolderUpdateLock.h"
#include "Files/NativePath.h"
#include "Files/RunFolders.h"
#include "Platform/FileReads.h"
#include "Platform/FileReplace.h"
#include "Library/utils.h"

namespace {

const wchar_t* const kProductSection = L"KorvexTools";
const wchar_t* const kTrimmed = L" \r\n\t";
constexpr long long kWriteFailureBoxIntervalMs = 10000;
constexpr int kWarningBox = 8;

std::atomic<ConfigImpl* (*)()> g_factory{nullptr};
std::atomic<long long> g_lastWriteFailureBoxMs{LLONG_MIN};

// The file's lines, read as text: a CR before each LF is dropped; a final LF does
// not start another line. No lines when the file cannot be read (a store without a
// file has none either), or when the read was ended by the stop or the bound.
Platform::FileRead ReadLines(const std::wstring& file, std::vector<std::wstring>& lines)
{
    lines.clear();
    if (file.empty())
        return Platform::FileRead::Unreadable;
    std::string bytes;
    const Platform::FileRead read =
        Platform::ReadWholeFileWatchingStop(NativePath(file), bytes, Platform::FileBounds::SettingsBytes);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        const size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos)
            end = bytes.size();
        else if (end > start && bytes[end - 1] == '\r')
            --end;
        lines.push_back(CUtils::StringUTF8ToWstring(bytes.substr(start, end - start)));
        start = next;
    }
    return read;
}

// Why a read was cut short: ECANCELED for the stop, EFBIG for the bound; 0 when it
// gave what the file holds (a file that cannot be read holds nothing).
int CutReadError(Platform::FileRead read)
{
    if (read == Platform::FileRead::Stopped)
        return ECANCELED;
    return read == Platform::FileRead::OverBound ? EFBIG : 0;
}

std::string CutReadReason(int cutReadError)
{
    if (cutReadError == ECANCELED)
        return "stopping ended the read of the file";
    return "the file is larger than " + std::to_string(Platform::FileBounds::SettingsBytes) + " bytes";
}

// Follows the section lines: a line beginning with '[' names the section up to the
// first ']'; without a ']' it changes nothing.
void TrackSection(const std::wstring& line, std::wstring& section)
{
    if (line.empty() || line[0] != L'[')
        return;
    const size_t close = line.find(L']');
    if (close != std::wstring::npos)
        section = line.substr(1, close - 1);
}

// A setting line's key (trimmed, lower-cased) and value (trimmed); false for
// comments, section lines and lines without '=' or key.
bool ParseSetting(const std::wstring& line, std::wstring& key, std::wstring& value)
{
    if (line.empty() || line[0] == L';' || line[0] == L'[')
        return false;
    const size_t equals = line.find(L'=');
    if (equals == std::wstring::npos)
        return false;
    key = CUtils::ToLowerCase(CUtils::Trim(line.substr(0, equals), kTrimmed));
    value = CUtils::Trim(line.substr(equals + 1), kTrimmed);
    return !key.empty();
}

// The text as it is stored on disk: UTF-8, every LF as CR LF.
std::string ToFileText(const std::vector<std::wstring>& lines)
{
    std::string text;
    for (const std::wstring& line : lines) {
        text += CUtils::WstringToStringUTF8(line);
        text += "\r\n";
    }
    return text;
}

bool IsSeparator(wchar_t character)
{
    return character == L'/' || character == L'\\';
}

// A folder can be used when it exists or can be created.
bool IsUsableFolder(const std::wstring& folder)
{
    if (CUtils::IsExistingDirectory(folder))
        return true;
    return CUtils::CreateDirectories(folder, false) && CUtils::IsExistingDirectory(folder);
}

bool IsTrue(const std::wstring& text)
{
    return text == L"1" || text == L"true" || text == L"on";
}

bool IsFalse(const std::wstring& text)
{
    return text == L"0" || text == L"false" || text == L"off";
}

// A JSON member's value as text.
bool JsonText(const Json::Value& value, std::string& text)
{
    if (value.isArray() || value.isObject())
        return false;
    text = value.asString();
    return true;
}

} // namespace

ConfigImpl::ConfigImpl(std::wstring file) : m_file(std::move(file))
{
    if (m_file.empty())
        m_file = Config::GetUserDataDir() + L"config.ini";
}

ConfigImpl::ConfigImpl() = default;

ConfigImpl::~ConfigImpl() = default;

void ConfigImpl::RegisterFactory(Factory factory)
{
    g_factory.store(factory);
}

ConfigImpl::Factory ConfigImpl::RegisteredFactory()
{
    return g_factory.load();
}

void ConfigImpl::Reset()
{
    m_initialized = true;
    m_properties.clear();
    m_section = kProductSection;
    Init();
}

void ConfigImpl::Init()
{
    std::vector<std::wstring> lines;
    m_cutReadError = CutReadError(ReadLines(m_file, lines));
    std::wstring section;
    for (const std::wstring& line : lines) {
        TrackSection(line, section);
        std::wstring key;
        std::wstring value;
        if (section == m_section && ParseSetting(line, key, value))
            m_properties[key] = value;
    }
}

std::wstring ConfigImpl::GetProperty(const std::wstring& key) const
{
    const auto found = m_properties.find(CUtils::ToLowerCase(key));
    return found == m_properties.end() ? std::wstring() : found->second;
}

std::wstring ConfigImpl::GetProperty(const std::string& key) const
{
    return GetProperty(CUtils::StringUTF8ToWstring(key));
}

int ConfigImpl::GetIntProperty(const std::string& key, int defaultValue) const
{
    const std::wstring value = CUtils::ToLowerCase(GetProperty(key));
    if (value.empty())
        return defaultValue;
    // wcstoll's reading of a base-10 integer at the start; trailing text is ignored.
    const CIntegerScan number = ScanCInteger(std::wstring_view(value), 10);
    if (number.consumed > 0 && !number.outOfRange && number.value != -999999)
        return static_cast<int>(number.value);
    if (value == L"true" || value == L"on")
        return 1;
    if (value == L"false" || value == L"off")
        return 0;
    return defaultValue;
}

bool ConfigImpl::GetBoolProperty(const std::string& key, bool defaultValue) const
{
    const std::wstring value = CUtils::ToLowerCase(GetProperty(key));
    if (IsTrue(value))
        return true;
    if (IsFalse(value))
        return false;
    return defaultValue;
}

bool ConfigImpl::IsStorableValue(const std::wstring& value)
{
    return value.find_first_of(std::wstring(L"\r\n\0", 3)) == std::wstring::npos;
}

bool ConfigImpl::IsStorableKey(const std::wstring& key)
{
    return !key.empty() && IsStorableValue(key) && key.find(L'=') == std::wstring::npos && key[0] != L'['
        && key[0] != L';';
}

bool ConfigImpl::SetProperty(const std::wstring& key, const std::wstring& value)
{
    if (!IsStorableKey(key) || !IsStorableValue(value)) {
        KX_LOG_AS(true, "ConfigImpl::SetProperty",
            "Refused the setting \"{0}\": a key or value with a line break or NUL, or a key with '=' "
            "or a leading '[' or ';', cannot be stored",
            key);
        return false;
    }
    const std::wstring lowerKey = CUtils::ToLowerCase(key);
    const auto found = m_properties.find(lowerKey);
    if ((found == m_properties.end() ? std::wstring() : found->second) == value)
        return false;
    m_properties[lowerKey] = value;
    return WriteProperty(lowerKey, value);
}

bool ConfigImpl::SetProperty(const std::string& key, const std::string& value)
{
    return SetProperty(CUtils::StringUTF8ToWstring(key), CUtils::StringUTF8ToWstring(value));
}

bool ConfigImpl::SetProperty(const std::string& key, const std::wstring& value)
{
    return SetProperty(CUtils::StringUTF8ToWstring(key), value);
}

bool ConfigImpl::SetPropertyToDefault(const std::string& key)
{
    return SetProperty(key, std::wstring());
}

bool ConfigImpl::SetPropertyToDefault(const std::wstring& key)
{
    return SetProperty(key, std::wstring());
}

// Rewrites the file with the setting replaced, added to the product section, or
// added in a new product section at the end. The file is read again first, so that
// what other stores wrote meanwhile stays; one that was not read whole (the stop or
// the bound cut the read short, now or when the store was reset) is not rewritten,
// since that would drop what was not read.
bool ConfigImpl::WriteProperty(const std::wstring& key, const std::wstring& value)
{
    // Other stores (also of other processes) may rewrite the same file meanwhile.
    const FolderUpdateLock lock(NativePath(m_file));
    if (lock.ErrorNumber() != 0)
        return FailWrite(lock.ErrorNumber(), lock.Reason());
    std::vector<std::wstring> lines;
    const int cut = m_cutReadError != 0 ? m_cutReadError : CutReadError(ReadLines(m_file, lines));
    if (cut != 0)
        return FailWrite(cut, CutReadReason(cut));
    PlaceSetting(lines, key, key + L"=" + value);
    int errorNumber = m_file.empty() ? ENOENT : 0;
    if (!m_file.empty() && Platform::WriteWholeFile(NativePath(m_file), ToFileText(lines), {}, errorNumber))
        return true;
    return FailWrite(errorNumber, std::strerror(errorNumber));
}

// The setting replaces every line of the key in the product section, or is added
// at its end, or in a new product section at the end of the file.
void ConfigImpl::PlaceSetting(
    std::vector<std::wstring>& lines, const std::wstring& key, const std::wstring& setting) const
{
    std::wstring section;
    bool replaced = false;
    size_t productSectionEnd = 0; // one past the last line of the product section
    bool hasProductSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        TrackSection(lines[i], section);
        if (section != m_section)
            continue;
        hasProductSection = true;
        productSectionEnd = i + 1;
        std::wstring lineKey;
        std::wstring lineValue;
        if (ParseSetting(lines[i], lineKey, lineValue) && lineKey == key) {
            lines[i] = setting;
            replaced = true;
        }
    }
    if (!replaced && hasProductSection) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(productSectionEnd), setting);
    } else if (!hasProductSection) {
        lines.push_back(L"[" + m_section + L"]");
        lines.push_back(setting);
    }
}

// A write that the stop ended is no error for the user: one ordinary log line and
// no box. Any other failure is logged as an error and shown.
bool ConfigImpl::FailWrite(int errorNumber, const std::string& reason) const
{
    const bool byStop = errorNumber == ECANCELED;
    KX_LOG_AS(!byStop, "ConfigImpl::SetProperty", "Could not write \"{0}\": {1}", CUtils::WstringToStringUTF8(m_file),
        reason);
    if (!byStop)
        ShowWriteFailure(errorNumber);
    return false;
}

void ConfigImpl::ForgetWriteFailureWarningForTests()
{
    g_lastWriteFailureBoxMs = LLONG_MIN;
}

void ConfigImpl::ShowWriteFailure(int errorNumber) const
{
    const long long now = CUtils::GetTimeOfDayMs();
    long long last = g_lastWriteFailureBoxMs.load();
    do {
        if (last != LLONG_MIN && now - last < kWriteFailureBoxIntervalMs)
            return;
    } while (!g_lastWriteFailureBoxMs.compare_exchange_weak(last, now));

    const std::wstring caption = LocalizationManager::GetW(LocalizedStringCode::STR_WARNING);
    const std::wstring error = LocalizationManager::GetW(LocalizedStringCode::STR_FILE_WRITE_ERROR);
    const std::wstring instructions = LocalizationManager::GetW(LocalizedStringCode::STR_FILE_WRITE_ERROR_INSTRUCTIONS);
    std::wstring text;
    if (error.empty() || instructions.empty()) {
        text = L"Error writing to file. Please check permissions or contact IT support.";
    } else {
        text = error + L" " + m_file + L"\n\n" + L"System Error: "
            + CUtils::StringUTF8ToWstring(std::strerror(errorNumber)) + L"\n\n" + instructions + L"\n\n";
    }
    CUtils::ShowMessageBox(nullptr, caption, text, kWarningBox);
}

std::wstring ConfigImpl::GetIFCDBFile() const
{
    const std::wstring file = GetProperty(std::string("ifcdb"));
    // A web page may set it: never a file where libraries and programs are run from.
    if (!file.empty() && !RunFolders::LiesInRunFolder(file)) {
        const size_t separator = file.find_last_of(L"/\\");
        if (separator == std::wstring::npos || IsUsableFolder(file.substr(0, separator)))
            return file;
    }
    return Config::GetUserDataDir() + L"Korvec.db";
}

std::wstring ConfigImpl::GetUsableDir(const char* key, const std::wstring& defaultFolder) const
{
    std::wstring folder = GetProperty(std::string(key));
    if (!folder.empty()) {
        if (!IsSeparator(folder.back()))
            folder += CUtils::GetPathSeparatorW();
        // A web page may set it: never a folder that libraries and programs are run from.
        if (!RunFolders::IsRunFolder(folder) && IsUsableFolder(folder))
            return folder;
    }
    return Config::GetProgramDataKorvexPath() + CUtils::GetPathSeparatorW() + defaultFolder;
}

std::wstring ConfigImpl::GetObjectsDir() const
{
    return GetUsableDir("Korvex objects", L"Korvex objects");
}

std::wstring ConfigImpl::GetTexturesDir() const
{
    return GetUsableDir("Korvex textures", L"Korvex textures");
}

bool ConfigImpl::ExportToJson(Json::Value& out) const
{
    out["clientdownload"] = GetBoolProperty("clientdownload", true);
    out["ifcdb"] = CUtils::WstringToStringUTF8(GetIFCDBFile());
    out["Korvex objects"] = CUtils::WstringToStringUTF8(GetObjectsDir());
    out["Korvex textures"] = CUtils::WstringToStringUTF8(GetTexturesDir());
    for (const auto& [key, value] : m_properties) {
        if (key == L"clientdownload" || key == L"ifcdb" || key == L"korvex objects" || key == L"korvex textures")
            continue;
        out[CUtils::WstringToStringUTF8(key)] = CUtils::WstringToStringUTF8(value);
    }
    return true;
}

bool ConfigImpl::DiffersFromStored(const std::string& key, const std::string& text) const
{
    if (key == "clientdownload" || key == "download_untested_plugins") {
        const bool enabled = text == "on" || text == "true" || text == "1";
        return enabled != GetBoolProperty(key, false);
    }
    if (key == "ifcdb")
        return text != CUtils::WstringToStringUTF8(GetIFCDBFile());
    if (key == "Korvex objects")
        return text != CUtils::WstringToStringUTF8(GetObjectsDir());
    if (key == "Korvex textures")
        return text != CUtils::WstringToStringUTF8(GetTexturesDir());
    return text != CUtils::WstringToStringUTF8(GetProperty(key));
}

bool ConfigImpl::WouldChange(const std::string& key, const Json::Value& value) const
{
    std::string text;
    return JsonText(value, text) && DiffersFromStored(key, text);
}

bool ConfigImpl::SetFromJson(const Json::Value& values, bool& proxyChanged, bool& languageChanged, bool& sourceChanged)
{
    proxyChanged = false;
    languageChanged = false;
    sourceChanged = false;
    bool changed = false;
    if (!values.isObject())
        return false;
    for (const std::string& key : values.getMemberNames()) {
        std::string text;
        if (!JsonText(values[key], text)) {
            KX_LOG_AS(true, "ConfigImpl::SetFromJson", "Ignored \"{0}\": the value is an array or object", key);
            continue;
        }
        if (!DiffersFromStored(key, text))
            continue;
        if (!SetProperty(key, text))
            continue;
        changed = true;
        if (key == "lang")
            languageChanged = true;
        if (key == "proxy")
            proxyChanged = true;
        if (proxyChanged || key == "download_untested_plugins" || key == "build_type" || key == "testserver")
            sourceChanged = true;
    }
    return changed;
}
