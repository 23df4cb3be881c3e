/*
 * Gathers host helpers that the add-on shares: toolbox and zoom, database and menu lookups, and
 * conversions of materials, polygons, times and XML into plain structures, JSON or text. Most
 * functions work only on their arguments and the host; the pen index is the one piece of state
 * kept here between calls.
 */
#include "ACUtils.h"

#include <cstdio>
#include <memory>

#include <json/json.h>
#include <tinyxml.h>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Api/InterfaceTypes.h"
#include "Api/UtilityTypes.h"
#include "Config/KXLogger.h"
#include "Dialogs/QuestionDialog.h"
#include "Formats/KXXMLUtils.h"
#include "GS/Array.h"
#include "UserData/KorvexUserData.h"

namespace {

// The pen index the add-on keeps between rebuilds.
std::unique_ptr<TACPenIndex> g_penIndex;

// The text must end with a zero character, since its length is found by reading up to it.
std::string Utf8Of(const char16_t* text)
{
    return GS::UniString(std::u16string(text)).ToUtf8();
}

ColorRGB ColorOf(const Host::Color& color)
{
    return {color.red, color.green, color.blue};
}

// Returns the point as a value, so that it can be appended to an array directly.
Json::Value PointJson(const Host::Coord& point)
{
    Json::Value json(Json::objectValue);
    CACUtils::PointToJson(point, json);
    return json;
}

} // namespace

bool CACUtils::ChangeCurrentTool()
{
    Host::ToolBoxItem arrow{};
    const GSErrCode result = ACAPI_Environment(Host::APIEnv_SetToolBoxModeID, &arrow, nullptr, nullptr);
    if (result != NoError)
        KX_LOG_AS(true, "CACUtils::ChangeCurrentTool", "Failed to change current tool mode, err({0})", result);
    return result == NoError;
}

GSErrCode CACUtils::ZoomToBox(const TACBoundingBox& box)
{
    // An empty box has no extent to compare, so neither the host nor the user is asked.
    if (box.IsEmpty())
        return NoError;
    Host::ZoomBox zoom;
    if (const GSErrCode result = ACAPI_Database(Host::APIDb_GetZoomID, &zoom, nullptr, nullptr); result != NoError)
        return result;
    if (box.minY >= zoom.yMin && box.minX >= zoom.xMin && zoom.xMax >= box.maxX && zoom.yMax >= box.maxY)
        return NoError;
    // Any answer but Yes returns NoError, so the caller cannot tell a refusal from a zoom that was
    // done.
    if (!ShowQuestionDialog(LocalizedStringCode::STR_SET_VIEWPORT_TO_NEW_OBJECTS_QUESTION,
            LocalizedStringCode::STR_SET_VIEWPORT_TO_NEW_OBJECTS_TITLE))
        return NoError;
    Host::ZoomBox target{box.minX, box.minY, box.maxX, box.maxY};
    return ACAPI_Automate(Host::APIDo_ZoomID, &target, nullptr, nullptr);
}

// The caller sets the type in the record beforehand, and it is copied into each query. The record
// is overwritten only by a match and stays as it was when nothing is found.
int CACUtils::FindDatabaseByName(const GS::UniString& name, Host::DatabaseInfo& database)
{
    GS::Array<API_Guid> ids;
    if (ACAPI_Database(FourCharCode("GWDI"), &ids, nullptr, nullptr) != NoError)
        return kDatabaseNotFound;
    for (const API_Guid& id : ids) {
        Host::DatabaseInfo record{};
        record.type = database.type;
        record.databaseId = id;
        // A database that cannot be read is passed over rather than ending the search, and the
        // first exact name match wins.
        if (ACAPI_Database(FourCharCode("GDBI"), &record, nullptr, nullptr) == NoError && name.Units() == record.name) {
            database = record;
            return NoError;
        }
    }
    return kDatabaseNotFound;
}

GSErrCode CACUtils::EnableMenuItem(Int16 menuResId, Int32 itemIndex, bool enable)
{
    Host::MenuItemRef item{menuResId, itemIndex};
    // The flags are read first so that only the disabled bit changes and the item's other flags
    // are written back as they were.
    GSFlags flags = 0;
    if (const GSErrCode error = ACAPI_Environment(Host::APIEnv_GetMenuItemFlagsID, &item, &flags, nullptr); error != NoError)
        return error;
    flags = enable ? flags & ~GSFlags{Host::MenuItemDisabled} : flags | Host::MenuItemDisabled;
    return ACAPI_Environment(Host::APIEnv_SetMenuItemFlagsID, &item, &flags, nullptr);
}

MaterialStruct& CACUtils::FillMaterialStruct(MaterialStruct& out, const Host::SurfaceMaterial& material)
{
    // Starts from a fresh structure, so nothing from an earlier use of the caller's object
    // survives in fields not set below.
    out = MaterialStruct();
    out.index = material.index;
    MaterialStruct::ImageAttributes& image = out.imageAttributes;
    image.type = material.type;
    image.ambientReflection = material.ambientReflection;
    image.diffuseReflection = material.diffuseReflection;
    image.specularReflection = material.specularReflection;
    image.transparency = material.transparency;
    image.shine = material.shine;
    image.transparencyAttenuation = material.transparencyAttenuation;
    image.emissionAttenuation = material.emissionAttenuation;
    image.surfaceColor = ColorOf(material.surfaceColor);
    image.specularColor = ColorOf(material.specularColor);
    image.emissionColor = ColorOf(material.emissionColor);
    out.fillIndex = material.fill;
    out.fillColor = material.fillPen;
    out.textureStatus = material.textureStatus;
    out.textureXSize = material.textureSizeX;
    out.textureYSize = material.textureSizeY;
    out.textureRotation = material.textureRotation;
    out.name = Utf8Of(material.name);
    out.textureLocation = Utf8Of(material.texturePath);
    return out;
}

void CACUtils::PolygonToJson(const Host::Coord* points, int, const Host::PolyArc* arcs, int arcCount,
    const Int32* contourEnds, int contourCount, Json::Value& out)
{
    // Points and contour ends are counted from 1, so element 0 of both arrays is not read. With
    // ends 4 and 8 the first contour writes points 1 to 3 and the second points 5 to 7; the point
    // at each end index is left out.
    int start = 1;
    for (int i = 1; i <= contourCount; ++i) {
        const int end = contourEnds[i];
        Json::Value contour(Json::objectValue);
        for (int k = start; k < end; ++k)
            contour["verices"].append(PointJson(points[k]));
        for (int a = 0; a < arcCount; ++a) {
            // An arc belongs to the contour that holds its begin index. Arcs are counted from 0,
            // unlike the points, and their begin and end keep the numbering of the whole polygon,
            // not of the contour.
            if (arcs[a].begin < start || arcs[a].begin >= end)
                continue;
            Json::Value arc(Json::objectValue);
            arc["beg"] = arcs[a].begin;
            arc["end"] = arcs[a].end;
            arc["angle"] = arcs[a].angle;
            contour["arc"].append(arc);
        }
        // The next contour starts just after this one's end point; with ends 4 and 8 the second
        // starts at 5.
        start = end + 1;
        out["sub_polygons"].append(contour);
    }
}

void CACUtils::PointToJson(const Host::Coord& point, Json::Value& out)
{
    out["x"] = point.x;
    out["y"] = point.y;
}

std::string CACUtils::FormatTimeStamp(GSTime time)
{
    GSTimeRecord record;
    // On failure the text is the host's error code in digits, so a caller that needs a real time
    // must tell the two apart.
    if (const GSErrCode error = TIGetTimeRecord(time, &record, GS::LocalTime); error != NoError)
        return std::to_string(error);
    char text[64];
    // Fixed widths with leading zeros make the texts sort in order of time; snprintf keeps the
    // result within the buffer.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", record.year, record.month, record.day,
        record.hour, record.minute, record.second, record.millisecond);
    return text;
}

void CACUtils::XmlElementToJson(const TiXmlElement& element, Json::Value& out)
{
    // Creates the entry under the element's name. Siblings of the same name share it, so a later
    // leaf replaces the text of an earlier one.
    Json::Value& value = out[element.ValueStr()];
    const TiXmlElement* child = element.FirstChildElement();
    // An element without child elements becomes its text. One with children becomes an object of
    // them, and its own text is not written: a with a child b of text 1 gives an object a whose
    // member b is 1.
    if (child == nullptr) {
        value = KXXMLUtils::GetElementTextValue(&element, std::string());
        return;
    }
    for (; child != nullptr; child = child->NextSiblingElement())
        XmlElementToJson(*child, value);
}

void CACUtils::UserDataToJson(KorvexUserData& userData, Json::Value& out)
{
    userData.ToJson(out);
}

const TACPenIndex& CACUtils::BuildPenIndex()
{
    // Replaces the former index, so a reference from an earlier call is no longer valid after this
    // one.
    g_penIndex = std::make_unique<TACPenIndex>();
    Int32 count = 0;
    // Without a count the loop does not run and the index is empty.
    if (ACAPI_Attribute_GetNum(Host::PenAttribute, &count) != NoError)
        count = 0;
    for (Int32 index = 1; index <= count; ++index) {
        API_Attribute pen{};
        pen.header.type = Host::PenAttribute;
        pen.header.index = static_cast<Int16>(index);
        const GSErrCode error = ACAPI_Attribute_Get(&pen);
        // Deleted pens leave gaps, so the index is keyed by pen number: with pen 2 deleted, pens 1
        // and 3 keep their keys.
        if (error == APIERR_DELETED)
            continue;
        // Any other error ends the reading, and the pens read so far are still returned.
        if (error != NoError)
            break;
        (*g_penIndex)[index] = {pen.pen.width, pen.pen.color.red, pen.pen.color.green, pen.pen.color.blue};
    }
    return *g_penIndex;
}

bool IsIdentity2DTransformation(double a, double b, double c, double d, double dx, double dy)
{
    // Compares exactly, without a tolerance: a shift of 1e-12 already counts as a transformation.
    return a == 1.0 && b == 0.0 && c == 0.0 && d == 1.0 && dx == 0.0 && dy == 0.0;
}
