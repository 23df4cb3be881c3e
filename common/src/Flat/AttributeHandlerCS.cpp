/*
 * Passes attribute requests on to the host's table and returns the host's codes unchanged. JSON
 * answers come back through a hand-off object whose address the host fills and whose text is then
 * moved into the caller's value; JSON input is written out as text first. User data crosses as an
 * opaque pointer to the caller's own object.
 */
#include "Flat/AttributeHandlerCS.h"

#include "Flat/FlatBorder.h"
#include "UserData/KorvexUserData.h"

namespace {

// The highest type number looked for in the mask; it uses bit 19, which fits in an int.
constexpr int LastAttributeType = 20;

} // namespace

AttributeHandlerCS::AttributeHandlerCS(const Flat::AttributeTable& table) : m_table(table)
{
}

int AttributeHandlerCS::GetAttribute(TAttributeType type, const std::string& id, int flags, Json::Value& out)
{
    if (!m_table.getAttribute)
        return MissingEntry;
    Flat::JsonHandOff text;
    const int code = Flat::CallHost(m_table.getAttribute, static_cast<int>(type), id.c_str(), flags, text.Address());
    // The text is taken over whatever the code is, so a failing call can also change the output.
    text.TakeInto(out);
    return code;
}

int AttributeHandlerCS::HandleSetAttribute(TAttributeType type, std::string& id, const Json::Value& body)
{
    if (!m_table.setAttribute)
        return MissingEntry;
    const std::u16string text = Flat::JsonText(body);
    return Flat::CallHost(m_table.setAttribute, static_cast<int>(type), id.c_str(), text.c_str());
}

int AttributeHandlerCS::GetAttributes(TAttributeType type, int flags, Json::Value& out)
{
    if (!m_table.getAttributes)
        return MissingEntry;
    Flat::JsonHandOff text;
    const int code = Flat::CallHost(m_table.getAttributes, static_cast<int>(type), flags, text.Address());
    text.TakeInto(out);
    return code;
}

void AttributeHandlerCS::GetSupportedTypes(std::set<TAttributeType>& types)
{
    types.clear();
    const int mask = m_table.supportedTypes ? Flat::CallHost(m_table.supportedTypes) : 0;
    // A mask of 5, binary 101, gives types 1 and 3. Bits above the last type are ignored, and a
    // missing entry leaves the set empty.
    for (int type = 1; type <= LastAttributeType; ++type) {
        if ((mask & (1 << (type - 1))) != 0)
            types.insert(static_cast<TAttributeType>(type));
    }
}

int AttributeHandlerCS::GetAttributeUserData(TAttributeType type, const std::string& id, KorvexUserData& userData)
{
    if (!m_table.getUserData)
        return MissingEntry;
    return Flat::CallHost(
        m_table.getUserData, static_cast<int>(type), id.c_str(), reinterpret_cast<KXUserData*>(&userData));
}

int AttributeHandlerCS::SetAttributeUserData(TAttributeType type, const std::string& id,
    const KorvexUserData& userData)
{
    if (!m_table.setUserData)
        return MissingEntry;
    // The const is cast away because getting and setting share one function type; the host must
    // only read here.
    return Flat::CallHost(m_table.setUserData, static_cast<int>(type), id.c_str(),
        reinterpret_cast<KXUserData*>(const_cast<KorvexUserData*>(&userData)));
}
