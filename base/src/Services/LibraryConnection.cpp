/*
 * Brings the host's list of active libraries in line with a set of folders. The current list is
 * read first, the missing folders are appended to it and the whole list is handed back, so entries
 * that were already there stay in it. When nothing was appended, the host is asked to reload
 * instead, so a successful read is followed by exactly one further request, whose result the
 * caller gets.
 */
#include "Services/LibraryConnection.h"

#include "Addon/ModuleBootstrap.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Binding/OwnResources.h"
#include "Library/utils.h"

namespace KorvexBase {

namespace {

constexpr Int32 kFolderLibrary = 1;

bool HasLocation(const GS::Array<API_LibraryInfo>& libraries, const IO::Location& location)
{
    for (std::size_t i = 0; i < libraries.GetSize(); ++i)
        if (libraries[i].location == location)
            return true;
    return false;
}

GSErrCode ReloadLibraries()
{
    return ACAPI_Automate(APIDo_ReloadLibrariesID, nullptr, nullptr, nullptr);
}

// Appends the folders the list lacks (all of them with `force`); answers whether one was added.
bool AppendFolders(GS::Array<API_LibraryInfo>& libraries, const std::vector<std::string>& folders,
    const std::vector<GS::UniString>& names, bool force)
{
    bool added = false;
    // The two vectors run in step and the shorter one ends the loop: with 3 folders and 2 names
    // the third folder is left out.
    for (std::size_t i = 0; i < folders.size() && i < names.size(); ++i) {
        const IO::Location location(folders[i]);
        // The list searched here grows with each push, so without force a folder given twice is
        // added once; with force both go in.
        if (!force && HasLocation(libraries, location))
            continue;
        libraries.Push(API_LibraryInfo{location, names[i], kFolderLibrary, true});
        added = true;
    }
    return added;
}

// Adds the folders to the list read from the host, or reloads the libraries.
GSErrCode Connect(GS::Array<API_LibraryInfo>& libraries, const std::vector<std::string>& folders,
    const std::vector<GS::UniString>& names, bool force)
{
    if (names.empty())
        return ReloadLibraries();
    if (AppendFolders(libraries, folders, names, force))
        return ACAPI_Environment(APIEnv_SetLibrariesID, &libraries, nullptr, nullptr);
    return ReloadLibraries();
}

} // namespace

std::string EticsFolder()
{
    return AddonModule::GetAddonModuleFolder() + CUtils::WstringToStringUTF8(CUtils::GetPathSeparatorW()) + "ETICS";
}

GSErrCode ConnectLibraries(const std::vector<std::string>& folders, const std::vector<GS::UniString>& names, bool force)
{
    GS::Array<API_LibraryInfo> libraries;
    // A failed read ends the call, since a list built without the host's entries would hold the
    // new folders alone.
    if (const GSErrCode error = ACAPI_Environment(APIEnv_GetLibrariesID, &libraries, nullptr, nullptr); error != NoError) {
        ACAPI_WriteReport(GS::UniString::FromUtf8("Error in APIEnv_GetLibrariesID"), true);
        return error;
    }
    const GSErrCode result = Connect(libraries, folders, names, force);
    if (result != NoError)
        ACAPI_WriteReport(GS::UniString::FromUtf8("Cannot connect libraries."), true);
    else
        DBPrintf("OK lib is connected.");
    return result;
}

} // namespace KorvexBase
