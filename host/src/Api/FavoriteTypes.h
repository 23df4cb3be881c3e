#pragma once
// The host's favourites as ACAPI_Favorite_GetNum lists them: each favourite's
// name and its folder path, the folder names from the favourites' root down (the
// root's own name first, as the host writes a path), and one favourite's records
// as ACAPI_Favorite_Get reads them by name.
#include "Api/ElementTypes.h"
#include "GS/Array.h"
#include "GS/UniString.h"

namespace Host {

struct FavoriteEntry {
    GS::UniString name;
    GS::Array<GS::UniString> folder;
};

// In: the name. Out: the element settings, the memo (library-part parameters;
// the caller disposes of it with Host_DisposeMemo), and the favourite's property,
// classification and category values as "name=value" texts.
struct FavoriteRecord {
    GS::UniString name;
    API_Element element;
    API_ElementMemo memo;
    GS::Array<GS::UniString> properties;
    GS::Array<GS::UniString> classifications;
    GS::Array<GS::UniString> categoryValues;
};

// The name of the favourites' root folder, the first part of every folder path.
inline const char* const FavoritesRootName = "Favorites";

} // namespace Host
