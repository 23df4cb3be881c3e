/*
 * Reads the host's library list into a local array, extends it with the requested folders and
 * hands the whole array back, so the libraries already connected stay in it. The list is written
 * once, after the loop, and not per folder.
 */
#include "DocumentCreator/LibraryConnection.h"

#include <algorithm>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Api/LibraryTypes.h"
#include "Binding/OwnResources.h"
#include "GS/Array.h"

namespace {

// Compares locations only; a library of another name at the same place counts as listed.
bool Listed(const GS::Array<API_LibraryInfo>& libraries, const IO::Location& location)
{
    for (std::size_t i = 0; i < libraries.GetSize(); ++i)
        if (libraries[i].location == location)
            return true;
    return false;
}

} // namespace

GSErrCode ConnectLibraries(const std::vector<std::wstring>& folders, const std::vector<std::wstring>& names,
    bool always)
{
    GS::Array<API_LibraryInfo> libraries;
    if (const GSErrCode error = ACAPI_Environment(APIEnv_GetLibrariesID, &libraries, nullptr, nullptr);
        error != NoError) {
        Host::ReportAlert(GS::UniString::FromUtf8("Error in APIEnv_GetLibrariesID"));
        return error;
    }
    bool appended = false;
    // Surplus entries of the longer list are ignored: three folders with two names connect two.
    const std::size_t pairs = std::min(folders.size(), names.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        const IO::Location location(GS::UniString::FromWide(folders[i]));
        // Searches the growing array, so a folder given twice is added once unless `always` is
        // set.
        if (Listed(libraries, location) && !always)
            continue;
        API_LibraryInfo library;
        library.location = location;
        library.name = GS::UniString::FromWide(names[i]);
        library.libraryType = 1;
        library.readOnly = true;
        libraries.Push(library);
        appended = true;
    }
    const GSErrCode result = appended ? ACAPI_Environment(APIEnv_SetLibrariesID, &libraries, nullptr, nullptr)
                                      : ACAPI_Automate(APIDo_ReloadLibrariesID, nullptr, nullptr, nullptr);
    if (result != NoError)
        Host::ReportAlert(GS::UniString::FromUtf8("Cannot connect libraries."));
    else
        DBPrintf("OK lib is connected.");
    return result;
}
