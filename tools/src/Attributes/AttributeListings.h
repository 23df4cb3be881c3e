#pragma once
// The listings of the kinds that are not host attributes: the textures of the
// project's surface materials, the stories, and the library parts (each also
// readable on its own, by index or by unique id).
#include <string>

#include "GS/GSTypes.h"

namespace Json {
class Value;
}

namespace AttributeListings {

// "attributes": one object per texture file (or name), in key order; only those
// whose picture is present, or only those whose picture is missing, when asked.
GSErrCode ListTextures(Json::Value& out, bool onlyPresent, bool onlyMissing);
// The story settings and one object per story under its decimal index.
GSErrCode ListStories(Json::Value& out);
// Every library part that can be read, as an array or under its decimal index.
GSErrCode ListLibraryParts(Json::Value& out, bool details, bool asArray);
// An id that is a positive decimal number, and nothing else, is an index (one past
// the host's 32-bit indices names no part: APIERR_BADINDEX with nothing written);
// anything else, a unique id that begins with digits too, is a unique id.
GSErrCode HandleGetLibraryPart(Json::Value& out, const std::string& id, bool details);
// "header" ("name", "id") and, with details, "details"; the host's code with
// nothing written when the part cannot be read.
GSErrCode ReadLibraryPart(Int32 index, Json::Value& out, bool details);

} // namespace AttributeListings
