// The exports of 3D paths, polygons and shapes, and of the undoable operations
// the add-on object hands to the host.
#include <cstring>
#include <memory>

#include <json/value.h>

#include "Addon/UndoableOperation.h"
#include "Diagnostics/exceptions.h"
#include "Elements/Path3D.h"
#include "Elements/Poly3D.h"
#include "Elements/Shape3D.h"
#include "Flat/FlatBorder.h"

namespace {

// CopyOut moves these records as raw bytes, so a size that drifts apart must stop the build. The
// check covers size alone: the order of the fields has to be kept equal by hand.
static_assert(sizeof(KXPoint3D) == sizeof(Point3DKX));
static_assert(sizeof(KXBox) == sizeof(AABB));

// Copies a library value into the host's record; a null record is refused.
template <typename Record, typename Value>
void CopyOut(Record* out, const Value& value)
{
    static_assert(sizeof(Record) == sizeof(Value));
    // Throwing, rather than returning quietly, sends the mistake to the host's exception handler
    // through the export's guard.
    if (out == nullptr)
        throw KXException(Flat::BadArgumentCode, "No record to fill");
    std::memcpy(out, &value, sizeof(value));
}

Point3DKX PointOf(const KXPoint3D* point)
{
    if (point == nullptr)
        throw KXException(Flat::BadArgumentCode, "No point given");
    return Point3DKX{point->x, point->y, point->z};
}

// Gives a reference into the caller's object; the exports below copy from it at once and never
// keep it.
const Path3D& PathOf(KXPath3D* path)
{
    if (path == nullptr)
        throw KXException(Flat::BadArgumentCode, "No path given");
    return *Flat::ObjectOf<Path3D>(path);
}

} // namespace

KXPath3D* Path3D_Create(void)
{
    return Flat::Guard("Path3D_Create", static_cast<KXPath3D*>(nullptr),
        []() { return Flat::HandleOf<KXPath3D>(new Path3D()); });
}

void Path3D_Delete(KXPath3D* path)
{
    // For paths from Path3D_Create. Those from Poly3D_GetOutline and Poly3D_GetHole live inside
    // their polygon and must not be deleted here.
    Flat::DeleteHandle<Path3D>("Path3D_Delete", path);
}

void Path3D_Append(KXPath3D* path, const KXPoint3D* point)
{
    // PointOf throws on a null point before push_back runs, so the path keeps its old points.
    Flat::OnHandleVoid<Path3D>("Path3D_Append", path, [point](Path3D& found) { found.push_back(PointOf(point)); });
}

int Path3D_GetPointCount(KXPath3D* path)
{
    // An empty path answers 0, while a null handle or an exception answers -1.
    return Flat::OnHandle<Path3D>("Path3D_GetPointCount", path, Flat::FailedInt,
        [](Path3D& found) { return static_cast<int>(found.size()); });
}

void Path3D_GetPoint(KXPath3D* path, int index, KXPoint3D* out)
{
    Flat::OnHandleVoid<Path3D>("Path3D_GetPoint", path, [index, out](Path3D& found) {
        // A bad index is logged and leaves the host's record untouched, so the host should check
        // the count first. A null record throws instead.
        if (!Flat::IndexOutside("Path3D_GetPoint", index, found.size()))
            CopyOut(out, found[static_cast<size_t>(index)]);
    });
}

void Path3D_Reset(KXPath3D* path)
{
    // Assigning a fresh path resets everything the object holds, not just its points, while the
    // host's handle stays valid.
    Flat::OnHandleVoid<Path3D>("Path3D_Reset", path, [](Path3D& found) { found = Path3D(); });
}

void Path3D_GetAABB(KXPath3D* path, int recompute, KXBox* out)
{
    Flat::OnHandleVoid<Path3D>("Path3D_GetAABB", path,
        [recompute, out](Path3D& found) { CopyOut(out, found.GetAABB(recompute != 0)); });
}

KXPoly3D* Poly3D_Create(void)
{
    return Flat::Guard("Poly3D_Create", static_cast<KXPoly3D*>(nullptr),
        []() { return Flat::HandleOf<KXPoly3D>(new Poly3D()); });
}

void Poly3D_Delete(KXPoly3D* polygon)
{
    Flat::DeleteHandle<Poly3D>("Poly3D_Delete", polygon);
}

void Poly3D_GetNormal(KXPoly3D* polygon, KXPoint3D* out)
{
    Flat::OnHandleVoid<Poly3D>("Poly3D_GetNormal", polygon, [out](Poly3D& found) { CopyOut(out, found.normal); });
}

void Poly3D_SetNormal(KXPoly3D* polygon, const KXPoint3D* normal)
{
    // A null normal throws before the assignment, so the old normal stays.
    Flat::OnHandleVoid<Poly3D>("Poly3D_SetNormal", polygon, [normal](Poly3D& found) { found.normal = PointOf(normal); });
}

void Poly3D_SetOutline(KXPoly3D* polygon, KXPath3D* path)
{
    // Copies the path: the host still owns its own and must delete it, and later changes to it do
    // not reach the polygon.
    Flat::OnHandleVoid<Poly3D>("Poly3D_SetOutline", polygon, [path](Poly3D& found) { found.outline = PathOf(path); });
}

KXPath3D* Poly3D_GetOutline(KXPoly3D* polygon)
{
    // Borrowed, not a copy: the pointer addresses the polygon's own member, so edits through it
    // change the polygon, and it dies with the polygon.
    return Flat::OnHandle<Poly3D>("Poly3D_GetOutline", polygon, static_cast<KXPath3D*>(nullptr),
        [](Poly3D& found) { return Flat::HandleOf<KXPath3D>(&found.outline); });
}

void Poly3D_AppendHole(KXPoly3D* polygon, KXPath3D* path)
{
    // Stores a copy. Growing the vector may move its items, so pointers from earlier
    // Poly3D_GetHole calls must be fetched again after this.
    Flat::OnHandleVoid<Poly3D>("Poly3D_AppendHole", polygon,
        [path](Poly3D& found) { found.holes.push_back(PathOf(path)); });
}

int Poly3D_GetHolesCount(KXPoly3D* polygon)
{
    return Flat::OnHandle<Poly3D>("Poly3D_GetHolesCount", polygon, Flat::FailedInt,
        [](Poly3D& found) { return static_cast<int>(found.holes.size()); });
}

KXPath3D* Poly3D_GetHole(KXPoly3D* polygon, int index)
{
    return Flat::OnHandle<Poly3D>("Poly3D_GetHole", polygon, static_cast<KXPath3D*>(nullptr),
        [index](Poly3D& found) { return Flat::ItemAt<KXPath3D>("Poly3D_GetHole", found.holes, index); });
}

void Poly3D_GetAABB(KXPoly3D* polygon, KXBox* out, int recompute)
{
    Flat::OnHandleVoid<Poly3D>("Poly3D_GetAABB", polygon, [out, recompute](Poly3D& found) {
        // Non-zero asks the polygon for its box; zero takes the outline's box with its recompute
        // flag off.
        CopyOut(out, recompute != 0 ? found.GetAABB() : found.outline.GetAABB(false));
    });
}

KXShape3D* Shape3D_Create(void)
{
    return Flat::Guard("Shape3D_Create", static_cast<KXShape3D*>(nullptr), []() {
        auto* shape = new Shape3D();
        // A new shape has no colour of its own.
        shape->color = -1;
        return Flat::HandleOf<KXShape3D>(shape);
    });
}

void Shape3D_Delete(KXShape3D* shape)
{
    Flat::DeleteHandle<Shape3D>("Shape3D_Delete", shape);
}

void Shape3D_AddFace(KXShape3D* shape, KXPoly3D* face)
{
    Flat::OnHandleVoid<Shape3D>("Shape3D_AddFace", shape, [face](Shape3D& found) {
        if (face == nullptr)
            throw KXException(Flat::BadArgumentCode, "No face given");
        // The shape gets its own copy of the face, and the host keeps ownership of the one passed
        // in. Faces fetched before with Shape3D_GetFace may have moved, so their pointers are no
        // longer valid.
        found.faces.push_back(*Flat::ObjectOf<Poly3D>(face));
    });
}

int Shape3D_GetFacesCount(KXShape3D* shape)
{
    return Flat::OnHandle<Shape3D>("Shape3D_GetFacesCount", shape, Flat::FailedInt,
        [](Shape3D& found) { return static_cast<int>(found.faces.size()); });
}

KXPoly3D* Shape3D_GetFace(KXShape3D* shape, int index)
{
    // Borrowed from the shape: valid until a face is added or the shape is deleted, and not to be
    // passed to Poly3D_Delete.
    return Flat::OnHandle<Shape3D>("Shape3D_GetFace", shape, static_cast<KXPoly3D*>(nullptr),
        [index](Shape3D& found) { return Flat::ItemAt<KXPoly3D>("Shape3D_GetFace", found.faces, index); });
}

KXString Shape3D_ToJson(KXShape3D* shape)
{
    return Flat::OnHandle<Shape3D>("Shape3D_ToJson", shape, KXString(nullptr), [](Shape3D& found) {
        Json::Value json;
        found.ToJson(json);
        // The returned block belongs to the host, which releases it with KXString_Free. A shape
        // that writes nothing into the value still gives "{}\n" rather than null.
        return Flat::NewKXString(Flat::JsonText(json));
    });
}

KXString UndoableOperation_GetName(KXUndoableOperation* operation)
{
    return Flat::OnHandle<UndoableOperation>("UndoableOperation_GetName", operation, KXString(nullptr),
        [](UndoableOperation& found) { return Flat::NewKXString(found.GetName()); });
}

void UndoableOperation_PeformAndDelete(KXUndoableOperation* operation)
{
    // Uses the plain guard, not OnHandleVoid, so a null operation does nothing and leaves no log
    // line. After the call the host's handle is dead, whatever the outcome.
    Flat::GuardVoid("UndoableOperation_PeformAndDelete", [operation]() {
        // Destroyed also when performing fails, as the add-on's own executor does.
        std::unique_ptr<UndoableOperation> owned(Flat::ObjectOf<UndoableOperation>(operation));
        if (owned)
            owned->Perform();
    });
}
