#include "Attributes/AttributeHeader.h"

#include <limits>

#include <json/value.h>

#include "ACUtils.h"
#include "Api/HostFunctionList.h"
#include "Attributes/HostTexts.h"
#include "GS/Guid.h"
#include "GS/UniString.h"

namespace AttributeHeaders {

namespace {

// The byte name's first byte that makes the host supply the name.
constexpr char HostSuppliedName = 0x14;

bool IsNullGuid(const API_Guid& guid)
{
    return guid == API_Guid{};
}

// The table the kind writes without one passed: line types and fills have theirs.
const FlagTable* DefaultTable(Int32 hostType)
{
    if (hostType == Host::LineTypeAttribute)
        return &AttributeFlags::LineType();
    if (hostType == Host::FillAttribute)
        return &AttributeFlags::Fill();
    return nullptr;
}

// The host's modification time (seconds) in milliseconds, the time the host
// splits; seconds past what milliseconds can count give the largest time, which
// does not split, so the header shows the host's error as for any such time.
GSTime MillisecondsOf(UInt64 seconds)
{
    constexpr GSTime Largest = std::numeric_limits<GSTime>::max();
    return seconds > static_cast<UInt64>(Largest / 1000) ? Largest : static_cast<GSTime>(seconds) * 1000;
}

std::string NameOf(const API_Attribute& record, const GS::UniString* uniName, const std::string& defaultName)
{
    if (uniName != nullptr)
        return uniName->ToUtf8();
    if (record.header.name[0] == HostSuppliedName)
        return defaultName;
    return DefaultCodePageText(record.header.name);
}

} // namespace

void WriteError(Json::Value& out, GSErrCode code, const char* message)
{
    out["error"] = code;
    out["error_message"] = message;
}

GSErrCode ReadAttributeHeader(Int16 index, Json::Value& out, API_Attribute& record, Int32 hostType,
    const FlagTable* flagTable, const std::string& defaultName)
{
    record.header.type = hostType;
    record.header.index = index;
    if (const GSErrCode error = ACAPI_Attribute_Get(&record); error != NoError) {
        WriteError(out, error, GetDataFailed);
        return error;
    }
    WriteAttributeHeader(record, record.header.uniName, out, flagTable, defaultName);
    return NoError;
}

void WriteAttributeHeader(const API_Attribute& record, const GS::UniString* uniName, Json::Value& out,
    const FlagTable* flagTable, const std::string& defaultName)
{
    const Host::AttributeHeader& header = record.header;
    out["id"] = header.index;
    if (flagTable == nullptr)
        flagTable = DefaultTable(header.type);
    if (flagTable != nullptr) {
        out["flags"] = static_cast<Int16>(header.flags);
        AttributeFlags::WriteFlagMembers(*flagTable, header.flags, out);
    }
    if (!IsNullGuid(header.guid))
        out["guid"] = GS::Guid(header.guid).ToString();
    if (header.modificationTime != 0)
        out["modified"] = CACUtils::FormatTimeStamp(MillisecondsOf(header.modificationTime));
    out["name"] = NameOf(record, uniName, defaultName);
}

} // namespace AttributeHeaders
