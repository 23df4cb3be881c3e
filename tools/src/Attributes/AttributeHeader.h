#pragma once
// An attribute's header as the catalogue reads it: "id", "flags" with one member
// per set flag of the kind's table, "guid" and "modified" when the host has them,
// and "name": the unicode name, else the caller's default name when the byte name
// begins with 0x14 (the host's mark of a name it supplies itself), else the byte
// name read in the host's default code page.
#include <string>

#include "Api/AttributeTypes.h"
#include "Attributes/AttributeFlagTables.h"

namespace Json {
class Value;
}

namespace AttributeHeaders {

// The host's attribute indices are 16-bit: none lies past this one.
constexpr Int16 LastIndex = 0x7FFF;

// The error texts of a header read.
constexpr const char* GetDataFailed = "Failed to get attribute data";

// Default names of attributes whose byte name the host marks with 0x14.
constexpr const char* PenTableDefaultName = "Custom pens";
constexpr const char* LayerDefaultName = "ArchiCAD Layer";

// Gets the attribute of the record's type and the index into `record` (the
// record's string pointers are kept: a unicode name pointer set by the caller
// names the attribute) and writes its header; on failure out gets
// "error" and "error_message" and the code is returned.
GSErrCode ReadAttributeHeader(Int16 index, Json::Value& out, API_Attribute& record, Int32 hostType,
    const FlagTable* flagTable, const std::string& defaultName);
void WriteAttributeHeader(const API_Attribute& record, const GS::UniString* uniName, Json::Value& out,
    const FlagTable* flagTable, const std::string& defaultName);
// out["error"] = code, out["error_message"] = message.
void WriteError(Json::Value& out, GSErrCode code, const char* message);

} // namespace AttributeHeaders
