// Host calls that making attributes from a catalogue needs besides the plain
// attribute calls: creating and changing attributes with their definitions (a
// fill's lines and symbol items, a composite's skins and skin lines, a profile's
// vector image), reading a fill's definition, the default element record of a
// type, and favourites with their folders. Without an open project every call
// answers APIERR_NOPLAN; each is written to the project's call log.
#include <utility>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "Runtime/AttributeStore.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"

using namespace HostRuntime;

namespace {

void LogCall(HostProject::Project& project, const std::string& call, const GS::UniString& name)
{
    project.Journal(project.Catalogue().calls, [&]() { return call + " " + name.ToUtf8(); });
}

// The favourites' root followed by the folder names.
GS::Array<GS::UniString> FolderPath(const std::vector<GS::UniString>& folder)
{
    GS::Array<GS::UniString> path{GS::UniString::FromUtf8(Host::FavoritesRootName)};
    for (const GS::UniString& name : folder)
        path.Push(name);
    return path;
}

// The folder names below the root of a path that starts with the root; the path
// as given otherwise.
std::vector<GS::UniString> FolderBelowRoot(const GS::Array<GS::UniString>& path)
{
    std::vector<GS::UniString> folder(path.begin(), path.end());
    if (!folder.empty() && folder.front() == GS::UniString::FromUtf8(Host::FavoritesRootName))
        folder.erase(folder.begin());
    return folder;
}

std::vector<HostProject::Favourite>::iterator FindFavourite(HostProject::Project& project, const GS::UniString& name)
{
    std::vector<HostProject::Favourite>& favourites = project.Favourites();
    return std::find_if(favourites.begin(), favourites.end(), [&](const HostProject::Favourite& f) { return f.name == name; });
}

} // namespace

namespace HostCalls {

GSErrCode ACAPI_Attribute_CreateExt(Host::ModuleToken, API_Attribute* attribute, API_AttributeDefExt* definition)
{
    return WithProject(attribute, [&](HostProject::Project& project) {
        const GSErrCode result = CreateAttribute(project, *attribute, nullptr, definition);
        LogAttributeCall(project, "ACAPI_Attribute_CreateExt", attribute->header.type, attribute->header.index);
        return result;
    });
}

GSErrCode ACAPI_Attribute_ModifyExt(Host::ModuleToken, API_Attribute* attribute, API_AttributeDefExt* definition)
{
    return WithProject(attribute, [&](HostProject::Project& project) {
        LogAttributeCall(project, "ACAPI_Attribute_ModifyExt", attribute->header.type, attribute->header.index);
        return ModifyAttribute(project, *attribute, definition);
    });
}

// ACAPI_Attribute_Create with a fill's definition.
GSErrCode Host_CreateAttributeWithDef(Host::ModuleToken, API_Attribute* attribute, API_AttributeDef* definition)
{
    return WithProject(attribute, [&](HostProject::Project& project) {
        const GSErrCode result = CreateAttribute(project, *attribute, definition, nullptr);
        LogAttributeCall(project, "ACAPI_Attribute_Create", attribute->header.type, attribute->header.index);
        return result;
    });
}

GSErrCode ACAPI_Attribute_GetDef(Host::ModuleToken, Int32 type, Int16 index, API_AttributeDef* definition)
{
    return WithProject(definition, [&](HostProject::Project& project) {
        LogAttributeCall(project, "ACAPI_Attribute_GetDef", type, index);
        *definition = API_AttributeDef{};
        const HostProject::ProjectAttribute* stored = nullptr;
        if (const GSErrCode error = LookupAttribute(std::as_const(project), type, index, stored); error != NoError)
            return error;
        if (type != Host::FillAttribute && type != Host::LineTypeAttribute && type != Host::ZoneCategoryAttribute)
            return APIERR_BADID;
        if (const GSErrCode error = stored->Failure("ACAPI_Attribute_GetDef"); error != NoError)
            return error;
        return ReadDefinition(*stored, *definition);
    });
}

GSErrCode ACAPI_DisposeAttrDefsHdls(Host::ModuleToken, API_AttributeDef* definition)
{
    if (definition == nullptr)
        return APIERR_BADPARS;
    DisposeDefinition(*definition);
    return NoError;
}

// The type's default record (the header's type chooses); the memo is left empty.
GSErrCode ACAPI_Element_GetDefaults(Host::ModuleToken, API_Element* element, API_ElementMemo* memo)
{
    return WithProject(element, [&](HostProject::Project& project) {
        const Int32 type = element->header.type;
        project.Journal(project.Catalogue().calls, [type]() { return "ACAPI_Element_GetDefaults " + std::to_string(type); });
        if (project.Environment().Fails("ACAPI_Element_GetDefaults"))
            return APIERR_GENERAL;
        const auto found = project.Catalogue().elementDefaults.find(type);
        *element = found == project.Catalogue().elementDefaults.end() ? API_Element{} : found->second;
        element->header.type = type;
        if (memo != nullptr)
            *memo = API_ElementMemo{};
        return NoError;
    });
}

// The favourites of the element type (NoElement: all), with their folder paths.
GSErrCode ACAPI_Favorite_GetNum(Host::ModuleToken, Int32 type, Int32* count, GS::Array<Host::FavoriteEntry>* favorites)
{
    return WithProject(count, [&](HostProject::Project& project) {
        project.Journal(project.Catalogue().calls, [type]() { return "ACAPI_Favorite_GetNum " + std::to_string(type); });
        *count = 0;
        if (favorites != nullptr)
            favorites->Clear();
        for (const HostProject::Favourite& favourite : project.Favourites()) {
            if (type != Host::NoElement && favourite.element.Type() != type)
                continue;
            ++*count;
            if (favorites != nullptr)
                favorites->Push(Host::FavoriteEntry{favourite.name, FolderPath(favourite.folder)});
        }
        return NoError;
    });
}

// A new favourite of the element's settings in the folder (a path from the root;
// the root's own name first or left out): APIERR_NAMEALREADYUSED when a favourite
// has the name, APIERR_BADNAME for an empty name.
GSErrCode ACAPI_Favorite_Create(Host::ModuleToken, const API_Element& element, const GS::Array<GS::UniString>& folder,
    const GS::UniString& name)
{
    return WithProject(&element, [&](HostProject::Project& project) {
        LogCall(project, "ACAPI_Favorite_Create", name);
        if (project.Environment().Fails("ACAPI_Favorite_Create"))
            return APIERR_NAMEALREADYUSED;
        if (name.IsEmpty())
            return APIERR_BADNAME;
        if (FindFavourite(project, name) != project.Favourites().end())
            return APIERR_NAMEALREADYUSED;
        HostProject::Favourite favourite;
        favourite.name = name;
        favourite.folder = FolderBelowRoot(folder);
        favourite.element.record = element;
        project.Favourites().push_back(std::move(favourite));
        return NoError;
    });
}

GSErrCode ACAPI_Favorite_Delete(Host::ModuleToken, const GS::UniString& name)
{
    return WithProject(&name, [&](HostProject::Project& project) {
        LogCall(project, "ACAPI_Favorite_Delete", name);
        const auto found = FindFavourite(project, name);
        if (found == project.Favourites().end())
            return APIERR_BADNAME;
        project.Favourites().erase(found);
        return NoError;
    });
}

} // namespace HostCalls
