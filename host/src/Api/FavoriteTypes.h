#pragma once
// The host's favourites as ACAPI_Favorite_GetNum lists them: each favourite's
// name and its folder path, the folder names from the favourites' root down (the
// root's own name first, as the host writes a path).
#include "GS/Array.h"
#include "GS/UniString.h"

namespace Host {

struct FavoriteEntry {
    GS::UniString name;
    GS::Array<GS::UniString> folder;
};

// The name of the favourites' root folder, the first part of every folder path.
inline const char* const FavoritesRootName = "Favorites";

} // namespace Host
