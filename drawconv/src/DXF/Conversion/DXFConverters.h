#pragma once
// The conversions of DXF entity records into drawing-document elements. Each fills
// an element already constructed in the document: its colour (ResolveElementColor),
// its draw fields (layer, line-type name and scale) and the fields of its class.
// `precision` sets the bulge below which a polyline segment is straight: 0.1 to
// that power.
#include <vector>

class CACArc;
class CACCircle;
class CACDimension;
class CACDocument;
class CACDocumentElement;
class CACLine;
class CACMultiLeader;
class CACPath;
class CACSpline;
class CACText;
class CDXFArc;
class CDXFCircle;
class CDXFCoord;
class CDXFDimension;
class CDXFEntity;
class CDXFLWPolyline;
class CDXFLine;
class CDXFMText;
class CDXFMultileader;
class CDXFPolyline;
class CDXFSpline;
class CDXFText;
struct TDXFTables;

// The precision the entity stage converts with.
constexpr int kDxfPrecision = 9;

// Copies the layer name, line-type name and line-type scale.
void CopyDrawFields(const CDXFEntity& record, CACDocumentElement& element);

void ConvertArc(const CDXFArc& record, CACArc& element, int precision, const TDXFTables& tables);
void ConvertCircle(const CDXFCircle& record, CACCircle& element, const TDXFTables& tables);
// The LINE's thickness becomes the element's line width.
void ConvertLine(const CDXFLine& record, CACLine& element, const TDXFTables& tables);
// The path gets one loop of the vertices; the line width is the constant width
// times the thickness. The path kind is the caller's (PathKindFromWidths).
void ConvertLWPolyline(const CDXFLWPolyline& record, CACPath& element, int precision, const TDXFTables& tables);
void ConvertPolyline(const CDXFPolyline& record, CACPath& element, int precision, const TDXFTables& tables);
// 0 for equal widths, else 2 (arrowhead at the end) when the start is wider, else 1.
int PathKindFromWidths(double startWidth, double endWidth);
// Control points (only when there are two or more) and knots; no draw fields.
void ConvertSpline(const CDXFSpline& record, CACSpline& element, int precision, const TDXFTables& tables);
void ConvertText(const CDXFText& record, CACText& element, int precision, const TDXFTables& tables);
void ConvertMText(const CDXFMText& record, CACText& element, int precision, const TDXFTables& tables);
void ConvertMultiLeader(const CDXFMultileader& record, CACMultiLeader& element, int precision,
    const TDXFTables& tables);
// A new dimension in the document, or null for fewer than two measured points.
CACDimension* ConvertDimension(const CDXFDimension& record, const TDXFTables& tables, CACDocument& document);

// The alignment code (1 top left to 9 bottom right, by rows) of a TEXT's
// horizontal (-1 absent) and vertical justification.
int TextAlignmentCode(int horizontal, int vertical);
