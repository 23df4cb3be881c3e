// Host calls of the host's identity and of what it keeps outside the project: the
// application information, special folders, the add-on's preferences, and one
// favourite's records by name.
#include <cstdlib>
#include <filesystem>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "Runtime/ApplicationState.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"

using namespace HostRuntime;

namespace {

// The folder made for this run; removed, with what the add-ons left in it, at exit.
class RunFolder {
public:
    RunFolder()
    {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "korvex-host-temp-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~RunFolder()
    {
        std::error_code error;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, error);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

bool Fails(const char* call)
{
    const HostProject::Project* project = OpenProject();
    return project != nullptr && project->Environment().Fails(call);
}

void LogCall(const std::string& call)
{
    AddToRecord(Application().calls, call);
}

GS::Array<GS::UniString> ToArray(const std::vector<GS::UniString>& texts)
{
    GS::Array<GS::UniString> array;
    for (const GS::UniString& text : texts)
        array.Push(text);
    return array;
}

} // namespace

namespace HostRuntime {

Host::ApplicationInfo ApplicationState::DefaultInfo()
{
    Host::ApplicationInfo info;
    info.kind = Host::ApplicationFull;
    info.mainVersion = 21;
    info.releaseVersion = 0;
    info.buildNumber = 5010;
    CopyBytes("ENG", info.language, sizeof info.language);
    return info;
}

ApplicationState& Application()
{
    static ApplicationState state;
    return state;
}

void ResetApplication()
{
    Application() = ApplicationState();
}

const std::string& HostTemporaryFolder()
{
    static const RunFolder folder;
    return folder.Path();
}

std::string SpecialFolderSeven()
{
    const HostProject::Project* project = OpenProject();
    if (project != nullptr && !project->Environment().temporaryFolder.empty())
        return project->Environment().temporaryFolder;
    const ApplicationState& state = Application();
    if (state.specialFolderUnknown)
        return std::string();
    return state.specialFolderOverride.empty() ? HostTemporaryFolder() : state.specialFolderOverride;
}

} // namespace HostRuntime

namespace HostCalls {

GSErrCode Host_GetApplicationInfo(Host::ModuleToken, Host::ApplicationInfo* info)
{
    LogCall("Host_GetApplicationInfo");
    if (info == nullptr)
        return APIERR_BADPARS;
    if (Fails("Host_GetApplicationInfo"))
        return APIERR_GENERAL;
    *info = Application().info;
    return NoError;
}

// Folder 7 only: other numbers are folders this host does not have (APIERR_BADPARS).
GSErrCode Host_GetSpecialFolder(Host::ModuleToken, Int32 folder, IO::Location* location)
{
    LogCall("Host_GetSpecialFolder " + std::to_string(folder));
    if (location == nullptr || folder != Host::SpecialFolderAddonTemporary)
        return APIERR_BADPARS;
    if (Fails("Host_GetSpecialFolder"))
        return APIERR_GENERAL;
    *location = IO::Location(HostRuntime::SpecialFolderSeven());
    return NoError;
}

// Without data: the stored version and size. With data: also the bytes, at most
// `size` of them. An add-on without preferences has version 0 and size 0.
GSErrCode ACAPI_GetPreferences(Host::ModuleToken token, Int32* version, Int64* size, void* data)
{
    LogCall(std::string("ACAPI_GetPreferences") + (data == nullptr ? " size" : " data"));
    if (version == nullptr || size == nullptr)
        return APIERR_BADPARS;
    if (Fails("ACAPI_GetPreferences"))
        return APIERR_GENERAL;
    const auto found = Application().preferences.find(Caller(token).Name());
    const StoredPreferences stored = found == Application().preferences.end() ? StoredPreferences{} : found->second;
    if (data != nullptr) {
        if (*size < static_cast<Int64>(stored.bytes.size()))
            return APIERR_BADPARS;
        std::copy(stored.bytes.begin(), stored.bytes.end(), static_cast<char*>(data));
    }
    *version = stored.version;
    *size = static_cast<Int64>(stored.bytes.size());
    return NoError;
}

// The favourite's records by name: APIERR_BADNAME for no such favourite; its
// element's failingCalls entry "ACAPI_Favorite_Get" makes the read fail.
GSErrCode ACAPI_Favorite_Get(Host::ModuleToken token, Host::FavoriteRecord* favorite)
{
    return WithProject(favorite, [&](HostProject::Project& project) {
        project.Journal(project.Catalogue().calls, [favorite]() { return "ACAPI_Favorite_Get " + favorite->name.ToUtf8(); });
        for (const HostProject::Favourite& stored : project.Favourites()) {
            if (stored.name != favorite->name)
                continue;
            if (const GSErrCode failure = stored.element.Failure("ACAPI_Favorite_Get"); failure != NoError)
                return failure;
            favorite->element = stored.element.record;
            favorite->properties = ToArray(stored.properties);
            favorite->classifications = ToArray(stored.classifications);
            favorite->categoryValues = ToArray(stored.categoryValues);
            return ReadElementMemo(token, stored.element, favorite->memo, Host::MemoParameters);
        }
        return APIERR_BADNAME;
    });
}

} // namespace HostCalls
