#pragma once
// Host utilities of the add-ons: small host operations and conversions that
// several parts of the add-on share. Main thread only. Host failures come back
// as the host's codes; the add-on's own codes are named below.
#include <map>
#include <string>
#include <vector>

#include "Api/Geometry.h"
#include "Api/MaterialTypes.h"
#include "Api/ProjectTypes.h"
#include "Catalogue/MaterialStruct.h"
#include "Config/LocalizedStringCode.h"
#include "Drawing/TACBoundingBox.h"
#include "Elements/Point3DKX.h"
#include "Elements/Shape3D.h"
#include "GS/GSTypes.h"
#include "GS/TimeRecord.h"
#include "GS/UniString.h"

struct API_Element;
class KorvexUserData;
class TiXmlElement;

namespace Json {
class Value;
}

// A pen of the pen index: its width and colour (components from 0 to 1).
struct TACPen {
    double width = 0.0;
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    bool operator==(const TACPen& other) const = default;
};

// The project's pens by their index.
using TACPenIndex = std::map<int, TACPen>;

class CACUtils {
public:
    // No database of the asked name (FindDatabaseByName and the map layout).
    static constexpr int kDatabaseNotFound = -1;
    // The floor plan traces another database than the map layout's worksheet.
    static constexpr int kOtherTracedDatabase = -4;

    // Chooses the arrow (no element type) in the toolbox; false, logged, on failure.
    static bool ChangeCurrentTool();
    // When the box (x and y) reaches outside the current zoom, asks whether to zoom
    // to it and does so on Yes. An empty box, a box inside or a No do nothing (0).
    static GSErrCode ZoomToBox(const TACBoundingBox& box);

    // The first worksheet whose name is `name` (exact), looked up with the type of
    // `database`: 0 with its whole record copied into `database`, else
    // kDatabaseNotFound (also when the list fails). Unreadable worksheets are skipped.
    static int FindDatabaseByName(const GS::UniString& name, Host::DatabaseInfo& database);

    // Where the plan shows the map layout's worksheet (named by the base add-on's
    // module data "worksheet", else "KX Map layout"): x and y relative to the
    // project's location offset, the angle and the fourth value of the plan's
    // trace reference. All four are 0 unless it answers 0; kDatabaseNotFound,
    // kOtherTracedDatabase or the host's code.
    static int GetMapLayoutPlacement(double& x, double& y, double& angle, double& fourth);
    // Writes the plan's trace reference so that the read gives these values back;
    // the plan is made current for it. kDatabaseNotFound, or the host's code of
    // reading or changing the reference.
    static int SetMapLayoutPlacement(double x, double y, double angle, double fourth);

    // Asks the person for a point (the prompt's text in the host's default code
    // page, at most 255 bytes; none without a prompt) while a rectangle of the
    // size, hanging right and down from the cursor, follows it. False, silently,
    // when cancelled or refused.
    static bool PickPlacementPoint(double width, double height, Host::Coord3& out, const LocalizedStringCode* prompt);
    // The point input's feedback: the rectangle's four sides at the cursor's
    // height; the last draw's result.
    static GSErrCode DrawPlacementRectangle(const Host::Coord3& cursor);

    // Enables (clears bit 0) or disables (sets it) a menu item of the add-on.
    static GSErrCode EnableMenuItem(Int16 menuResId, Int32 itemIndex, bool enable);

    // The selection by element kind name and GUID text, for the kinds whose host
    // type's bit (type mod 64) is set in the mask; each GUID maps to null, or with
    // details to the element's measures (null when it cannot be read). An entry
    // whose kind cannot be read is left out. 0, or the host's code when the
    // selection cannot be read; no selection gives {} and 0.
    static int ExtractSelectionInfo(Json::Value& out, UInt64 kindMask, bool details);
    // Changes the selection as `in` describes it (object or array form, "mode" of
    // "set", "add" or "sub"; "set" deselects first): 0 or the host's code.
    static int SetSelection(const Json::Value& in);

    // A host surface material as the catalogue's material record.
    static MaterialStruct& FillMaterialStruct(MaterialStruct& out, const Host::SurfaceMaterial& material);
    // The polygon's contours as {"sub_polygons": [{"verices": [...], "arc": [...]}]},
    // closing points left out and members without entries absent. The host's
    // arrays are 1-based; contourEnds[i] is contour i's closing point.
    static void PolygonToJson(const Host::Coord* points, int pointCount, const Host::PolyArc* arcs, int arcCount,
        const Int32* contourEnds, int contourCount, Json::Value& out);
    static void PointToJson(const Host::Coord& point, Json::Value& out);
    // "YYYY-MM-DD hh:mm:ss.mmm" in local time; the host's error number when the
    // time cannot be split.
    static std::string FormatTimeStamp(GSTime time);
    // out[name] = the element's text, or, for an element with child elements, each
    // child written the same way into out[name].
    static void XmlElementToJson(const TiXmlElement& element, Json::Value& out);
    static void UserDataToJson(KorvexUserData& userData, Json::Value& out);
    // Reads the project's pens into a new index that replaces the previous one:
    // deleted pens are skipped, another failure ends the walk.
    static const TACPenIndex& BuildPenIndex();

    // Appends one shape per 3D body of the element; with a material list also
    // the colours and materials (each host material once per call). The host's
    // code when the element's 3D information cannot be read; else 0: a component
    // that cannot be read is skipped and logged.
    static GSErrCode GatherElementGeometry(const API_Guid& guid, std::vector<Shape3D>& shapes,
        std::vector<MaterialStruct>* materials);
    // The unit normal of the wall's outside face (the left of its reference line,
    // the right when flipped; (0, 0, 0) when its ends coincide).
    static Point3DKX GetWallNormal(const API_Element& element);
    // Reads the element as a wall; the host's code, the normal on success.
    static GSErrCode GetWallNormalById(const API_Guid& guid, Point3DKX& normal);
};

// True exactly for the identity (1, 0, 0, 1, 0, 0).
bool IsIdentity2DTransformation(double a, double b, double c, double d, double dx, double dy);

// Whether the row-major 3x4 matrix (translation in the fourth column) is exactly
// the identity.
bool IsIdentityTransformation(const double (&matrix)[12]);
