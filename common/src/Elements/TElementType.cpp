/*
 * Translates element kinds to names and back through one table, in which a name's position is its
 * enum value: "curtain_wall" stands at 15, as EElementCurtainWall does.
 */
#include "Elements/TElementType.h"

#include "Elements/TypeNames.h"

namespace {

constexpr TypeNames<19> kNames({"unknown", "wall", "slab", "column", "beam", "roof", "shell", "door", "window",
    "skylight", "lamp", "object", "opening", "mesh", "morph", "curtain_wall", "stair", "railing", "zone"});

} // namespace

const char* ElementTypeToString(TElementType type)
{
    return kNames.ToString(type);
}

TElementType ElementTypeFromString(const std::string& name)
{
    return static_cast<TElementType>(kNames.FromString(name));
}
