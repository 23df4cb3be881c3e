/*
 * Changes layer attributes through the host. The guard clears a layer's opened bits for a scope,
 * and FindOrCreateLayer turns a name into the kind of index the guard takes.
 */
#include "Etics/LayerFlagsGuard.h"

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"

namespace KorvexBase {

namespace {

GSErrCode ReadLayer(Int16 index, API_Attribute& attribute)
{
    attribute = API_Attribute{};
    attribute.header.type = Host::LayerAttribute;
    attribute.header.index = index;
    return ACAPI_Attribute_Get(&attribute);
}

} // namespace

LayerFlagsGuard::LayerFlagsGuard(Int16 layer) : m_layer(layer)
{
    if (m_layer <= 0)
        return;
    API_Attribute attribute;
    if (ReadLayer(m_layer, attribute) != NoError)
        return;
    m_former = attribute.header.flags;
    // Stays false when the change failed, so the destructor restores only what was really changed.
    m_changed = SetBits(0);
}

LayerFlagsGuard::~LayerFlagsGuard()
{
    if (m_changed)
        SetBits(m_former);
}

bool LayerFlagsGuard::SetBits(UInt16 bits) const
{
    API_Attribute attribute;
    if (ReadLayer(m_layer, attribute) != NoError)
        return false;
    // Flags 0x25 with bits 0 become 0x20, and restoring from 0x25 sets 0x05 again. The other bits
    // come from the fresh read, so changes made to them meanwhile survive.
    attribute.header.flags = static_cast<UInt16>((attribute.header.flags & ~kOpenedBits) | (bits & kOpenedBits));
    return ACAPI_Attribute_Modify(&attribute) == NoError;
}

GSErrCode FindOrCreateLayer(const std::string& name, Int16& layer)
{
    GS::UniString uniName = GS::UniString::FromUtf8(name);
    API_Attribute attribute;
    attribute.header.type = Host::LayerAttribute;
    attribute.header.uniName = &uniName;
    GSErrCode error = ACAPI_Attribute_Get(&attribute);
    // Only an unknown name leads to a creation; other errors are returned with layer 0.
    if (error == APIERR_BADNAME) {
        attribute = API_Attribute{};
        attribute.header.type = Host::LayerAttribute;
        attribute.header.uniName = &uniName;
        error = ACAPI_Attribute_Create(&attribute);
    }
    layer = error == NoError ? attribute.header.index : 0;
    return error;
}

} // namespace KorvexBase
