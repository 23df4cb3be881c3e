#pragma once
// One add-on file the host has opened: its library (dlopen with RTLD_LOCAL, so
// its symbols and its copy of the common library stay its own), its exports, its
// compiled resources and module id, its entry points and where it stands in its
// life. Opening checks the exports and the exported entry record; a file that
// fails any check is closed again with a message that says why.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "Api/CommandTypes.h"
#include "Api/EntryPoints.h"
#include "GS/ResourceModule.h"
#include "GS/UniString.h"
#include "Runtime/FunctionTable.h"

namespace HostRuntime {

enum class AddonPhase {
    Opened,        // the table is handed over, CheckEnvironment not yet called
    Declined,      // CheckEnvironment answered another type than Host::AddonNormal
    Registering,   // inside RegisterInterface
    Registered,
    Initializing,  // inside Initialize
    Running,
    Unloading,     // inside UnloadAddon
    Unloaded,
};

class LoadedAddon {
public:
    // Opens the file, hands over the table and reads the entry points; null and
    // `error` when the file is no add-on of this host.
    static std::unique_ptr<LoadedAddon> Open(const std::filesystem::path& file, Host::ModuleToken token,
        const std::set<std::size_t>& emptySlots, std::string& error);
    ~LoadedAddon();
    LoadedAddon(const LoadedAddon&) = delete;
    LoadedAddon& operator=(const LoadedAddon&) = delete;

    // The file name without its extension ("KorvexBase").
    const std::string& Name() const { return m_name; }
    const std::filesystem::path& File() const { return m_file; }
    Host::ModuleToken Token() const { return m_token; }
    // From the 'MDID' resource 32500; {0, 0} when there is none.
    const Host::ModuleId& Id() const { return m_id; }
    const GS::ResourceModule& Resources() const { return m_resources; }
    AddonPhase Phase() const { return m_phase; }
    void SetPhase(AddonPhase phase) { m_phase = phase; }
    // The name and description the add-on gave in CheckEnvironment.
    const GS::UniString& DisplayName() const { return m_displayName; }
    const GS::UniString& Description() const { return m_description; }
    void SetDescription(const GS::UniString& name, const GS::UniString& description)
    {
        m_displayName = name;
        m_description = description;
    }
    bool KeepsInMemory() const { return m_keepInMemory; }
    // Whether the add-on published the library it carries, and its files by name.
    bool HasBuiltInLibrary() const { return m_builtInLibrary; }
    const std::map<std::string, std::string_view>& BuiltInLibraryFiles() const { return m_builtInFiles; }
    void SetBuiltInLibrary(std::map<std::string, std::string_view> files)
    {
        m_builtInLibrary = true;
        m_builtInFiles = std::move(files);
    }
    void SetKeepInMemory(bool keep) { m_keepInMemory = keep; }
    // A symbol the add-on exports; null when it has none.
    void* Symbol(const char* name) const;

    API_AddonType CallCheckEnvironment(Host::EnvironmentRecord* environment) const;
    GSErrCode CallRegisterInterface() const;
    GSErrCode CallInitialize() const;
    GSErrCode CallUnloadAddon() const;

    // Closes the library (after UnloadAddon); the add-on's code is gone afterwards.
    void CloseLibrary();

private:
    LoadedAddon() = default;
    bool ReadEntries(std::string& error);
    void ReadModuleId();

    std::filesystem::path m_file;
    std::string m_name;
    void* m_library = nullptr;
    Host::ModuleToken m_token = 0;
    FunctionTable m_table{};
    GS::ResourceModule m_resources;
    Host::ModuleId m_id;
    void* m_entries[4] = {};
    AddonPhase m_phase = AddonPhase::Opened;
    GS::UniString m_displayName;
    GS::UniString m_description;
    bool m_keepInMemory = false;
    bool m_builtInLibrary = false;
    std::map<std::string, std::string_view> m_builtInFiles;
};

} // namespace HostRuntime
