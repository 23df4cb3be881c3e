// The polygon builder of paths and hatches: cleaned loops written into a memo
// sized from a counting pass over the same loops, and the regularised pieces of
// a polygon the host finds irregular.
#include "DocumentCreator/CACDocumentCreator.h"

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Attributes/HostHandleItems.h"
#include "DocumentCreator/CreatorParts.h"
#include "DocumentCreator/HostHandles.h"
#include "DocumentCreator/PolygonLoops.h"

// Coordinates and contour ends carry an extra item at index 0, so the count is one less than the
// items. Arcs have none. A piece with 5 coordinate items and 2 contour ends counts as 4
// coordinates and 1 contour.
void CountsOfPiece(const Host::RegularizedPoly& piece, PolygonCounts counts)
{
    *counts.coordinates = static_cast<Int32>(HandleItemCount(piece.coords)) - 1;
    *counts.contours = static_cast<Int32>(HandleItemCount(piece.contourEnds)) - 1;
    *counts.arcs = static_cast<Int32>(HandleItemCount(piece.arcs));
}

namespace {

// For handles that no memo has taken over yet. Once they are in a memo, the memo's guard releases
// them, and a call here would release them twice.
void DisposeHandles(const PolygonLoops::Handles& handles)
{
    GS::DisposeHandle(reinterpret_cast<GSHandle>(handles.coords));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(handles.contourEnds));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(handles.arcs));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(handles.vertexIds));
}

} // namespace

// The memo is released as it stands at the end of the scope, so handles put in after the guard was
// made go too, and an early return needs no clean-up.
ScopedMemo::~ScopedMemo()
{
    Host_DisposeMemo(&m_memo);
}

// Splits the memo's polygon into regular pieces and creates one element for each from the same
// record. True means that there was at least one piece and each was created. On false some pieces
// may still exist.
bool CreateRegularizedPieces(const RegularizeTexts& texts, API_Element& element, PolygonCounts counts,
    API_ElementMemo& memo, void* group, const PieceMemoFill& fill)
{
    // The polygon only borrows the memo's handles. They stay with the caller.
    Host::RegularizedPoly polygon{memo.coords, memo.contourEnds, memo.arcs, memo.vertexIds, true};
    Host::RegularizedPieces pieces;
    if (const GSErrCode error = ACAPI_Goodies(texts.selector, &polygon, &pieces, nullptr); error != NoError) {
        ReportHostFailure(texts.regularizeFailed, error);
        return false;
    }
    bool all = pieces.count > 0;
    for (Int32 i = 0; i < pieces.count; ++i) {
        Host::RegularizedPoly& piece = (*pieces.pieces)[i];
        API_ElementMemo pieceMemo{};
        pieceMemo.coords = piece.coords;
        pieceMemo.contourEnds = piece.contourEnds;
        pieceMemo.arcs = piece.arcs;
        pieceMemo.vertexIds = piece.vertexIds;
        // The counts point into the element record, so they have to be set for this piece before
        // it is created.
        CountsOfPiece(piece, counts);
        GSErrCode error = fill ? fill(piece, pieceMemo) : NoError;
        if (error == NoError) {
            error = ACAPI_Element_Create(&element, &pieceMemo);
            // A piece that is still irregular is left out without a report, but it makes the
            // answer false like any other failure.
            if (error == NoError)
                AppendToGroup(group, element.header.guid);
            else if (error != APIERR_IRREGULARPOLY)
                ReportHostFailure(texts.pieceFailed, error);
        }
        all = all && error == NoError;
        // The piece's own handles go back with it; the hook's are released here.
        GS::DisposeHandle(reinterpret_cast<GSHandle>(pieceMemo.heights));
        GS::DisposeHandle(reinterpret_cast<GSHandle>(pieceMemo.meshLevelCoords));
        GS::DisposeHandle(reinterpret_cast<GSHandle>(pieceMemo.meshLevelEnds));
        ACAPI_Goodies(FourCharCode("DRPL"), &piece, nullptr, nullptr);
    }
    // The array goes last, because each piece in it is read and released inside the loop.
    GS::DisposeHandle(reinterpret_cast<GSHandle>(pieces.pieces));
    return all;
}

bool CACDocumentCreator::CreatePolygonElement(const TACTransformation& transformation,
    const PolygonBoundary& boundary, API_Element& element, PolygonCounts counts, API_ElementMemo& memo,
    int32_t& coordinateCountOut, int32_t& arcCountOut, const TACDrawAttributes&, void* group)
{
    std::vector<TACSubPath> loops = boundary.loops;
    // Only loops inside are cleaned and counted here. What the others declare stays in the totals,
    // so the final comparison can notice that they were not written.
    PolygonLoops::Dropped dropped;
    for (TACSubPath& loop : loops)
        if (loop.inside) {
            const PolygonLoops::Dropped now = PolygonLoops::CleanLoop(loop);
            dropped.coordinates += now.coordinates;
            dropped.arcs += now.arcs;
        }
    coordinateCountOut = boundary.declaredCoordinates - dropped.coordinates;
    arcCountOut = boundary.declaredArcs - dropped.arcs;
    // Both counts have been handed out by now, so the caller can tell an outline with too little
    // left from one that the host refused.
    if (coordinateCountOut < 2)
        return false;
    // The declared counts come from the file: the handles are sized from what is written.
    const PolygonLoops::Tally tally = PolygonLoops::WritePolygon(loops, transformation, nullptr, nullptr);
    if (tally.coordinates < 1)
        return false;
    // Coordinates, contour ends and vertex ids get one item more for index 0, and arcs do not: 4
    // coordinates in 1 contour need 5, 2 and 5 items.
    PolygonLoops::Handles handles{NewItemsHandle<Host::Coord>(tally.coordinates + 1),
        NewItemsHandle<Int32>(tally.contours + 1), NewItemsHandle<Host::PolyArc>(tally.arcs),
        NewItemsHandle<Int32>(tally.coordinates + 1)};
    // An outline without arcs may have a null arcs handle.
    if (handles.coords == nullptr || handles.contourEnds == nullptr || handles.vertexIds == nullptr ||
        (handles.arcs == nullptr && tally.arcs > 0)) {
        DisposeHandles(handles);
        return false;
    }
    (*handles.coords)[0] = Host::Coord{-1.0, 0.0};
    TACBoundingBox written;
    // The second pass must see the same loops and transformation as the counting pass, because the
    // handles have exactly the size that pass found.
    PolygonLoops::WritePolygon(loops, transformation, &handles, &written);
    (*handles.vertexIds)[0] = tally.highestId;
    // From here the caller's memo owns the handles, also when the create call fails.
    memo.coords = handles.coords;
    memo.contourEnds = handles.contourEnds;
    memo.arcs = handles.arcs;
    memo.vertexIds = handles.vertexIds;
    *counts.coordinates = tally.coordinates;
    *counts.contours = tally.contours;
    *counts.arcs = tally.arcs;
    const API_Guid before = element.header.guid;
    const GSErrCode error = ACAPI_Element_Create(&element, &memo);
    bool made = error == NoError;
    if (made)
        AppendToGroup(group, element.header.guid);
    else if (error == APIERR_IRREGULARPOLY)
        made = CreateRegularizedPieces(kPolygonTexts, element, counts, memo, group);
    // Whatever was made counts for the zoom after the import, also an outline
    // that was not made whole (loops cut away by the clip, a piece refused): each
    // element made gives the record a new GUID.
    if (element.header.guid != before)
        ExtendCreatedBox(written);
    // True only for an outline made whole. With 10 declared and 2 dropped coordinates, 8 must be
    // written. If only 5 were, the answer is false although an element exists, and the caller has
    // to check the GUID before it tries again.
    return made && tally.coordinates == coordinateCountOut;
}
