// Reading host elements through the tools add-on's element route against a
// baseline in one run: 2,000 composite walls, each with a 3D body of 6 faces and
// 12 edges, read with geometry, attributes and quantities by one GET of
// "element/wall" over the loopback address. The add-on object runs in the host
// stand-in (this thread is the host's main thread and pumps its loop while a
// request is under way). The baseline builds the identical JSON with jsoncpp
// straight from the stand-in's in-memory project on every request, and civetweb
// serves those bytes. Rounds alternate, so that a change in the load of the
// machine falls on both alike; each side's best round counts. Prints both times
// and their ratio (goal: within 1.5 times the baseline), and fails when the two
// answers differ by a byte.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <civetweb.h>
#include <json/value.h>
#include <json/writer.h>

#include "Addon.h"
#include "Api/AttributeTypes.h"
#include "Binding/HostTable.h"
#include "GS/Guid.h"
#include "Project/Model3D.h"
#include "Project/ProjectBuilder.h"
#include "Runtime/AddonHost.h"
#include "Runtime/FunctionTable.h"
#include "support/HostLoopPump.h"
#include "support/LoopbackHttp.h"
#include "support/TestAddonHost.h"

namespace {

constexpr int WallCount = 2000;
// Rounds of each side unless the first argument gives another number.
constexpr int DefaultRounds = 5;
// The path carries no leading slash, because Request adds it. The baseline ignores the query and
// always writes all three sections, so dropping a parameter here would change only the add-on's
// answer and make the comparison fail.
const std::string Route = "element/wall?geometry=1&attributes=1&quantities=1";

// ---- The project ----

// The attributes the walls use.
struct Palette {
    Int16 contourPen = 0;
    Int16 contourPen3D = 0;
    Int16 contourLine = 0;
    Int16 belowViewLine = 0;
    Int16 composite = 0;
    // Building material indices in the order of the composite's skins; AddWall pairs them by
    // position with its own list of thicknesses.
    std::vector<Int16> skinMaterials;
    Int16 brick = 0;
    Int16 outerPlaster = 0;
    Int16 innerPlaster = 0;
};

// Returns the index under which walls refer to the new material. The texture numbers are the same
// for every material; colour and fill are what the callers vary.
Int16 AddSurfaceMaterial(HostProject::ProjectBuilder& builder, const std::string& name, Host::Color color, Int16 fill)
{
    API_Attribute record {};
    record.material.surface = color;
    record.material.fill = fill;
    record.material.textureSizeX = 1.25;
    record.material.textureSizeY = 0.75;
    record.material.textureRotation = 15.0;
    return builder.AddAttribute(Host::MaterialAttribute, name, record);
}

// Works from the bottom up, since later records hold the indices of earlier ones: the pen and
// building materials go into the skins, the skins into the composite, and the fill into the brick
// material.
Palette AddAttributes(HostProject::ProjectBuilder& builder)
{
    Palette palette;
    palette.contourPen = builder.AddPen("Contour", {0.1, 0.1, 0.1}, 0.35);
    palette.contourPen3D = builder.AddPen("Contour 3D", {0.2, 0.2, 0.2}, 0.18);
    palette.contourLine = builder.AddAttribute(Host::LineTypeAttribute, "Solid");
    palette.belowViewLine = builder.AddAttribute(Host::LineTypeAttribute, "Dashed");
    const Int16 fill = builder.AddFill("Brick hatch");
    std::vector<Host::CompositeSkin> skins;
    // The thicknesses add up to 0.015 + 0.3 + 0.16 + 0.01 = 0.485, the wall thickness that AddWall
    // sets. AddWall repeats the four values for its layer volumes, so a change here must be made
    // there too.
    for (const auto& [name, thickness] : {std::pair<const char*, double>{"Lime plaster", 0.015}, {"Ceramic block", 0.3},
             {"Mineral wool", 0.16}, {"Silicate render", 0.01}}) {
        const Int16 material = builder.AddBuildingMaterial(name);
        palette.skinMaterials.push_back(material);
        skins.push_back({material, thickness, 0, palette.contourPen});
    }
    palette.composite = builder.AddComposite("Insulated block wall", skins);
    palette.brick = AddSurfaceMaterial(builder, "Brick", {0.7, 0.35, 0.2}, fill);
    palette.outerPlaster = AddSurfaceMaterial(builder, "Render", {0.95, 0.93, 0.88}, 0);
    palette.innerPlaster = AddSurfaceMaterial(builder, "Plaster", {0.98, 0.98, 0.98}, 0);
    return palette;
}

// A box along x from (x0, y0, 0), with 8 vertices, 12 edges shared by its faces
// and 6 faces looking outwards; the faces along the wall have the finishes'
// materials, the others the body's.
HostProject::Model3DBody WallBody(double x0, double y0, double length, double thickness, double height,
    const Palette& palette)
{
    HostProject::Model3DBody body;
    // Vertices 1 to 4 run counterclockwise around the bottom as seen from above, and 5 to 8 lie
    // straight above them in the same order. The edge table and the side faces both rely on this
    // numbering.
    body.vertices = {{x0, y0, 0}, {x0 + length, y0, 0}, {x0 + length, y0 + thickness, 0}, {x0, y0 + thickness, 0},
        {x0, y0, height}, {x0 + length, y0, height}, {x0 + length, y0 + thickness, height}, {x0, y0 + thickness, height}};
    // Bottom ring, top ring, then the four uprights (1-based vertex indices).
    body.edges = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7}, {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};
    body.edgeColors.assign(body.edges.size(), 3);
    body.color = 3;
    body.material = palette.brick;
    // Down, up, then the four sides in the order of the bottom edges: -y, +x, +y, -x. Polygons
    // name their normal by its 1-based place here.
    body.normals = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    // Indexed by side in the same order as the side normals, so the outer plaster faces -y, the
    // inner plaster +y, and the two ends show brick.
    const Int16 sideMaterials[] = {palette.outerPlaster, palette.brick, palette.innerPlaster, palette.brick};
    // A negative edge is walked from its second vertex to its first, and 0 closes the list. Edges
    // -4, -3, -2, -1 give the vertices 1, 4, 3, 2, which is clockwise from above and so makes the
    // bottom face look down.
    body.polygons.push_back({{-4, -3, -2, -1, 0}, 1, 0, palette.brick});
    body.polygons.push_back({{5, 6, 7, 8, 0}, 2, 0, palette.brick});
    for (Int32 i = 0; i < 4; ++i) {
        const Int32 j = (i + 1) % 4;
        // Each side goes along its bottom edge, up the next upright, back along the top edge and
        // down its own upright. For i = 0 the edges 1, 10, -5, -9 give the vertices 1, 2, 6, 5
        // with normal 3. For i = 3, j wraps to 0, so the last side closes on upright 9.
        body.polygons.push_back({{i + 1, 9 + j, -(5 + i), -(9 + i), 0}, 3 + i, 0, sideMaterials[i]});
    }
    return body;
}

void AddWall(HostProject::ProjectBuilder& builder, const Palette& palette, int index)
{
    // Sizes vary with the index so that the answers are not 2,000 copies of one wall: lengths run
    // from 3.0 to 6.0 in seven steps, heights from 2.8 to 3.0 in three.
    const double length = 3.0 + (index % 7) * 0.5;
    const double thickness = 0.485;
    const double height = 2.8 + (index % 3) * 0.1;
    // Fifty walls to a row, 12 apart, which is more than the longest wall of 6.0. Integer division
    // gives the row, so index 1999 lands in column 49 of row 39, at x = 588, y = 156.
    const double x0 = (index % 50) * 12.0;
    const double y0 = (index / 50) * 4.0;
    Host::WallData wall;
    wall.begin = {x0, y0};
    wall.end = {x0 + length, y0};
    wall.thickness = thickness;
    wall.endThickness = thickness;
    wall.height = height;
    wall.structure = Host::CompositeStructure;
    wall.composite = palette.composite;
    wall.contourPen = palette.contourPen;
    wall.contourPen3D = palette.contourPen3D;
    wall.contourLineType = palette.contourLine;
    wall.belowViewLineType = palette.belowViewLine;
    // A flipped wall has its outside normal reversed and its inside and outside surfaces exchanged
    // in the answer, so a quarter of the walls take those branches.
    wall.flipped = index % 4 == 1;
    wall.hasWindows = index % 5 == 0;
    const API_Guid guid = builder.AddWall(wall, 1, static_cast<Int16>(index % 3));
    // The builder's own element is completed in place with body and quantities, before the next
    // wall is added.
    HostProject::ProjectElement& element = *builder.Get().FindElement(guid);
    element.model3D = {WallBody(x0, y0, length, thickness, height, palette)};
    const double volume = length * thickness * height;
    const double face = length * height;
    // Quantities looks these names up with at(), which throws for a missing one, so the names on
    // both sides must agree. Odd walls get an insideSurface of 0, which makes the net value fall
    // back to insideSurfaceCond. As flipped walls have indices 1, 5, 9 and so on, each of them
    // also takes that fallback.
    element.quantities = {{"grossVolume", volume}, {"volume", volume * 0.97}, {"volumeCond", volume * 0.96},
        {"perimeter", 2 * (length + thickness)}, {"area", length * thickness}, {"referenceLength", length},
        {"insideLength", length - 0.02}, {"minHeight", height}, {"maxHeight", height},
        {"grossInsideSurface", face}, {"insideSurface", index % 2 ? 0.0 : face * 0.95},
        {"insideSurfaceCond", face * 0.94}, {"grossOutsideSurface", face * 1.02}, {"outsideSurface", face * 0.99},
        {"outsideSurfaceCond", face * 0.98}, {"edgeSurface", 2 * thickness * height}};
    // Must keep the order and the values of the skins in AddAttributes.
    const double skinThicknesses[] = {0.015, 0.3, 0.16, 0.01};
    for (std::size_t skin = 0; skin < palette.skinMaterials.size(); ++skin) {
        API_CompositeQuantity layer;
        layer.buildingMaterial = palette.skinMaterials[skin];
        layer.volume = face * skinThicknesses[skin];
        // The second skin gets no projected area, so its layer is written without a "surface"
        // member.
        layer.projectedArea = skin == 1 ? 0.0 : length * skinThicknesses[skin];
        element.compositeQuantities.push_back(layer);
    }
}

// The layer, the stories and the attributes come first because the walls refer to them. AddWall
// spreads the walls over the three stories by index % 3.
HostProject::Project BuildProject()
{
    HostProject::ProjectBuilder builder;
    builder.AddLayer("Walls");
    builder.AddStory("Ground floor", 0.0);
    builder.AddStory("First floor", 3.0);
    builder.AddStory("Second floor", 6.0);
    const Palette palette = AddAttributes(builder);
    for (int i = 0; i < WallCount; ++i)
        AddWall(builder, palette, i);
    return builder.Build();
}

// ---- The baseline: jsoncpp from the model ----

std::string IndexText(Int16 index)
{
    // Index 0 stands for "not set" and becomes an empty text, which SetWhenNotEmpty then leaves
    // out of the JSON. Other indices are written as strings, not as numbers.
    return index != 0 ? std::to_string(index) : std::string();
}

void SetWhenNotEmpty(Json::Value& out, const char* name, const std::string& text)
{
    if (!text.empty())
        out[name] = text;
}

void SetGuidWhenSet(Json::Value& out, const char* name, const API_Guid& guid)
{
    // A GUID equal to a default-constructed one counts as unset, and its member is left out
    // instead of being written as zeros.
    if (guid != API_Guid())
        out[name] = GS::Guid(guid).ToString();
}

Json::Value Point(double x, double y, double z)
{
    Json::Value point(Json::objectValue);
    point["x"] = x;
    point["y"] = y;
    point["z"] = z;
    return point;
}

Json::Value Point(const Host::Coord3& point)
{
    return Point(point.x, point.y, point.z);
}

Json::Value Pair(const char* first, double a, const char* second, double b)
{
    Json::Value pair(Json::objectValue);
    pair[first] = a;
    pair[second] = b;
    return pair;
}

// Orders the two values itself, so callers may pass them either way round: a reference length of
// 3.0 and an inside length of 2.98 give min 2.98 and max 3.0.
Json::Value Range(double a, double b)
{
    return Pair("min", std::min(a, b), "max", std::max(a, b));
}

const char* RenovationText(Int16 status)
{
    // 0 and 2 share one text, and values outside 0 to 3 become "undefined".
    switch (status) {
    case 0:
    case 2: return "new";
    case 1: return "existing";
    case 3: return "demolished";
    default: return "undefined";
    }
}

Json::Value Header(const HostProject::ProjectElement& element)
{
    const Host::ElementHeader& head = element.record.header;
    Json::Value header(Json::objectValue);
    header["id"] = GS::Guid(head.guid).ToString();
    header["type"] = "wall";
    SetGuidWhenSet(header, "group", head.group);
    SetGuidWhenSet(header, "hotlink", head.hotlink);
    // Story and layer go out as numbers, while the two team members below go out as strings. The
    // byte comparison sees that difference.
    header["floor"] = head.story;
    header["layer"] = head.layer;
    header["renovation"] = RenovationText(head.renovation);
    SetGuidWhenSet(header, "renovation_filter", head.renovationFilter);
    SetWhenNotEmpty(header, "team_owner", IndexText(head.reservationOwner));
    SetWhenNotEmpty(header, "team_lock", IndexText(head.lockId));
    return header;
}

int ColorComponent(double value)
{
    // Cuts off the fraction instead of rounding: 0.7 * 255 = 178.5 gives 178, and 0.93 * 255 =
    // 237.15 gives 237.
    return static_cast<int>(std::trunc(value * 255.0));
}

Json::Value Color(const Host::Color& color)
{
    Json::Value out(Json::objectValue);
    out["r"] = ColorComponent(color.red);
    out["g"] = ColorComponent(color.green);
    out["b"] = ColorComponent(color.blue);
    return out;
}

Json::Value Material(const HostProject::Project& project, Int16 index)
{
    // The result is dereferenced without a check, so the index must belong to a material of this
    // project.
    const HostProject::ProjectAttribute& attribute = *project.FindAttribute(Host::MaterialAttribute, index);
    const Host::MaterialData& data = attribute.record.material;
    Json::Value material(Json::objectValue);
    material["id"] = index;
    Json::Value& texture = material["texture"] = Json::Value(Json::objectValue);
    texture["x_size"] = data.textureSizeX;
    texture["y_size"] = data.textureSizeY;
    texture["rotation"] = data.textureRotation;
    texture["name"] = attribute.name.ToUtf8();
    texture["location"] = GS::UniString(std::u16string(data.texturePath)).ToUtf8();
    texture["fill_color_id"] = 0;
    texture["fill"] = data.fill;
    const Json::Value black = Color({});
    // Written as 0.0 and not 0, because jsoncpp prints a double with its decimal point and an
    // integer without one.
    for (const char* zero : {"ambient_reflection", "diffuse_reflection", "emission_attenuation", "shine",
             "specular_reflection", "transparency_attenuation", "transparency"})
        material[zero] = 0.0;
    material["emission_color"] = black;
    material["specular_color"] = black;
    material["surface_color"] = Color(data.surface);
    material["material_type"] = "general";
    return material;
}

// The element's materials in order of first use, body before faces.
class MaterialList {
public:
    MaterialList(const HostProject::Project& project, Json::Value& out) : m_project(project), m_out(out) {}
    // Returns the 0-based place of a material in the output array, appending its JSON the first
    // time it is asked for. For a wall from WallBody the body's brick gets 0, the outer plaster 1
    // and the inner plaster 2, and later uses of brick get 0 again.
    int Position(Int16 index)
    {
        const auto known = std::find(m_indices.begin(), m_indices.end(), index);
        if (known != m_indices.end())
            return static_cast<int>(known - m_indices.begin());
        m_indices.push_back(index);
        // The index list and the JSON array grow together, which is what makes a place in one
        // valid in the other.
        m_out.append(Material(m_project, index));
        return static_cast<int>(m_indices.size()) - 1;
    }

private:
    const HostProject::Project& m_project;
    // Points into the caller's JSON, so that value must outlive the list and stay where it is.
    Json::Value& m_out;
    std::vector<Int16> m_indices;
};

// Builds the outline from the start vertex of each edge; the end vertex is the start of the next
// one, so no point appears twice. Also registers the face's material, which may extend the shared
// list.
Json::Value Face(const HostProject::Model3DBody& body, const HostProject::Model3DPolygon& polygon, MaterialList& materials)
{
    Json::Value face(Json::objectValue);
    face["normal"] = Point(body.normals[static_cast<std::size_t>(polygon.normal - 1)]);
    Json::Value& outline = face["outline"] = Json::Value(Json::arrayValue);
    for (const Int32 edge : polygon.edges) {
        if (edge == 0)
            continue;
        // The sign gives only the direction; its absolute value is the 1-based edge number. Edge
        // -4 reads edges[3] = {4, 1} and, being negative, starts at vertex 1.
        const std::pair<Int32, Int32>& ends = body.edges[static_cast<std::size_t>(std::abs(edge) - 1)];
        outline.append(Point(body.vertices[static_cast<std::size_t>((edge > 0 ? ends.first : ends.second) - 1)]));
    }
    face["flags"] = 0;
    for (const char* flag : {"is_concave", "is_curved", "is_holes_concave", "is_invisible"})
        face[flag] = false;
    face["material"] = materials.Position(polygon.material);
    return face;
}

Json::Value Geometry(const HostProject::Project& project, const HostProject::ProjectElement& element)
{
    const Host::WallData& wall = element.record.wall;
    Json::Value geometry(Json::objectValue);
    // Flipping reverses the wall's direction before the normal is derived from it.
    const double sign = wall.flipped ? -1.0 : 1.0;
    const double dx = sign * (wall.end.x - wall.begin.x);
    const double dy = sign * (wall.end.y - wall.begin.y);
    const double length = std::hypot(dx, dy);
    // The direction turned a quarter to the left and scaled to length 1, so begin and end must
    // differ. A wall along +x gives y = 1, and a flipped one y = -1. The sign of a zero matters as
    // well: for an unflipped wall -dy is -0.0 and is printed with its minus, so rearranging this
    // arithmetic can change the bytes.
    geometry["outside_normal"] = Point(-dy / length, dx / length, 0.0);
    // The list keeps a reference to this member while "shapes" is added to the same object. That
    // works because jsoncpp keeps members in a std::map, whose entries do not move on insertion.
    MaterialList materials(project, geometry["materials"]);
    for (const HostProject::Model3DBody& body : element.model3D) {
        Json::Value shape(Json::objectValue);
        // Must come before the faces, since the order of first use decides the positions in
        // "materials".
        shape["material"] = materials.Position(body.material);
        for (const HostProject::Model3DPolygon& polygon : body.polygons)
            shape["faces"].append(Face(body, polygon, materials));
        shape["flags"] = 0;
        shape["is_curved"] = false;
        shape["is_opened"] = false;
        shape["color"] = body.color;
        geometry["shapes"].append(std::move(shape));
    }
    return geometry;
}

Json::Value Attributes(const Host::WallData& wall)
{
    Json::Value attributes(Json::objectValue);
    SetWhenNotEmpty(attributes, "contour_pen", IndexText(wall.contourPen));
    SetWhenNotEmpty(attributes, "contour_line", IndexText(wall.contourLineType));
    SetWhenNotEmpty(attributes, "contour_pen_3d", IndexText(wall.contourPen3D));
    SetWhenNotEmpty(attributes, "below_view_line", IndexText(wall.belowViewLineType));
    // A constant, because AddWall gives every wall the composite structure. The composite's index
    // is written without the check for 0 for the same reason.
    attributes["structure_type"] = "composite";
    attributes["composite"] = IndexText(wall.composite);
    attributes["wall_type"] = "normal";
    attributes["has_doors"] = wall.hasDoors;
    attributes["has_windows"] = wall.hasWindows;
    return attributes;
}

Json::Value Quantities(const HostProject::ProjectElement& element)
{
    const std::map<std::string, double>& kept = element.quantities;
    const auto value = [&kept](const char* name) { return kept.at(name); };
    // Takes the named value when it is above zero and the fallback otherwise. Wall 1 has a face of
    // 3.5 * 2.9 = 10.15 and an insideSurface of 0, so its net value is 10.15 * 0.94 = 9.541.
    const auto net = [&value](const char* name, const char* fallback) {
        return value(name) > 0.0 ? value(name) : value(fallback);
    };
    const Host::WallData& wall = element.record.wall;
    Json::Value quantities(Json::objectValue);
    quantities["volume"] = Pair("gross", value("grossVolume"), "net", net("volume", "volumeCond"));
    quantities["perimeter"] = value("perimeter");
    quantities["area"] = value("area");
    quantities["length"] = Range(value("referenceLength"), value("insideLength"));
    quantities["height"] = Range(value("minHeight"), value("maxHeight"));
    quantities["thickness"] = Range(wall.thickness, wall.endThickness);
    Json::Value inside = Pair("gross", value("grossInsideSurface"), "net", net("insideSurface", "insideSurfaceCond"));
    Json::Value outside = Pair("gross", value("grossOutsideSurface"), "net", net("outsideSurface", "outsideSurfaceCond"));
    // Exchanges the finished pairs, gross and net together. Wall 1 is flipped, so its 9.541
    // appears under "exterior_surface".
    if (wall.flipped)
        std::swap(inside, outside);
    quantities["interior_surface"] = std::move(inside);
    quantities["exterior_surface"] = std::move(outside);
    quantities["edge_surface"] = value("edgeSurface");
    for (const API_CompositeQuantity& composite : element.compositeQuantities) {
        Json::Value layer(Json::objectValue);
        layer["volume"] = composite.volume;
        if (composite.projectedArea != 0.0)
            layer["surface"] = composite.projectedArea;
        SetWhenNotEmpty(layer, "building_material", IndexText(composite.buildingMaterial));
        // The first append turns the null member into an array; an element without composite
        // quantities gets no "layers" at all.
        quantities["layers"].append(std::move(layer));
    }
    return quantities;
}

std::string BaselineAnswer(const HostProject::Project& project)
{
    Json::Value answer(Json::objectValue);
    // Members come out sorted by key, whatever the order of assignment, because jsoncpp stores
    // objects in a map. The walls therefore appear in the order of their GUID texts, not in that
    // of the project.
    Json::Value& elements = answer["elements"];
    for (const API_Guid& guid : project.Elements(Host::WallElement)) {
        const HostProject::ProjectElement& element = *project.FindElement(guid);
        Json::Value& wall = elements[GS::Guid(guid).ToString()];
        wall["header"] = Header(element);
        wall["geometry"] = Geometry(project, element);
        wall["attributes"] = Attributes(element.record.wall);
        wall["quantities"] = Quantities(element);
    }
    Json::StreamWriterBuilder builder;
    // An empty indentation makes the writer leave out line breaks and padding, which the
    // comparison byte by byte depends on.
    builder["indentation"] = "";
    return Json::writeString(builder, answer);
}

// Runs on a civetweb worker thread and only reads the project. Building the answer here, inside
// the request, puts that cost into the measured time.
int ServeBaseline(mg_connection* connection, void* project)
{
    const std::string body = BaselineAnswer(*static_cast<const HostProject::Project*>(project));
    // The length goes into the response head, so the whole body has to exist before the first byte
    // is sent.
    mg_send_http_ok(connection, "application/json", static_cast<long long>(body.size()));
    mg_write(connection, body.data(), body.size());
    // A non-zero return tells civetweb that the request has been handled.
    return 200;
}

// ---- Running ----

using Clock = std::chrono::steady_clock;

struct Round {
    double seconds = 0.0;
    korvex::test::HttpResponse response;
};

// Measures the whole exchange as the client sees it, from before the call until the response is
// there, on a clock that never runs backwards.
template <typename Exchange>
Round Time(Exchange exchange)
{
    Round round;
    const Clock::time_point start = Clock::now();
    round.response = exchange();
    round.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return round;
}

std::string Request(const std::string& path, const std::string& token)
{
    std::string request = "GET /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.empty())
        request += std::string(AddonBase::AccessTokenHeader) + ": " + token + "\r\n";
    // Each request asks for the connection to be closed afterwards, so no round gains from a
    // connection left open by an earlier one.
    return request + "Connection: close\r\n\r\n";
}

// Where two answers part first, with some text of each around it.
std::string FirstDifference(const std::string& ours, const std::string& baseline)
{
    // The form with both ends stops at the shorter text. When one answer is the beginning of the
    // other, the place reported is the shorter one's length.
    const auto parted = std::mismatch(ours.begin(), ours.end(), baseline.begin(), baseline.end());
    const std::size_t at = static_cast<std::size_t>(parted.first - ours.begin());
    // Starts up to 80 bytes before the difference; the test keeps the unsigned subtraction from
    // wrapping. A difference at byte 100 shows 200 bytes from byte 20 on, one at byte 30 shows
    // them from the start.
    const std::size_t from = at > 80 ? at - 80 : 0;
    return "at byte " + std::to_string(at) + " of " + std::to_string(ours.size()) + " and " +
           std::to_string(baseline.size()) + "\n  ours:     " + ours.substr(from, 200) + "\n  baseline: " +
           baseline.substr(from, 200);
}

// Times both servers, alternating, and prints the best of each and their ratio;
// 1 when an answer is not the baseline's or not 200.
int Compare(int port, const std::string& token, const HostProject::Project& project, int rounds)
{
    mg_init_library(0);
    // Pairs of name and value, ended by a null pointer. Port 0 lets the system choose a free port,
    // which is read back below.
    const char* options[] = {"listening_ports", "127.0.0.1:0", "num_threads", "4", nullptr};
    mg_callbacks callbacks {};
    mg_context* civet = mg_start(&callbacks, nullptr, options);
    if (civet == nullptr) {
        std::fprintf(stderr, "civetweb did not start\n");
        return 1;
    }
    mg_server_port civetPort {};
    mg_get_server_ports(civet, 1, &civetPort);
    // The handler is registered for the path alone, as civetweb matches without the query string.
    // The cast is needed only for the void pointer; ServeBaseline turns it back into a pointer to
    // const.
    mg_set_request_handler(civet, "/element/wall", ServeBaseline, const_cast<HostProject::Project*>(&project));

    const std::string ourRequest = Request(Route, token);
    const std::string baselineRequest = Request(Route, "");
    // This thread has to keep pumping the host's loop while the add-on answers, so the exchange is
    // wrapped in PumpWhile.
    const auto ours = [&]() {
        return korvex::test::PumpWhile([&]() { return korvex::test::Exchange(port, ourRequest, 120000); });
    };
    // Civetweb answers from its own threads, so this thread may simply wait.
    const auto baseline = [&]() { return korvex::test::Exchange(civetPort.port, baselineRequest, 120000); };

    std::printf("%d composite walls (a body of 6 faces and 12 edges each), GET /%s, best of %d rounds\n", WallCount,
        Route.c_str(), rounds);
    // The first round of each side already counts, so the loop starts at 1 and does not run at all
    // when one round is asked for. Response and time are kept together, and the checks below look
    // at the answers of the two best rounds.
    Round bestOurs = Time(ours);
    Round bestBaseline = Time(baseline);
    for (int round = 1; round < rounds; ++round) {
        Round our = Time(ours);
        if (our.seconds < bestOurs.seconds)
            bestOurs = std::move(our);
        Round peer = Time(baseline);
        if (peer.seconds < bestBaseline.seconds)
            bestBaseline = std::move(peer);
    }
    // Stops the workers before returning, after which nothing in the server uses the project any
    // more.
    mg_stop(civet);

    int result = 0;
    // The status is checked first, so that an error page is shown as such and not reported as a
    // difference in bytes.
    if (bestOurs.response.status != 200 || bestBaseline.response.status != 200) {
        std::printf("answers: ours %d, baseline %d\n%s\n", bestOurs.response.status, bestBaseline.response.status,
            bestOurs.response.body.substr(0, 500).c_str());
        result = 1;
    } else if (bestOurs.response.body != bestBaseline.response.body) {
        std::printf("the answers differ %s\n", FirstDifference(bestOurs.response.body, bestBaseline.response.body).c_str());
        result = 1;
    } else {
        std::printf("identical answers of %zu bytes\n", bestOurs.response.body.size());
    }
    // The ratio is only printed. Missing the goal leaves the result at 0, since times depend on
    // the machine.
    const double ratio = bestOurs.seconds / bestBaseline.seconds;
    std::printf("add-on in the host stand-in  %8.3f s\n", bestOurs.seconds);
    std::printf("jsoncpp + civetweb baseline   %8.3f s\n", bestBaseline.seconds);
    std::printf("ratio ours / baseline         %8.2f   (goal: at most 1.5) %s\n", ratio, ratio <= 1.5 ? "met" : "NOT MET");
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and, like a negative count, is raised to one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRounds;
    const std::string dataFolder = korvex::bench::IsolateDataFolder();
    if (dataFolder.empty())
        return 1;
    int result = 0;
    {
        HostRuntime::AddonHost host;
        HostRuntime::FunctionTable table;
        // The project is built here, before any clock starts.
        if (!korvex::bench::StartWithTestAddon(host, BuildProject(), table))
            return 1;
        auto addon = std::make_unique<Addon>();
        addon->Start();
        // The baseline reads the project held by the host, not a second build, so both sides
        // describe the same elements.
        result = Compare(addon->GetPorts().at(0), addon->GenerateCEFAccessToken(), host.GetProject(), rounds);
        // The add-on goes first, while the host it was started in still exists; only then are the
        // function table forgotten and the host shut down.
        addon.reset();
        Binding::HostTable::Forget();
        host.Shutdown();
    }
    std::error_code ignored;
    // Done after the block above, when the host and its table are gone. The overload with an error
    // code does not throw for a file system error, so a folder that cannot be deleted does not
    // change the result.
    std::filesystem::remove_all(dataFolder, ignored);
    return result;
}
