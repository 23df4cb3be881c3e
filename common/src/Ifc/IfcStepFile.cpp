/*
 * Turns the unit assignment of an IFC model into scale factors and appends records that open with
 * a GUID. Each constructor lets StepFile load the records first and then runs ReadUnits, which
 * hands the usable units to ReadUnit; a unit that cannot be read throws out of the constructor.
 * AddGuidRecord later combines GenerateGuid, which needs no file state, with FindOwnerHistory,
 * which keeps its result and its search position between calls.
 */
#include "Ifc/IfcStepFile.h"

#include <array>
#include <cmath>

#include "Diagnostics/exceptions.h"
#include "Ifc/IfcMetadataExtraction.h"
#include "Text/TextConversions.h"
#include "Text/TextUtils.h"

namespace {

// A character's position is its digit value, so the order is part of the GUID format: 10 is A and
// 63 is $.
constexpr char GuidAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
constexpr int GuidBytes = 16;
// The text drawn for a GUID: two hexadecimal digits per byte; its thirteenth
// character is the version nibble.
constexpr int GuidHexDigits = 2 * GuidBytes;
constexpr size_t VersionDigit = 12;
// A unit of the unit assignment has exactly this many arguments.
constexpr size_t UnitArguments = 4;

struct Prefix {
    const char* name;
    double multiplier;
};
constexpr std::array<Prefix, 8> Prefixes{{
    {"MILLI", 0.001},
    {"KILO", 1000},
    {"CENTI", 0.01},
    {"DECI", 0.1},
    {"MEGA", 1000000},
    {"GIGA", 1000000000},
    {"HECTO", 100},
    {"DECA", 10},
}};

[[noreturn]] void UnknownUnitStructure()
{
    throw KXException(0, "Unknown unit structure");
}

double PrefixMultiplier(const StepArgument& prefix)
{
    // An omitted prefix ($) means the plain unit.
    if (prefix.kind == StepArgument::EUndefined)
        return 1;
    if (prefix.kind != StepArgument::EConstant)
        throw KXException(0, "Invalid unit prefix");
    for (const Prefix& known : Prefixes)
        if (prefix.text == known.name)
            return known.multiplier;
    // A prefix outside the table, such as MICRO, stops the load; falling back to 1 would silently
    // write values at the wrong scale.
    throw KXException(0, ("Unsupported unit prefix multiplicator: " + prefix.text).c_str());
}

// The conversion value of a conversion-based unit: the number in the first item of
// its factor record's first argument (a typed measure, written as a real or as an
// integer). A value that is not a positive number gives no usable factor.
double ConversionValue(const StepRecord* factor)
{
    if (factor == nullptr || factor->arguments.size() < 2 || factor->arguments[0].items.empty())
        UnknownUnitStructure();
    const StepArgument& value = factor->arguments[0].items[0];
    const double conversion = value.kind == StepArgument::EInteger ? static_cast<double>(value.integer) : value.real;
    // The negated test also catches NaN. ReadUnit divides by this value, so zero must not pass.
    if (!(conversion > 0) || !std::isfinite(conversion))
        UnknownUnitStructure();
    return conversion;
}

std::string RandomHexDigits()
{
    std::string digits = CTextUtils::GetRandomASCIIString(GuidHexDigits, 16);
    // With two digits per byte, digit 12 is the high half of byte 6; its low half stays random.
    digits[VersionDigit] = '4';
    return digits;
}

// Base-64 digits of `value`, most significant first.
void AppendDigits(std::string& guid, uint32_t value, int count)
{
    // Only the low 6 × count bits are written: 255 with a count of 2 gives the digits 3 and 63,
    // the text 3$.
    for (int index = count - 1; index >= 0; --index)
        guid += GuidAlphabet[(value >> (6 * index)) & 63];
}

} // namespace

IfcStepFile::IfcStepFile(const std::wstring& path, MKXProgressListener* listener)
    : StepFile(path, listener)
{
    ReadUnits();
}

IfcStepFile::IfcStepFile(const std::string& path, MKXProgressListener* listener)
    : IfcStepFile(CTextConversions::StringUserCPToWstring(path), listener)
{
}

IfcStepFile::IfcStepFile(InputStream& input, int64_t size, MKXProgressListener* listener)
    : StepFile(input, size, listener)
{
    ReadUnits();
}

IfcStepFile::~IfcStepFile() = default;

bool IfcStepFile::IsIFC4() const
{
    return GetFileSchema() == "IFC4";
}

void IfcStepFile::ReadUnits()
{
    const StepRecord* assignment = NextRecord("IFCUNITASSIGNMENT", nullptr);
    // Without an assignment, as in a new model with no path, the factors keep their initial 1.
    if (assignment == nullptr || assignment->arguments.empty())
        return;
    for (const StepArgument& item : assignment->arguments[0].items) {
        const StepRecord* unit = FindRecordByRef(item.integer);
        // References that lead nowhere and units of another shape, such as a monetary unit with
        // its single argument, are passed over instead of failing the load.
        if (unit != nullptr && unit->arguments.size() == UnitArguments)
            ReadUnit(*unit);
    }
}

void IfcStepFile::ReadUnit(const StepRecord& unit)
{
    const std::string& kind = unit.arguments[1].text;
    double conversion = 1;
    const StepRecord* siUnit = &unit;
    if (unit.name == "IFCCONVERSIONBASEDUNIT") {
        const StepRecord* factor = FindRecordByRef(unit.arguments[3].integer);
        // Must come before the next line dereferences the factor: it throws for a null factor or
        // one with fewer than two arguments.
        conversion = ConversionValue(factor);
        siUnit = FindRecordByRef(factor->arguments[1].integer);
    }
    // One level of conversion is followed, so a conversion-based unit that rests on another
    // conversion-based unit is rejected here.
    if (siUnit == nullptr || siUnit->name != "IFCSIUNIT" || siUnit->arguments.size() < 3)
        UnknownUnitStructure();
    // A prefix scales a square or cubic unit squared or cubed: MILLI with
    // SQUARE_METRE means square millimetres.
    const double power = kind == "AREAUNIT" ? 2 : kind == "VOLUMEUNIT" ? 3 : 1;
    // The power applies to the prefix alone, because the conversion value is already stated for
    // the whole unit: a square foot of 0.09290304 square metres gives 1 / 0.09290304, about 10.76.
    const double factor = 1 / (std::pow(PrefixMultiplier(siUnit->arguments[2]), power) * conversion);
    if (kind == "LENGTHUNIT")
        m_lengthFactor = factor;
    else if (kind == "AREAUNIT")
        m_areaFactor = factor;
    else if (kind == "VOLUMEUNIT")
        m_volumeFactor = factor;
    else if (kind == "MASSUNIT")
        m_massFactor = factor;
    else if (kind == "PLANEANGLEUNIT")
        m_planeAngleFactor = factor;
    else if (kind == "TIMEUNIT")
        m_timeFactor = factor;
}

std::string IfcStepFile::GenerateGuid()
{
    const std::string bytes = CTextConversions::StringToBytes(RandomHexDigits());
    // The step through unsigned char keeps bytes from 0x80 up from being sign-extended, which
    // would set the higher bits when three bytes are joined below.
    const auto byte = [&](size_t index) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[index])); };
    std::string guid;
    guid.reserve(22);
    // The first byte fills two digits, so a GUID starts with 0 to 3; the other 15 bytes go in five
    // groups of three, four digits each: 2 + 5 × 4 = 22.
    AppendDigits(guid, byte(0), 2);
    for (size_t index = 1; index < GuidBytes; index += 3)
        AppendDigits(guid, (byte(index) << 16) | (byte(index + 1) << 8) | byte(index + 2), 4);
    return guid;
}

std::optional<int64_t> IfcStepFile::FindOwnerHistory()
{
    if (m_ownerHistoryId)
        return m_ownerHistoryId;
    // Only records not searched before are searched: records are never removed.
    const StepRecord* after = m_ownerHistorySearched > 0 ? &GetRecordAt(m_ownerHistorySearched - 1) : nullptr;
    const StepRecord* found = NextRecord("IFCOWNERHISTORY", after);
    // Set even when nothing was found, so repeated calls on a model without an owner history look
    // only at records added since.
    m_ownerHistorySearched = GetRecordCount();
    if (found != nullptr)
        m_ownerHistoryId = found->id;
    return m_ownerHistoryId;
}

StepRecord& IfcStepFile::AddGuidRecord(const std::string& entity)
{
    // Looked up before AddRecord, so that the exception below leaves the model unchanged.
    const std::optional<int64_t> ownerHistory = FindOwnerHistory();
    if (!ownerHistory && !IsIFC4())
        throw KXException(0, "IFCOWNERHISTORY record MUST be added to the file prior to guid element");
    StepRecord& record = AddRecord(entity);
    record.arguments.emplace_back(GenerateGuid());
    if (ownerHistory)
        record.AddRefArgument(*ownerHistory);
    else
        record.AddUndefinedArgument(1);
    return record;
}

IfcStepFile::IfcRecordSet IfcStepFile::AddRecordSet(
    const std::string& entity, const std::wstring& name, const wchar_t* description)
{
    // The set's destructor stores it, so a caller that drops the result still writes a set record.
    return IfcRecordSet(*this, entity, name, description);
}

void IfcStepFile::ExtractMetadataFromFile(const std::wstring& path)
{
    IfcMetadataExtraction::ExtendFile(*this, path);
}

void IfcStepFile::ExtractMetadataFromFile(const std::string& path)
{
    ExtractMetadataFromFile(CTextConversions::StringUserCPToWstring(path));
}
