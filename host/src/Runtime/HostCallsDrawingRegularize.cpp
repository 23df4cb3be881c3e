// Regularising polygons ('REPO' for hatches and other areas, 'REPL' for
// polylines): par1 the polygon (Host::RegularizedPoly, its handles read as far
// as they reach), par2 the pieces (Host::RegularizedPieces). Each piece is one
// closed contour with its points' ancestry (ids from 1) and no arcs: the
// project's scripted pieces when a test set them, else one piece per contour of
// the polygon. 'DRPL' releases one piece's handles (par1). An unreadable polygon
// answers APIERR_BADPARS, a failing call named "REPO" or "REPL" APIERR_GENERAL.
#include <string>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "Runtime/CallContext.h"
#include "Runtime/DrawingPolygons.h"
#include "Runtime/SelectorTable.h"

namespace HostRuntime {

namespace {

// Clearing the struct afterwards leaves no released handle in it.
void DisposePiece(Host::RegularizedPoly& piece)
{
    GS::DisposeHandle(reinterpret_cast<GSHandle>(piece.coords));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(piece.contourEnds));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(piece.arcs));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(piece.vertexIds));
    piece = Host::RegularizedPoly{};
}

// One closed contour as a piece, its points' ancestors from `ancestors` when
// given (the closing point repeats the first one's); false when memory is exhausted.
bool MakePiece(const std::vector<Host::Coord>& contour, bool ancestry, const std::vector<Int32>& ancestors,
    Host::RegularizedPoly& piece)
{
    // Entry 0 is a placeholder, so the contour's points count from 1. The contour must hold at
    // least one point, since its front and back are compared to decide whether a closing point is
    // added.
    std::vector<Host::Coord> points{Host::Coord{-1.0, 0.0}};
    points.insert(points.end(), contour.begin(), contour.end());
    if (contour.front() != contour.back())
        points.push_back(contour.front());
    // An open triangle gives 5 entries: the placeholder, three points and the closing point.
    // `last` is then 4 and the contour ends are {0, 4}.
    const Int32 last = static_cast<Int32>(points.size()) - 1;
    const Int32 ends[2] = {0, last};
    piece.coords = reinterpret_cast<Host::Coord**>(GS::NewHandleFrom(points.data(), points.size() * sizeof(Host::Coord)));
    piece.contourEnds = reinterpret_cast<Int32**>(GS::NewHandleFrom(ends, sizeof ends));
    if (ancestry) {
        piece.vertexIds = reinterpret_cast<Int32**>(GS::NewClearHandle(points.size() * sizeof(Int32)));
        // Without given ancestors each point gets its own position, and entry 0 holds the last
        // index: {4, 1, 2, 3, 4} for that triangle.
        if (piece.vertexIds != nullptr)
            for (Int32 i = 0; i <= last; ++i)
                (*piece.vertexIds)[i] = i == 0 ? last : i;
        // Given ancestors replace the positions but leave entry 0 alone. The modulo wraps round at
        // the closing point: ancestors {7, 8, 9} on the triangle give 7, 8, 9, 7.
        if (piece.vertexIds != nullptr && !ancestors.empty())
            for (Int32 i = 1; i <= last; ++i)
                (*piece.vertexIds)[i] = ancestors[static_cast<std::size_t>(i - 1) % ancestors.size()];
    }
    // On false the handles that were made stay in the piece, and the caller has to release them.
    return piece.coords != nullptr && piece.contourEnds != nullptr && (!ancestry || piece.vertexIds != nullptr);
}

// Either every contour becomes a piece, or `out` ends up empty with APIERR_MEMFULL.
GSErrCode MakePieces(const std::vector<std::vector<Host::Coord>>& contours, bool ancestry,
    const std::vector<std::vector<Int32>>& ancestryIds, Host::RegularizedPieces& out)
{
    out = Host::RegularizedPieces{};
    out.pieces = reinterpret_cast<Host::RegularizedPoly**>(
        GS::NewClearHandle(contours.size() * sizeof(Host::RegularizedPoly)));
    // A null handle is an error only when there are contours to store; no contours give zero
    // pieces and NoError.
    if (out.pieces == nullptr && !contours.empty())
        return APIERR_MEMFULL;
    out.count = static_cast<Int32>(contours.size());
    for (std::size_t i = 0; i < contours.size(); ++i) {
        (*out.pieces)[i] = Host::RegularizedPoly{};
        // A contour beyond the end of the ancestry lists gets an empty one, and so is numbered by
        // position.
        const std::vector<Int32> none;
        if (!MakePiece(contours[i], ancestry, i < ancestryIds.size() ? ancestryIds[i] : none, (*out.pieces)[i])) {
            // The bound includes piece i, which may be half built. The pieces lie inside the
            // array's handle, so they are released before it.
            for (std::size_t made = 0; made <= i; ++made)
                DisposePiece((*out.pieces)[made]);
            GS::DisposeHandle(reinterpret_cast<GSHandle>(out.pieces));
            out = Host::RegularizedPieces{};
            return APIERR_MEMFULL;
        }
    }
    return NoError;
}

// Both polygon selectors run through here; `call` is the name used to look up a forced failure and
// to write the log entry.
GSErrCode Regularize(const char* call, void* par1, void* par2)
{
    // WithProject takes one pointer, so a null par1 is passed on as null in place of par2; the
    // lambda reads both.
    return WithProject(par1 != nullptr ? par2 : nullptr, [&](HostProject::Project& project) {
        const auto& input = *static_cast<const Host::RegularizedPoly*>(par1);
        auto& output = *static_cast<Host::RegularizedPieces*>(par2);
        // Reset before any check, so a refused call leaves no pieces in the output.
        output = Host::RegularizedPieces{};
        GSErrCode answer = NoError;
        Int32 coords = 0, contours = 0, arcs = 0;
        CountsFromHandles(input.coords, input.contourEnds, input.arcs, coords, contours, arcs);
        DrawingPolygon polygon;
        // The order matters: a forced failure or an unreadable polygon answers before the script
        // is touched, so the scripted pieces stay queued for the next call.
        if (project.Environment().Fails(call))
            answer = APIERR_GENERAL;
        else if (!ReadDrawingPolygon(input.coords, input.contourEnds, input.arcs, coords, contours, arcs, polygon))
            answer = APIERR_BADPARS;
        else if (!project.Drawing().scriptedPieces.empty()) {
            HostProject::DrawingState& drawing = project.Drawing();
            // Copied rather than referenced, and empty when no ancestry is scripted, so the pieces
            // are then numbered by position.
            const std::vector<std::vector<Int32>> ancestors =
                drawing.scriptedAncestry.empty() ? std::vector<std::vector<Int32>>() : drawing.scriptedAncestry.front();
            answer = MakePieces(drawing.scriptedPieces.front(), input.needVertexAncestry, ancestors, output);
            // One script entry is used up per call, even when making the pieces fails. Both queues
            // drop their front together, which keeps each ancestry paired with its pieces.
            drawing.scriptedPieces.erase(drawing.scriptedPieces.begin());
            if (!drawing.scriptedAncestry.empty())
                drawing.scriptedAncestry.erase(drawing.scriptedAncestry.begin());
        } else {
            // With no ancestors given, numbering starts again from 1 in each piece.
            answer = MakePieces(polygon.contours, input.needVertexAncestry, {}, output);
        }
        // Refused calls are logged too. The number written is the input's contour count, not the
        // count of pieces made.
        project.Journal(project.Drawing().calls,
            [&]() { return std::string(call) + " " + std::to_string(contours) + " " + std::to_string(answer); });
        return answer;
    });
}

GSErrCode RegularizePolygon(LoadedAddon&, void* par1, void* par2, void*)
{
    return Regularize("REPO", par1, par2);
}

GSErrCode RegularizePolyline(LoadedAddon&, void* par1, void* par2, void*)
{
    return Regularize("REPL", par1, par2);
}

GSErrCode DisposeRegularizedPiece(LoadedAddon&, void* par1, void*, void*)
{
    // Releases what the piece holds, not the array handle that the pieces lie in.
    return WithProject(par1, [par1](HostProject::Project& project) {
        DisposePiece(*static_cast<Host::RegularizedPoly*>(par1));
        project.Journal(project.Drawing().calls, []() { return "DRPL"; });
        return NoError;
    });
}

} // namespace

// Once added under Goodies, these handlers are reached through ACAPI_Goodies, which passes its
// par1 to par3 on to the selector table.
void AddDrawingSelectors(SelectorTable& table)
{
    table.Add(SelectorGroup::Goodies, FourCharCode("REPO"), &RegularizePolygon);
    table.Add(SelectorGroup::Goodies, FourCharCode("REPL"), &RegularizePolyline);
    table.Add(SelectorGroup::Goodies, FourCharCode("DRPL"), &DisposeRegularizedPiece);
}

} // namespace HostRuntime
