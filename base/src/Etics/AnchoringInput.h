#pragma once
// The faces that the anchoring plug-in gets, and the items it answers: which
// composite's anchoring a wall face takes ("anchor_def"), how the faces of the
// walls joined to a wall are worked into its own outermost faces, and the JSON
// form of a face in "data"."geometry".
#include <vector>

#include <json/value.h>

#include "Elements/Poly3D.h"
#include "GS/GSTypes.h"

namespace KorvexBase {

// Every slab face has this "anchor_def", as has a wall whose composite no item names.
constexpr Int32 kNoAnchorDefinition = -1;

// The "id" of the first "composites" item whose id is the composite index; 0 when
// that item names it by the negative index; kNoAnchorDefinition when none does.
Int32 AnchorDefinition(const Json::Value& composites, Int32 compositeIndex);

// The own faces with the faces of the joined walls worked in, in the order they
// are sent: each own face, with every joined face that looks against it and lies
// within its box as a hole (such a face is taken once, by the first own face that
// holds it; one that no own face holds is dropped), then the joined faces that
// look the same way as the wall.
std::vector<Poly3D> MergeJoinedFaces(std::vector<Poly3D> own, std::vector<Poly3D> joined);

// Appends the face to the input's "data"."geometry" with its "anchor_def".
void AppendFace(Json::Value& input, const Poly3D& face, Int32 anchorDefinition);

// Whether the input can take the faces: null, or an object whose "data" (when
// present) is an object whose "geometry" (when present) is an array.
bool CanTakeFaces(const Json::Value& input);

// One output item: a face and its "anchor_def" (kNoAnchorDefinition when it has
// none). This is where placing the item on the target layer belongs.
struct AnchoringItem {
    Poly3D face;
    Int32 anchorDefinition = kNoAnchorDefinition;
};
// Reads an item; the JSON library's error for an item of the wrong form.
AnchoringItem ReadAnchoringItem(const Json::Value& item);

} // namespace KorvexBase
