#pragma once
// What the document creator's sources share beside the class: the created-element
// group, and the regularisation of polygons the host finds irregular.
#include <functional>
#include <string>
#include <vector>

#include "Api/ApiGuid.h"
#include "Api/DrawingTypes.h"
#include "Api/Geometry.h"
#include "DocumentCreator/CACDocumentCreator.h"
#include "GS/GSTypes.h"

// The text with "\p", "\P" and line feeds as carriage returns: the line breaks of
// multileaders and dimension texts.
std::wstring WithLineBreaks(std::wstring text);

// Shows "<message>: <host error name>" in the host's report with its alert.
void AlertHostError(const char* message, GSErrCode code);

// Appends the element to the created-element group; a null group takes nothing.
void AppendToGroup(void* group, const API_Guid& guid);

// The memo of a one-contour polyline through the points: vertex ids, contour
// ends and coordinates; APIERR_MEMFULL when a handle cannot be made.
GSErrCode FillPolylineMemo(const std::vector<Host::Coord>& points, API_ElementMemo& memo);

// The regularisation service and the texts of its failure reports.
struct RegularizeTexts {
    GSType selector;
    const char* regularizeFailed;
    const char* pieceFailed;
};
inline constexpr RegularizeTexts kPolygonTexts{
    FourCharCode("REPO"), "ACAPI_Element_Create (mesh) regularize", "ACAPI_Element_Create (mesh) pieces"};
inline constexpr RegularizeTexts kPolylineTexts{
    FourCharCode("REPL"), "ACAPI_Element_Create (extShell) regularize", "ACAPI_Element_Create (extruded shell)"};

// What a kind adds to the memo of one piece before it is created (a mesh's
// heights and level lines): 0, or an error that skips the piece (reported by the
// hook). The handles it adds are released after the piece.
using PieceMemoFill = std::function<GSErrCode(const Host::RegularizedPoly& piece, API_ElementMemo& memo)>;

// The counts that a regularised piece's handles give.
void CountsOfPiece(const Host::RegularizedPoly& piece, PolygonCounts counts);

// Regularises the memo's polygon and creates one element of the record per
// piece, each appended to the group; failures other than an irregular piece are
// reported. True when there were pieces and all were made.
bool CreateRegularizedPieces(const RegularizeTexts& texts, API_Element& element, PolygonCounts counts,
    API_ElementMemo& memo, void* group, const PieceMemoFill& fill = nullptr);
