#pragma once
// A read-only stand-in for the machine-wide settings tree that installers write
// (installed programs, system version keys). It is a text file under the data
// folder, "registry.ini", that an installation or a test plants:
//
//   # comment
//   [SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Thermiq]
//   DisplayName=Thermiq
//   InstallLocation=/opt/thermiq
//
// A section names a key by its path below the machine root ('\' or '/' separate
// its parts); the lines "name=value" below it are its string values (UTF-8, the
// value is everything after the first '='). Key paths and value names compare
// without regard to the case of ASCII letters. A key exists when it has a section
// or when a section lies below it. Anything else in the file is ignored; a missing
// file is an empty tree.
//
// Two views: the 64-bit view reads keys as written; the 32-bit view reads every
// key below "SOFTWARE" from "SOFTWARE\Wow6432Node" instead, as 32-bit programs see
// the machine's settings.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Library/DLLExport.h"

namespace Platform {

enum class RegistryView {
    Bits64,
    Bits32,
};

class DLLExport MachineRegistry {
public:
    // Reads the planted file (MachineRegistryFile()); an empty tree when it is missing.
    static MachineRegistry Load();
    static MachineRegistry Parse(const std::string& text);

    // The names of the key's direct subkeys, sorted without regard to case;
    // nothing when the key does not exist.
    std::optional<std::vector<std::wstring>> SubkeyNames(const std::wstring& key, RegistryView view) const;
    // A string value of a key; nothing when the key or the value does not exist.
    std::optional<std::wstring> StringValue(const std::wstring& key, const std::wstring& name, RegistryView view) const;

private:
    struct Key {
        std::wstring path; // as first written, parts joined by '\'
        std::vector<std::pair<std::wstring, std::wstring>> values;
    };

    // Keys by their path with ASCII letters lowered.
    std::map<std::wstring, Key> m_keys;
};

// The file the registry stand-in reads: the data folder followed by "/registry.ini".
DLLExport std::string MachineRegistryFile();

} // namespace Platform
