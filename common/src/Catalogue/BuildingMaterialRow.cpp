/*
 * Builds the SQL for the building_material table from one column list and moves values between a
 * row and the structures. The order of kColumns rules everything: the statements list their
 * columns from it, InsertValues and ReplaceValues give their values in that order, and Read takes
 * each value by its position. A column that is added, removed or moved therefore has to change in
 * kColumns, InsertValues and Read together. The compiler does not notice a mismatch, which would
 * only show as values in the wrong columns.
 */
#include "Catalogue/BuildingMaterialRow.h"

#include <sqlite3.h>

#include "Catalogue/MaterialDBForms.h"
#include "Catalogue/CDBAccess.h"
#include "Library/utils.h"

namespace {

// One column of the table: its bare name, which Quoted puts in quotes, and the type as it stands
// in the CREATE statement.
struct Column {
    const char* name;
    const char* type;
};

// In table order; "id" comes first and is declared apart.
constexpr Column kColumns[] = {
    {"korvex_id", "TEXT"},
    {"name", "TEXT"},
    {"manufacturer", "TEXT"},
    {"description", "TEXT"},
    {"cutfill", "integer"},
    {"cutfillbackgroundpen", "integer"},
    {"cutfillpen_rgb", "integer"},
    {"cutfillpen_type", "integer"},
    {"cutfillpen_thickness", "REAL"},
    {"heatcapacity", "REAL"},
    {"cutfillorientation", "TEXT"},
    {"connpriority", "integer"},
    {"thermalconductivity", "REAL"},
    {"cutmaterial", "integer"},
    {"density", "REAL"},
    {"flags", "integer"},
    {"embodiedenergy", "REAL"},
    {"showuncutlines", "integer"},
    {"embodiedcarbon", "REAL"},
    {"collisiondetection", "integer"},
    {"texturename", "TEXT"},
    {"fillindex", "integer"},
    {"textstatus", "integer"},
    {"fillcolor", "integer"},
    {"xsize", "REAL"},
    {"ysize", "REAL"},
    {"rotationangle", "REAL"},
    {"img_emissioncolor", "integer"},
    {"img_surfacecolor", "integer"},
    {"img_specularcolor", "integer"},
    {"img_type", "integer"},
    {"img_ambientreflection", "integer"},
    {"img_diffusereflection", "integer"},
    {"img_specularreflection", "integer"},
    {"img_transparency", "integer"},
    {"img_shine", "integer"},
    {"img_transparencyattenuation", "integer"},
    {"img_emissionattenuation", "integer"},
    {"surf_file", "TEXT"},
    {"cut_fill_type_allplan", "integer"},
    {"cut_fill_pattern_allplan", "integer"},
    {"cut_fill_style_allplan", "integer"},
};

// The names come from kColumns and hold no quote characters, so none are escaped here.
std::string Quoted(const char* name)
{
    return std::string("\"") + name + "\"";
}

// The quoted column names from the first'th on, ", " between them.
std::string ColumnList(size_t first)
{
    std::string list;
    for (size_t i = first; i < std::size(kColumns); ++i)
        list += (list.empty() ? "" : ", ") + Quoted(kColumns[i].name);
    return list;
}

// Three give "?, ?, ?". The count has to equal the number of listed columns, or SQLite refuses to
// prepare the statement.
std::string Placeholders(size_t count)
{
    std::string list;
    for (size_t i = 0; i < count; ++i)
        list += i == 0 ? "?" : ", ?";
    return list;
}

// This text takes effect only in a file without the table. An existing table keeps its layout, so
// a new column also needs an ALTER step in the opening sequence of CDBAccess.
std::string BuildCreate()
{
    std::string sql = "CREATE TABLE IF NOT EXISTS \"building_material\" (\"id\" integer NOT NULL PRIMARY KEY AUTOINCREMENT";
    for (const Column& column : kColumns) {
        sql += ", " + Quoted(column.name) + " " + column.type + " NULL";
        // Files made by earlier versions carry this tab in their schema text.
        if (std::string(column.name) == "surf_file")
            sql += "\t";
    }
    return sql + ")";
}

// A NULL column gives an empty text.
std::string Text(sqlite3_stmt* statement, int column)
{
    std::string text;
    CDBAccess::ReadColumnString(statement, column, text);
    return text;
}

// SQLite gives 0 for a NULL column, and likewise 0.0 in Real, so NULL cannot be told from a stored
// zero.
int64_t Integer(sqlite3_stmt* statement, int column)
{
    return sqlite3_column_int64(statement, column);
}

int16_t Integer16(sqlite3_stmt* statement, int column)
{
    return MaterialDBForms::Cut16(Integer(statement, column));
}

double Real(sqlite3_stmt* statement, int column)
{
    return sqlite3_column_double(statement, column);
}

} // namespace

const char* BuildingMaterialRow::CreateStatement()
{
    // Built at the first call and kept in a static string, so the returned pointer stays valid for
    // the rest of the process. The other statements work the same way.
    static const std::string sql = BuildCreate();
    return sql.c_str();
}

const char* BuildingMaterialRow::SelectStatement()
{
    // The columns are named rather than taken with *, because a column added later by ALTER TABLE
    // stands at the end of the table. With "id" at position 0, kColumns[i] is read at position i +
    // 1: "korvex_id" at 1 and "surf_file" at 39.
    static const std::string sql = "SELECT \"id\", " + ColumnList(0) + " FROM \"building_material\" WHERE \"id\" = ?";
    return sql.c_str();
}

const char* BuildingMaterialRow::InsertStatement()
{
    // ColumnList(1) starts at "name", so SQLite assigns "id" and "korvex_id" stays NULL. That
    // leaves 41 columns and 41 placeholders.
    static const std::string sql = "INSERT INTO \"building_material\" (" + ColumnList(1) + ") VALUES (" +
        Placeholders(std::size(kColumns) - 1) + ")";
    return sql.c_str();
}

const char* BuildingMaterialRow::ReplaceStatement()
{
    // REPLACE removes the old row and writes a new one, so a column left out here would lose its
    // stored value. The 42 listed columns and "id" make 43 placeholders.
    static const std::string sql = "REPLACE INTO \"building_material\" (\"id\", " + ColumnList(0) + ") VALUES (" +
        Placeholders(std::size(kColumns) + 1) + ")";
    return sql.c_str();
}

std::vector<DBValue> BuildingMaterialRow::InsertValues(const BuildingMaterialStruct& material,
    const MaterialStruct& surface, const std::wstring& surfaceFile)
{
    // The 41 values follow kColumns from "name" on: first the material's own, then those of its
    // surface material, then the surface file and the three Allplan values. Colours are packed
    // into one integer each, which Read unpacks again.
    const MaterialStruct::ImageAttributes& image = surface.imageAttributes;
    return {
        material.name,
        material.manufacturer,
        material.description,
        material.cutFill,
        material.cutFillBackgroundPen,
        MaterialDBForms::PackColor(material.cutFillPenColor),
        material.cutFillPenLineType,
        material.cutFillPenLineThickness,
        material.heatCapacity,
        material.cutFillOrientation,
        material.connPriority,
        material.thermalConductivity,
        material.cutMaterial,
        material.density,
        material.flags,
        material.embodiedEnergy,
        material.showUncutLines,
        material.embodiedCarbon,
        material.collisionDetection,
        surface.textureLocation,
        surface.fillIndex,
        surface.textureStatus,
        surface.fillColor,
        surface.textureXSize,
        surface.textureYSize,
        surface.textureRotation,
        MaterialDBForms::PackColor(image.emissionColor),
        MaterialDBForms::PackColor(image.surfaceColor),
        MaterialDBForms::PackColor(image.specularColor),
        image.type,
        image.ambientReflection,
        image.diffuseReflection,
        image.specularReflection,
        image.transparency,
        image.shine,
        image.transparencyAttenuation,
        image.emissionAttenuation,
        CUtils::WstringToStringUTF8(surfaceFile),
        material.allplanCutFillType,
        material.allplanCutFillPattern,
        material.allplanCutFillStyle,
    };
}

std::vector<DBValue> BuildingMaterialRow::ReplaceValues(int64_t id, const BuildingMaterialStructDefinition& definition)
{
    // The id and the identifier go in front of the 41 values of InsertValues, which gives the
    // order of ReplaceStatement.
    std::vector<DBValue> values {id, definition.korvexId};
    for (DBValue& value : InsertValues(definition, definition.surface, definition.surfaceFile))
        values.push_back(std::move(value));
    return values;
}

void BuildingMaterialRow::Read(sqlite3_stmt* statement, BuildingMaterialStructDefinition& definition)
{
    // References to the parts of the one definition; assigning through them fills it in place.
    BuildingMaterialStruct& material = definition;
    MaterialStruct& surface = definition.surface;
    MaterialStruct::ImageAttributes& image = surface.imageAttributes;
    // The row id becomes the index, by which CDBAccess then finds the material's free attributes.
    // Members without a column, such as category, version and replaceId, keep the values they had.
    material.index = static_cast<int32_t>(Integer(statement, 0));
    material.korvexId = Text(statement, 1);
    material.SetName(Text(statement, 2));
    material.manufacturer = Text(statement, 3);
    material.SetDescription(Text(statement, 4));
    material.cutFill = Integer16(statement, 5);
    material.cutFillBackgroundPen = Integer16(statement, 6);
    material.cutFillPenColor = MaterialDBForms::UnpackColor(Integer(statement, 7));
    material.cutFillPenLineType = static_cast<int32_t>(Integer(statement, 8));
    material.cutFillPenLineThickness = Real(statement, 9);
    material.heatCapacity = Real(statement, 10);
    material.cutFillOrientation = Text(statement, 11);
    material.connPriority = Integer16(statement, 12);
    material.thermalConductivity = Real(statement, 13);
    material.cutMaterial = Integer16(statement, 14);
    material.density = Real(statement, 15);
    material.flags = Integer16(statement, 16);
    material.embodiedEnergy = Real(statement, 17);
    material.showUncutLines = static_cast<int32_t>(Integer(statement, 18));
    material.embodiedCarbon = Real(statement, 19);
    // A NULL here gives 0 and not the default 1 of the structure, since the assignment is made in
    // either case.
    material.collisionDetection = static_cast<int32_t>(Integer(statement, 20));
    surface.textureLocation = Text(statement, 21);
    surface.fillIndex = Integer16(statement, 22);
    surface.textureStatus = Integer16(statement, 23);
    surface.fillColor = Integer16(statement, 24);
    surface.textureXSize = Real(statement, 25);
    surface.textureYSize = Real(statement, 26);
    surface.textureRotation = Real(statement, 27);
    image.emissionColor = MaterialDBForms::UnpackColor(Integer(statement, 28));
    image.surfaceColor = MaterialDBForms::UnpackColor(Integer(statement, 29));
    image.specularColor = MaterialDBForms::UnpackColor(Integer(statement, 30));
    image.type = Integer16(statement, 31);
    image.ambientReflection = Integer16(statement, 32);
    image.diffuseReflection = Integer16(statement, 33);
    image.specularReflection = Integer16(statement, 34);
    image.transparency = Integer16(statement, 35);
    image.shine = Integer16(statement, 36);
    image.transparencyAttenuation = Integer16(statement, 37);
    image.emissionAttenuation = Integer16(statement, 38);
    definition.surfaceFile = CUtils::StringUTF8ToWstring(Text(statement, 39));
    // Rows that were in the file before these three columns were added hold NULL in them and read
    // as 0.
    material.allplanCutFillType = static_cast<int32_t>(Integer(statement, 40));
    material.allplanCutFillPattern = static_cast<int32_t>(Integer(statement, 41));
    material.allplanCutFillStyle = static_cast<int32_t>(Integer(statement, 42));
    definition.reserved = false;
}
