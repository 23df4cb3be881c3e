/*
 * Prepares faces for the anchoring plug-in's JSON and reads items of the same form back. Faces of
 * joined walls are first merged into a wall's own faces, as holes where they fit, and each
 * resulting face is then appended with its anchor definition. CanTakeFaces tells beforehand
 * whether an input has a shape that AppendFace can extend.
 */
#include "Etics/AnchoringInput.h"

#include <numbers>

#include "Etics/FaceTolerances.h"

namespace KorvexBase {

namespace {

bool Within(double value, double low, double high)
{
    // Both ends are widened by the tolerance and count as inside.
    return value >= low - kFaceDistance && value <= high + kFaceDistance;
}

// Whether the joined face's box lies within the own face's box (widened by the tolerance).
bool HoldsBox(const AABB& own, const AABB& joined)
{
    return Within(joined.minX, own.minX, own.maxX) && joined.maxY >= own.minY - kFaceDistance &&
        joined.minY <= own.maxY + kFaceDistance && joined.maxZ >= own.minZ - kFaceDistance &&
        joined.minZ <= own.maxZ + kFaceDistance && Within(joined.maxX, own.minX, own.maxX) &&
        Within(joined.maxY, own.minY, own.maxY) && Within(joined.maxZ, own.minZ, own.maxZ);
}

bool LooksAgainst(const Poly3D& a, const Poly3D& b)
{
    // Opposite normals enclose the angle pi, so the difference is 0 for (0, 1, 0) and (0, -1, 0)
    // and grows as they turn away from that.
    return std::numbers::pi - AngleBetween(a.normal, b.normal) <= kFaceAngle;
}

} // namespace

Int32 AnchorDefinition(const Json::Value& composites, Int32 compositeIndex)
{
    if (!composites.isArray())
        return kNoAnchorDefinition;
    for (const Json::Value& item : composites) {
        // Entries without an integer id are skipped, not treated as an error.
        if (!item.isObject() || !item["id"].isInt())
            continue;
        const Int32 id = item["id"].asInt();
        // The first match in list order decides. For composite 7, an entry 7 answers 7 and an
        // entry -7 answers 0; with neither, the wall has no definition.
        if (id == compositeIndex)
            return id;
        if (id == -compositeIndex)
            return 0;
    }
    return kNoAnchorDefinition;
}

std::vector<Poly3D> MergeJoinedFaces(std::vector<Poly3D> own, std::vector<Poly3D> joined)
{
    for (std::size_t i = 0; i < own.size(); ++i) {
        Poly3D& face = own[i];
        const AABB box = face.GetAABB();
        // A joined face that looks against an own face but does not fit in it is kept for the next
        // own face and dropped at the last one.
        const bool last = i + 1 == own.size();
        std::erase_if(joined, [&](Poly3D& other) {
            if (!LooksAgainst(face, other))
                return false;
            if (HoldsBox(box, other.GetAABB())) {
                // The outline is copied into the holes before erase_if removes the joined face.
                face.holes.push_back(other.outline);
                return true;
            }
            return last;
        });
    }
    // What is left, including all joined faces when there are no own ones, follows as separate
    // faces.
    own.insert(own.end(), std::make_move_iterator(joined.begin()), std::make_move_iterator(joined.end()));
    return own;
}

void AppendFace(Json::Value& input, const Poly3D& face, Int32 anchorDefinition)
{
    Json::Value item(Json::objectValue);
    face.ToJson(item);
    item["anchor_def"] = anchorDefinition;
    // Indexing creates missing members and append turns a null into an array, so the first face
    // builds the structure itself.
    input["data"]["geometry"].append(item);
}

bool CanTakeFaces(const Json::Value& input)
{
    // Null is accepted at each level because AppendFace fills it in; another type in its place
    // would make the indexing or the append fail.
    if (input.isNull())
        return true;
    if (!input.isObject())
        return false;
    const Json::Value& data = input["data"];
    if (data.isNull())
        return true;
    return data.isObject() && (data["geometry"].isNull() || data["geometry"].isArray());
}

AnchoringItem ReadAnchoringItem(const Json::Value& item)
{
    AnchoringItem read;
    read.face.FromJson(item);
    const Json::Value& definition = item["anchor_def"];
    // A missing or non-integer definition keeps the default of AnchoringItem.
    if (definition.isInt())
        read.anchorDefinition = definition.asInt();
    return read;
}

} // namespace KorvexBase
