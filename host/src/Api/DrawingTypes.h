#pragma once
// The host's records of 2D drawing elements (lines, polylines, arcs, texts, labels,
// dimensions, pictures, hatches), the memo parts they carry (vertex ids, text
// content, text paragraphs, dimension points, picture bytes), polygon
// regularisation, and the items of dashed and symbol line types. Plain data: an
// add-on may zero them before a call. Sizes the host's memory layout fixes are
// checked where they are declared.
#include "Api/ApiGuid.h"
#include "Api/Geometry.h"
#include "GS/GSTypes.h"

namespace Host {

enum DrawingElementType : Int32 {
    DimensionElement = 11,
    RadialDimensionElement = 12,
    AngleDimensionElement = 14,
    HatchElement = 18,
    PolylineElement = 20,
};

// The label class of a text label.
constexpr GSType TextLabelClass = 0x54455854; // 'TEXT'

// Pens and line of a drawing element. The two pen fields are the contour pen and
// the pen of the element's second part (arrows, fill foreground).
struct DrawingPens {
    Int16 pen = 0;
    Int16 secondPen = 0;
    Int16 lineType = 0;
    double lineWidth = 0.0;
};

// The shape of a polyline: its polygon counts, whether its segments are drawn one
// by one, and its arrows.
struct PolylineData {
    Int32 coordCount = 0;
    Int32 contourCount = 0;
    Int32 arcCount = 0;
    bool drawSegments = false;
    bool closed = false;
    bool beginArrow = false;
    bool endArrow = false;
    Int16 arrowType = 0;
    Int16 arrowPen = 0;
    double arrowSize = 0.0;
};

// How a text is written, shared by texts and the text of labels.
struct TextStyle {
    Int16 font = 0;
    UInt8 styleBits = 0; // bold 1, italic 2, underline 4
    Int32 anchor = 0;    // 0 top left .. 8 bottom right by rows
    Int32 justification = 0;
    Int16 pen = 0;
    double angle = 0.0;
    double size = 0.0;
    double spacing = 0.0;
    double widthFactor = 0.0;
    double charSpaceFactor = 0.0;
    bool nonBreaking = false;
    bool usesContent = false;
    bool multiStyle = false;
    Int32 paragraphCount = 0;
    double width = 0.0;
    double height = 0.0;
};

// A text label: its class, the element it is attached to (null for none), its two
// leader points and its text.
struct LabelData {
    GSType labelClass = 0;
    API_Guid parent;
    Coord firstPoint;
    Coord secondPoint;
    Coord textPoint;
    double size = 0.0;
    bool fixedWidth = false;
    TextStyle text;
};

// A linear dimension. Its points are in the memo's dimension points.
struct DimensionData {
    Int16 witnessPen = 0;
    Int16 markerPen = 0;
    Int16 textPen = 0;
    Int32 markerType = 0;
    Int32 textPlacement = 0;
    double textPlacementFactor = 0.0;
    Int32 orientation = 0; // 0 free, 1 horizontal, 2 vertical
    Coord textPosition;
    bool customText = false;
    char text[64] = {}; // user's code page, NUL-terminated
    Coord referencePoint;
    Coord direction;
    double witnessLength = 0.0;
    double textSize = 0.0;
    Int32 pointCount = 0;
};

// An angular dimension: its layout settings and the five points that define the
// angle, each with its fixed share along the arc.
struct AngleDimensionData {
    Int16 witnessPen = 0;
    Int16 markerPen = 0;
    Int16 textPen = 0;
    Int32 markerKind = 0;
    Int32 witnessKind = 0;
    Int32 textKind = 0;
    Int32 arcKind = 0;
    Int32 extensionKind = 0;
    double layoutFactor = 0.0;
    Coord textPosition;
    bool customText = false;
    char text[64] = {};
    double witnessLength = 0.0;
    double textSize = 0.0;
    bool hasPoints = false;
    Coord origin;
    Coord firstBase;
    Coord firstEnd;
    Coord secondBase;
    Coord secondEnd;
    double firstBaseShare = 0.0;
    double firstEndShare = 0.0;
    double secondBaseShare = 0.0;
    double secondEndShare = 0.0;
};

// A placed picture: its format (4 TIFF-like raster, 5 PNG), its flags and the
// value the creator passes along.
struct PictureData {
    Int32 format = 0;
    bool transparent = false;
    bool mirrored = false;
    bool keepRatio = false;
    Int32 storage = 0;
    double extra = 0.0;
};

// A hatch: its polygon counts, pens, fill, fill orientation and display settings.
struct HatchData {
    Int32 coordCount = 0;
    Int32 contourCount = 0;
    Int32 arcCount = 0;
    Int16 contourPen = 0;
    Int16 fillPen = 0;
    Int16 backgroundPen = 0;
    Int16 fill = 0;
    double orientation[4] = {}; // the fill's direction matrix
    Int32 subType = 0;
    bool fillOriented = false;
    double textSize = 0.0;
    double minimumAngle = 0.0;
    double maximumAngle = 0.0;
    double areaFactor = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    Int32 displayFlags = 0;
};

// One paragraph of a multi-style text: its characters, layout and one run.
struct TextParagraph {
    Int32 from = 0;
    Int32 range = 0;
    Int32 justification = 0;
    double firstIndent = 0.0;
    double indent = 0.0;
    double rightIndent = 0.0;
    double spacing = 0.0;
    Int32 tabCount = 0;
    Int32 runCount = 0;
    Int32 endOfLineCount = 0;
    // The run: the whole paragraph.
    Int32 runFrom = 0;
    Int32 runRange = 0;
    Int16 runPen = 0;
    Int16 runStyle = 0;
    Int16 runFont = 0;
    Int16 runEffects = 0;
    double runSize = 0.0;
    char reserved[24] = {};
};
static_assert(sizeof(TextParagraph) == 112, "a paragraph record is 112 bytes");

// One point of a linear dimension.
struct DimensionPoint {
    Int32 kind = 0;
    Coord measured;
    Coord position;
    double extension = 0.0;
    bool customText = false;
    char text[64] = {};
    Coord textPosition;
    char reserved[320] = {};
};
static_assert(sizeof(DimensionPoint) == 456, "a dimension point record is 456 bytes");

// 'REPO' and 'REPL': a polygon (the memo's handles) and the pieces the host makes of
// it. Each piece's handles belong to the caller until released with 'DRPL'.
struct RegularizedPoly {
    Coord** coords = nullptr;
    Int32** contourEnds = nullptr;
    PolyArc** arcs = nullptr;
    Int32** vertexIds = nullptr;
    bool needVertexAncestry = false;
};
struct RegularizedPieces {
    Int32 count = 0;
    RegularizedPoly** pieces = nullptr; // a handle of `count` pieces
};

// One dash of a dashed line type.
struct DashItem {
    double dash = 0.0;
    double gap = 0.0;
};

// One drawing item of a symbol line type (80 bytes). Kinds: 1 separator, 3 centre
// line, 6 parallel line, 7 line, 8 circle, 9 arc. Angles in radians; for arcs
// and circles the begin position is the centre.
struct LineItem {
    Int32 kind = 0;
    double centreOffset = 0.0;
    double length = 0.0;
    Coord begin;
    Coord end;
    double radius = 0.0;
    double beginAngle = 0.0;
    double endAngle = 0.0;
};
static_assert(sizeof(LineItem) == 80, "a line item is 80 bytes");

} // namespace Host
