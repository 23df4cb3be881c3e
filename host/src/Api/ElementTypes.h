#pragma once
// The host's element records: the header every element has, one block of data per
// kind, the element record that carries them (API_Element), its memo (polygon and
// library-part parameters, API_ElementMemo) and its user data. Records are plain
// data: an add-on may zero them before a call. Names of the host's element kinds
// are its type codes; more kinds and fields are added as add-ons read them.
#include "Api/ApiGuid.h"
#include "Api/DrawingTypes.h"
#include "Api/Geometry.h"
#include "GS/GSTypes.h"

namespace Host {

enum ElementType : Int32 {
    NoElement = 0,
    WallElement = 1,
    ColumnElement = 2,
    BeamElement = 3,
    WindowElement = 4,
    DoorElement = 5,
    ObjectElement = 6,
    LampElement = 7,
    SlabElement = 8,
    RoofElement = 9,
    MeshElement = 10,
    TextElement = 15,
    LabelElement = 16,
    ZoneElement = 17,
    LineElement = 19,
    ArcElement = 21,
    CircleElement = 22,
    CameraElement = 26,
    DrawingElement = 30,
    PictureElement = 31,
    CurtainWallElement = 37,
    CurtainWallSegmentElement = 38,
    CurtainWallFrameElement = 39,
    ShellElement = 43,
    SkylightElement = 44,
    MorphElement = 45,
    StairElement = 47,
    RailingElement = 51,
};

// Renovation status codes of the header.
enum RenovationStatus : Int16 {
    RenovationUndefined = -1,
    RenovationNew = 0,
    RenovationExisting = 1,
    RenovationNewAlternative = 2,
    RenovationDemolished = 3,
};

struct ElementHeader {
    Int32 type = NoElement; // ElementType
    API_Guid guid;
    Int16 story = 0; // story index
    Int16 layer = 0; // layer attribute index
    API_Guid group;  // null when the element is in no group
    API_Guid hotlink;
    Int16 renovation = RenovationNew;
    API_Guid renovationFilter;
    Int16 reservationOwner = 0; // Teamwork reservation: owner and lock ids
    Int16 lockId = 0;
};

// How a structure is built: its attribute index is the one of that kind.
enum StructureKind : Int32 { BasicStructure = 0, CompositeStructure = 1, ProfileStructure = 2 };

struct WallData {
    Coord begin;
    Coord end;
    double thickness = 0.0;
    double endThickness = 0.0; // differs from thickness for a trapezoid wall
    double height = 0.0;
    double baseOffset = 0.0;
    bool flipped = false;
    double referenceOffset = 0.0; // of the reference line from the wall's interior side
    double slant = 1.5707963267948966; // slant angle: pi/2 for a vertical wall
    Int32 shape = 0; // 0 straight, 2 polygonal, other trapezoid
    Int32 structure = BasicStructure;
    Int16 buildingMaterial = 0;
    Int16 composite = 0;
    Int16 profile = 0;
    Int16 contourPen = 0;
    Int16 contourLineType = 0;
    Int16 contourPen3D = 0;
    Int16 belowViewLineType = 0;
    double offsetFromOutside = 0.0;
    double topOffset = 0.0;
    double slantBeta = 1.5707963267948966; // the second slant angle
    Int32 profileType = 1; // 1 straight, 3 slanted, 5 double slanted
    bool hasDoors = false;
    bool hasWindows = false;
};

// An attribute index that replaces the element's own when `on` is set.
struct OverrideIndex {
    Int16 index = 0;
    bool on = false;
};

struct SlabData {
    double thickness = 0.0;
    double level = 0.0;
    Int32 structure = BasicStructure;
    Int16 buildingMaterial = 0;
    Int16 composite = 0;
    Int16 contourPen = 0;
    Int16 contourLineType = 0;
    Int16 sectionContourPen = 0;
    Int16 floorFillPen = 0;
    Int16 floorFillBackgroundPen = 0;
    Int16 floorFill = 0;
};

struct ColumnData {
    Coord origin;
    double height = 0.0;
    double baseOffset = 0.0;
    double width = 0.0;
    double depth = 0.0;
    double angle = 0.0; // rotation about its axis
    double slant = 0.0;
    Int16 buildingMaterial = 0;
    Int32 structure = BasicStructure; // of the core
    Int16 profile = 0;
    Int16 corePen = 0;
    Int16 veneerLinePen = 0;
    Int16 veneerBuildingMaterial = 0;
    OverrideIndex endsMaterial; // surface material of the ends
};

struct BeamData {
    Coord begin;
    Coord end;
    double level = 0.0;
    double height = 0.0;
    double width = 0.0;
    double slant = 0.0;
    Int16 buildingMaterial = 0;
    Int32 structure = BasicStructure;
    Int16 profile = 0;
    Int16 pen = 0;
    Int16 lineType = 0;
    Int16 referencePen = 0;
    Int16 referenceLineType = 0;
    // Surface materials of its sides and ends.
    OverrideIndex leftMaterial, rightMaterial, topMaterial, bottomMaterial, endsMaterial;
};

// One level of a polygonal roof: its slope angle (radians) and its height.
struct RoofLevel {
    double angle = 0.0;
    double height = 0.0;
};

struct RoofData {
    Int32 shape = 0; // 0 plane, other polygonal
    double thickness = 0.0;
    double level = 0.0;
    double angle = 0.0;
    Int32 structure = BasicStructure;
    Int16 buildingMaterial = 0;
    Int16 composite = 0;
    Int16 pen = 0;
    Int16 lineType = 0;
    Int16 contourPen = 0;
    Int16 contourLineType = 0;
    // A polygonal roof's levels, lowest first; levelCount of them are used.
    Int32 levelCount = 0;
    RoofLevel levels[16];
};

struct ShellData {
    Int32 shape = 0; // 0 extruded, 1 revolved, other ruled
    double thickness = 0.0;
    Int32 structure = BasicStructure;
    Int16 buildingMaterial = 0;
    Int16 composite = 0;
    Int16 pen = 0;
    Int16 lineType = 0;
    Int16 contourPen = 0;
    Int16 contourLineType = 0;
};

// Doors, windows and skylights: placed in an owner element.
struct OpeningData {
    API_Guid owner;
    Int32 libraryPart = 0; // library-part index
    double width = 0.0;
    double height = 0.0;
    double location = 0.0; // along the owner's reference line
    double lower = 0.0;    // sill height
    double revealOffset = 0.0;
    UInt16 fixPoint = 0;
    bool directionFlipped = false;
    // How the opening sits in its owner: kind 2 places it from `start` along
    // `direction` by `location`; other kinds along the owner's reference line.
    Int32 ownerKind = 0;
    Coord start;
    Coord direction;
    double angle = 0.0; // skylights: rotation
    double slant = 0.0; // skylights: slant angle
    bool hasReveal = false;
    Int16 pen = 0;
    Int16 material = 0; // surface material
    bool verticalDirection = false; // the opening stands upright whatever its owner's slant
    double azimuth = 0.0; // skylights
    double elevation = 0.0;
    // Two settings that an add-on sets to 1 when it writes an opening's placement;
    // the host keeps them.
    Int32 placementSetting1 = 0;
    Int32 placementSetting2 = 0;
};

// Objects and lamps: library-part instances.
struct ObjectData {
    Coord3 position; // z: the elevation above its story
    double angle = 0.0;
    double width = 0.0;
    double depth = 0.0;
    double height = 0.0;
    Int32 libraryPart = 0;
    Int16 pen = 0;
    Int16 lineType = 0;
    Int16 material = 0;
    Coord offset;
    char mirrored = 0;
    double xRatio = 1.0;
    double yRatio = 1.0;
    double lightRed = 0.0; // lamps
    double lightGreen = 0.0;
    double lightBlue = 0.0;
};

// Meshes: the polygon is the element's first contour, with a height per point.
struct MeshData {
    double level = 0.0;
    Int16 topMaterial = 0; // surface-material attribute index of the top
    // What a creation reads from the memo: the polygon's counts.
    Int32 coordCount = 0;
    Int32 contourCount = 0;
    Int32 arcCount = 0;
    // The skirt below the surface: its kind (0 none) and the level of its bottom
    // measured down from the mesh's level.
    Int16 skirt = 0;
    double skirtLevel = 0.0;
};

// One point of a mesh's level lines: the point with its height, and its id.
struct MeshLevelCoord {
    Coord3 c;
    Int32 vertexId = 0;
};

struct ZoneData {
    Int16 category = 0; // zone-category attribute index
    char16_t name[256] = {};
    char16_t number[32] = {};
    Coord position;
    Coord referencePosition;
    double height = 0.0;
    Int16 pen = 0;
    Int16 material = 0;
    Int16 floorFillPen = 0;
    Int16 floorFillBackgroundPen = 0;
    Int16 floorFill = 0;
    Int16 floorContourPen = 0;
    Int16 floorContourLineType = 0;
    API_Guid stamp;
    bool manual = false;
    double baseLevel = 0.0;
    double topOffset = 0.0;
    double floorThickness = 0.0;
    Int8 reducePercent = 0; // area reduction in percent
};

// Lines and labels: from begin to end (a label's end is its text point).
struct LineData {
    Coord begin;
    Coord end;
};

// Arcs and circles: centre, radius and the angles of their ends.
struct ArcData {
    Coord origin;
    double radius = 0.0;
    double beginAngle = 0.0;
    double endAngle = 0.0;
    double mainAxisDirection = 0.0; // of an elliptic arc
    double ratio = 1.0;             // of its axes
};

struct TextData {
    Coord location;
    double angle = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// Drawings and pictures: placed at a point, their frame in model coordinates.
struct FrameData {
    Coord position;
    Coord frameLow;
    Coord frameHigh;
    double angle = 0.0;
};

// Cameras, curtain walls, their segments and frames: a point and a rotation.
struct PlacedData {
    Coord3 position;
    double angle = 0.0;
};

} // namespace Host

// One element: its header and the data block of its kind (the other blocks are
// left as they are).
struct API_Element {
    Host::ElementHeader header;
    Host::WallData wall;
    Host::SlabData slab;
    Host::ColumnData column;
    Host::BeamData beam;
    Host::RoofData roof;
    Host::ShellData shell;
    Host::OpeningData opening; // doors, windows, skylights
    Host::ObjectData object;   // objects, lamps
    Host::ZoneData zone;
    Host::MeshData mesh;
    Host::LineData line;     // lines, labels
    Host::ArcData arc;       // arcs, circles
    Host::TextData text;
    Host::FrameData frame;   // drawings, pictures
    Host::PlacedData placed; // cameras, curtain walls, segments, frames
    // 2D drawing elements (Api/DrawingTypes.h): pens of lines, arcs, polylines;
    // the shapes, texts and settings of the drawing kinds.
    Host::DrawingPens drawing;
    Host::PolylineData polyline;
    Host::TextStyle textStyle; // texts
    Host::LabelData label;
    Host::DimensionData dimension;
    Host::AngleDimensionData angleDimension;
    Host::PictureData picture;
    Host::HatchData hatch;
};

namespace Host {

// Parts of the memo to read (ACAPI_Element_GetMemo).
enum MemoPart : UInt64 {
    MemoPolygon = 0x1,
    MemoParameters = 0x2,
    MemoAddedParameters = 0x4, // the values the host adds for openings ("ac_wallhole_width", ...)
    MemoHeights = 0x8,         // the height of each polygon point, parallel to coords
};

enum LibraryParameterType : Int32 { NumberParameter = 1, TextParameter = 12, BooleanParameter = 13 };

// The array flag of a library-part parameter that holds an array.
constexpr Int32 ArrayParameter = 2;

// One library-part parameter of the memo. An array (arrayFlag ArrayParameter)
// of dimension1 rows of dimension2 values keeps its values in the memo's
// arrayValues (numbers) or arrayTexts (texts, each ended by a NUL, row by row),
// from arrayStart.
struct LibraryParameter {
    char name[64] = {};
    Int32 type = NumberParameter;
    double value = 0.0;
    char16_t text[256] = {};
    Int32 arrayFlag = 0;
    Int32 dimension1 = 0;
    Int32 dimension2 = 0;
    Int32 arrayStart = 0; // index of the first number, or offset of the first text
};

} // namespace Host

// The element's memo. Handles are host handles owned by the memo: release them
// with Host_DisposeMemo. Polygon points are 1-based: coords[0] is unused and
// contourEnds[i] is the index of contour i's closing point (contourEnds[0] = 0).
struct API_ElementMemo {
    Host::Coord** coords = nullptr;
    Int32** contourEnds = nullptr;
    Host::PolyArc** arcs = nullptr;
    Host::LibraryParameter** parameters = nullptr;
    Host::LibraryParameter** addedParameters = nullptr;
    double** heights = nullptr;
    double** arrayValues = nullptr;
    char16_t** arrayTexts = nullptr;
    // What drawing elements carry (Api/DrawingTypes.h): the id of each polygon
    // point (entry 0 the highest), a text's bytes (multibyte, NUL-terminated), its
    // paragraphs, a dimension's points, a picture's file bytes.
    Int32** vertexIds = nullptr;
    char** textContent = nullptr;
    Host::TextParagraph** paragraphs = nullptr;
    Host::DimensionPoint** dimensionPoints = nullptr;
    GSHandle pictureData = nullptr;
    // A mesh's level lines: their points, and per line the count of points up to
    // and including its last one.
    Host::MeshLevelCoord** meshLevelCoords = nullptr;
    Int32** meshLevelEnds = nullptr;
};

// User data that one add-on keeps on one element; dataHdl holds the bytes (null
// for none) and belongs to the caller after a read.
struct API_ElementUserData {
    Int32 dataVersion = 0;
    UInt16 platformSign = 0;
    GSFlags flags = 0;
    GSHandle dataHdl = nullptr;
};
