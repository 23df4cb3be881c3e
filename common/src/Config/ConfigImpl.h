#pragma once
// The configuration store: the settings of the product section of one ini-style
// file, read when the store is reset and written back whole on every change.
//
// File format: UTF-8 without byte-order mark, CR LF line ends. A line beginning with
// ';' is a comment; a line beginning with '[' names the section up to the first ']'.
// Only the lines of the section "KorvexTools" are settings: key=value, both trimmed,
// the key lower-cased; the last of duplicate keys wins.
//
// A write holds the lock of the file's folder for its read-modify-write cycle,
// waiting FolderUpdateLock::WaitMs at most for another process that holds it, and
// not past a stop (Files/FolderUpdateLock.h); a lock not taken is a failed write.
//
// A file that cannot be read (missing, not a regular file, not permitted) reads as
// empty. A read cut short (by the stop, or a file larger than the settings bound)
// gives an empty store too, but no write: the file is not rewritten from a part
// of it.
#include <map>
#include <string>
#include <vector>

#include "Diagnostics/KXHookedObject.h"
#include "Library/DLLExport.h"

namespace Json {
class Value;
}

class DLLExport ConfigImpl : public KXHookedObject {
public:
    virtual ~ConfigImpl();

    // Marks the store initialised, forgets every setting and reads the file again.
    void Reset();
    bool IsInitialized() const { return m_initialized; }

    const std::wstring& GetConfigFile() const { return m_file; }
    const std::map<std::wstring, std::wstring>& GetProperties() const { return m_properties; }

    // The value under the (lower-cased) key; empty when absent.
    std::wstring GetProperty(const std::wstring& key) const;
    std::wstring GetProperty(const std::string& key) const;
    // A decimal integer, or true/on = 1 and false/off = 0; the default otherwise
    // (and for -999999).
    int GetIntProperty(const std::string& key, int defaultValue) const;
    // 1/true/on and 0/false/off (any case); the default otherwise.
    bool GetBoolProperty(const std::string& key, bool defaultValue) const;

    // Stores the value and rewrites the file. True only when the value changed and
    // the file was written. A failed write keeps the value in the store and shows a
    // warning (at most one every ten seconds). A key or value that would break the
    // file's line structure is refused: nothing is stored or written.
    bool SetProperty(const std::wstring& key, const std::wstring& value);
    bool SetProperty(const std::string& key, const std::string& value);
    bool SetProperty(const std::string& key, const std::wstring& value);
    // An empty value: every getter then answers its default.
    bool SetPropertyToDefault(const std::string& key);
    bool SetPropertyToDefault(const std::wstring& key);

    // The IFC database file, the objects folder and the textures folder: the
    // configured ones when their folders exist or can be created, else the defaults.
    std::wstring GetIFCDBFile() const;
    std::wstring GetObjectsDir() const;
    std::wstring GetTexturesDir() const;

    // The settings as members of a JSON object (the web interface's configuration page).
    bool ExportToJson(Json::Value& out) const;
    // Stores every member whose value differs from the current one. The flags tell
    // whether the proxy, the language or the plug-in source changed; the result
    // whether anything was stored and written.
    bool SetFromJson(const Json::Value& values, bool& proxyChanged, bool& languageChanged, bool& sourceChanged);
    // Whether SetFromJson would store the member: not for an array or object, nor
    // for a value equal to the current one.
    bool WouldChange(const std::string& key, const Json::Value& value) const;

    // Whether a key or value may be stored: no CR, LF or NUL; a key also must not be
    // empty, contain '=' or begin with '[' or ';'.
    static bool IsStorableKey(const std::wstring& key);
    static bool IsStorableValue(const std::wstring& value);

    // Test hook: the next write failure shows its warning whenever the last one was.
    static void ForgetWriteFailureWarningForTests();

protected:
    // A store on a file; an empty path means the user's configuration file.
    explicit ConfigImpl(std::wstring file);
    // A store without a file.
    ConfigImpl();

    void Init();

    using Factory = ConfigImpl* (*)();
    // Replaces the process-wide factory of stores; the last registration wins.
    static void RegisterFactory(Factory factory);

private:
    friend class Config;

    static Factory RegisteredFactory();
    bool WriteProperty(const std::wstring& key, const std::wstring& value);
    void PlaceSetting(std::vector<std::wstring>& lines, const std::wstring& key, const std::wstring& setting) const;
    bool FailWrite(int errorNumber, const std::string& reason) const;
    void ShowWriteFailure(int errorNumber) const;
    bool DiffersFromStored(const std::string& key, const std::string& text) const;
    std::wstring GetUsableDir(const char* key, const std::wstring& defaultFolder) const;

    std::wstring m_file;
    std::map<std::wstring, std::wstring> m_properties;
    bool m_initialized = false;
    std::wstring m_section;
    // Why the read of Reset was cut short (ECANCELED: the stop; EFBIG: the file's
    // bound), 0 when it was not: such a store's view is partial and it writes nothing.
    int m_cutReadError = 0;
};
