#include "CommandParameters.h"

#include <cstring>
#include <vector>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "GS/Blocks.h"

namespace AddonCommands {

ParameterList::ParameterList()
{
    m_status = ACAPI_Goodies(FourCharCode("PLCI"), &m_handle, nullptr, nullptr);
}

ParameterList::~ParameterList()
{
    if (m_handle != nullptr)
        ACAPI_Goodies(FourCharCode("PLCF"), m_handle, nullptr, nullptr);
}

GSErrCode ParameterList::Add(const Host::CommandParameter& parameter)
{
    if (m_status == NoError)
        m_status = ACAPI_Goodies(FourCharCode("PLCA"), m_handle, const_cast<Host::CommandParameter*>(&parameter), nullptr);
    return m_status;
}

GSErrCode ParameterList::AddText(const char* name, const std::string& text)
{
    Host::CommandParameter parameter;
    parameter.name = name;
    parameter.kind = Host::TextEntry;
    parameter.text = text.c_str();
    return Add(parameter);
}

GSErrCode ParameterList::AddInteger(const char* name, Int32 value)
{
    Host::CommandParameter parameter;
    parameter.name = name;
    parameter.kind = Host::IntegerEntry;
    parameter.intValue = value;
    return Add(parameter);
}

GSErrCode ParameterList::AddPacked(const char* name, const void* bytes, std::size_t count)
{
    return AddText(name, PackBytes(bytes, count));
}

GSErrCode LookUp(GSHandle list, const char* name, Host::CommandParameter& entry)
{
    entry = Host::CommandParameter{};
    entry.name = name;
    return ACAPI_Goodies(APIAny_GetMDCLParameterID, list, &entry, nullptr);
}

GSErrCode LookUpAt(GSHandle list, Int32 index, Host::CommandParameter& entry)
{
    entry = Host::CommandParameter{};
    entry.index = index;
    return ACAPI_Goodies(APIAny_GetMDCLParameterID, list, &entry, nullptr);
}

GSErrCode CountEntries(GSHandle list, Int32& count)
{
    count = 0;
    return ACAPI_Goodies(APIAny_GetMDCLParameterNumID, list, &count, nullptr);
}

namespace {

// Reads the entry of that name and kind with `take`; a missing entry gives the
// fallback when there is one.
template <typename Value, typename Take>
GSErrCode ReadEntry(GSHandle list, const char* name, Int32 kind, Value& value, const std::optional<Value>& fallback, Take take)
{
    Host::CommandParameter entry;
    if (const GSErrCode error = LookUp(list, name, entry); error != NoError) {
        if (!fallback)
            return error;
        value = *fallback;
        return NoError;
    }
    if (entry.kind != kind)
        return APIERR_BADPARS;
    value = take(entry);
    return NoError;
}

} // namespace

GSErrCode ReadInteger(GSHandle list, const char* name, Int32& value, std::optional<Int32> fallback)
{
    return ReadEntry(list, name, Host::IntegerEntry, value, fallback, [](const Host::CommandParameter& e) { return e.intValue; });
}

GSErrCode ReadText(GSHandle list, const char* name, std::string& value, std::optional<std::string> fallback)
{
    return ReadEntry(list, name, Host::TextEntry, value, fallback, [](const Host::CommandParameter& e) { return std::string(e.text); });
}

std::string PackBytes(const void* bytes, std::size_t count)
{
    const auto* in = static_cast<const unsigned char*>(bytes);
    std::string text;
    unsigned group = 0;
    int bits = 0;
    for (std::size_t i = 0; i < count * 8; ++i) {
        group = group << 1 | ((in[i / 8] >> (7 - i % 8)) & 1);
        if (++bits == 7) {
            text.push_back(static_cast<char>(0x80 | group));
            group = 0;
            bits = 0;
        }
    }
    if (bits > 0)
        text.push_back(static_cast<char>(0x80 | (group << (7 - bits))));
    return text;
}

int UnpackBytes(const char* text, void* bytes, std::size_t count)
{
    auto* out = static_cast<unsigned char*>(bytes);
    const std::size_t length = std::strlen(text);
    const std::size_t totalBits = length * 7;
    for (std::size_t byte = 0; byte < count && byte * 8 < totalBits; ++byte) {
        unsigned value = 0;
        for (std::size_t bit = byte * 8; bit < byte * 8 + 8; ++bit) {
            const unsigned character = bit < totalBits ? static_cast<unsigned char>(text[bit / 7]) : 0;
            value = value << 1 | ((character >> (6 - bit % 7)) & 1);
        }
        out[byte] = static_cast<unsigned char>(value);
    }
    const std::size_t usedCharacters = (count * 8 + 6) / 7;
    return length > usedCharacters ? 1 : 0;
}

GSErrCode ReturnText(GSPtr result, const std::string& text)
{
    if (result == nullptr || GS::GetPtrSize(result) < text.size() + 1)
        return kBufferTooSmall;
    std::memcpy(result, text.c_str(), text.size() + 1);
    return static_cast<GSErrCode>(text.size());
}

} // namespace AddonCommands
