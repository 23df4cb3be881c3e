/*
 * Reads the parts of an element record that do not depend on the element's kind, and translates
 * between host codes and record values. ReadElementCommon drives the work: it fetches the element
 * by its id, checks the type, fills the header and then runs the reads the flags ask for. Ids are
 * GUID texts in the record and API_Guid values towards the host, with GuidText and GuidOf
 * converting between them. Failed reads throw KXException with the host's code, apart from the
 * codes accepted as missing data and the solid links, which are skipped.
 */
#include "Handlers/ElementCommonReader.h"

#include "ACUtils.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "BaseClient/ElementUserData.h"
#include "Diagnostics/exceptions.h"
#include "Elements/TElementInfo.h"
#include "GS/Guid.h"
#include "Handlers/ElementQuantityData.h"
#include "Handlers/IFCUserDataAC.h"
#include "HostUtils/HostElementTypes.h"

namespace {

// The renovation statuses of the host and the record's values; other statuses
// leave the record's value as it was.
struct RenovationCode {
    // Two host statuses share the record value ENew, so the table can be read from host to record
    // but not back.
    Int16 host;
    int32_t record;
};
constexpr RenovationCode Renovations[] = {
    {Host::RenovationNew, TElementInfoHeader::ENew},
    {Host::RenovationNewAlternative, TElementInfoHeader::ENew},
    {Host::RenovationExisting, TElementInfoHeader::EExisting},
    {Host::RenovationDemolished, TElementInfoHeader::EDemolished},
    {Host::RenovationUndefined, TElementInfoHeader::EUndefined},
};

// The solid operations of the host and the record's values; others subtract.
struct SolidOperationCode {
    // One row per operation lets the table be read both ways: SolidOperationOf goes from host to
    // record, SolidOperationHostCode back. Both stop at the first match, so a second row with the
    // same value on one side would not be reached from that side.
    GSType host;
    int32_t record;
};
constexpr SolidOperationCode SolidOperationCodes[] = {
    {FourCharCode("SSUB"), TSolidInfo::ESubtract},
    {FourCharCode("SSUU"), TSolidInfo::ESubtractUp},
    {FourCharCode("SSUD"), TSolidInfo::ESubtractDown},
    {FourCharCode("SINT"), TSolidInfo::EIntersect},
    {FourCharCode("SADD"), TSolidInfo::EAdd},
};

int32_t SolidOperationOf(GSType host)
{
    for (const SolidOperationCode& code : SolidOperationCodes)
        if (code.host == host)
            return code.record;
    return TSolidInfo::ESubtract;
}

} // namespace

GSType SolidOperationHostCode(int32_t operation)
{
    for (const SolidOperationCode& code : SolidOperationCodes)
        if (code.record == operation)
            return code.host;
    return FourCharCode("SSUB");
}

namespace {

// The link of the target and the operator as a record entry naming `other`;
// false when its flags or operation cannot be read.
bool ReadLink(const API_Guid& target, const API_Guid& op, const API_Guid& other, TSolidInfo& info)
{
    // The host is asked with the target first and the operator second; `other` takes no part in
    // the query and only names the end to record. The entry is not touched until both reads have
    // succeeded.
    GSFlags flags = 0;
    GSType operation = 0;
    if (ACAPI_Element_SolidLink_GetFlags(target, op, &flags) != NoError ||
        ACAPI_Element_SolidLink_GetOperation(target, op, &operation) != NoError)
        return false;
    info.element = GuidText(other).c_str();
    info.operation = SolidOperationOf(operation);
    info.ignore_holes = (flags & Host::SolidLinkIgnoreHoles) != 0;
    info.operator_attributes = (flags & Host::SolidLinkOperatorAttributes) != 0;
    return true;
}

// The user-data reads that leave the record's user data as the read left it.
bool IsAcceptedUserDataResult(int result)
{
    // An element without user data is an ordinary case, so these codes let the read go on; another
    // code makes ReadElementCommon throw.
    return result == NoError || result == APIERR_NOUSERDATA || result == APIERR_BADID || result == APIERR_BADINDEX;
}

void ReadGeometry(const API_Element& element, TElementInfo& info, int flags)
{
    info.geometry.outside_normal = CACUtils::GetWallNormal(element);
    // Materials are gathered only when the attributes are asked for along with the geometry;
    // otherwise a null list is passed.
    std::vector<MaterialStruct>* materials =
        (flags & ElementHandlerBase::FlagAttributes) != 0 ? &info.geometry.materials : nullptr;
    const GSErrCode error = CACUtils::GatherElementGeometry(element.header.guid, info.geometry.shapes, materials);
    if (error != NoError)
        throw KXException(error, "Failed to gather element geometry");
}

void ReadQuantities(const API_Element& element, ElementHandler::TQuantityData& quantities, int& flags)
{
    const GSErrCode error = quantities.Request(element.header.guid);
    if (error == NoError)
        return;
    // The flags belong to the caller, so the cleared bit is visible after the return. Bad
    // parameters end there, while another error is thrown as well.
    flags &= ~ElementHandlerBase::FlagQuantities;
    if (error != APIERR_BADPARS)
        throw KXException(error, "Failed to gather element quantitites");
}

} // namespace

std::string GuidText(const API_Guid& guid)
{
    return GS::Guid(guid).ToString();
}

API_Guid GuidOf(const std::string& text)
{
    GS::Guid guid;
    guid.ConvertFromString(text);
    return guid.ToAPIGuid();
}

void FillElementHeader(const API_Element& element, TElementInfoHeader& header)
{
    const Host::ElementHeader& head = element.header;
    header.floor = head.story;
    header.group = GuidText(head.group).c_str();
    header.hotlink = GuidText(head.hotlink).c_str();
    header.layer = head.layer;
    header.renovation_filter = GuidText(head.renovationFilter).c_str();
    for (const RenovationCode& code : Renovations)
        if (code.host == head.renovation)
            header.renovation = code.record;
    header.team_lock = head.lockId;
    header.team_owner = head.reservationOwner;
}

void ReadSolidOperations(const API_Guid& guid, TSolidOperations& operations)
{
    // The element is the target in this first list and the operator in the second, so the first
    // two arguments of ReadLink change places while the far end is the one recorded. If slab B
    // cuts wall A, reading A lists B among the operators, and reading B lists A among the targets.
    GS::Array<API_Guid> operators;
    if (ACAPI_Element_SolidLink_GetOperators(guid, &operators) == NoError) {
        for (const API_Guid& op : operators) {
            TSolidInfo info;
            if (ReadLink(guid, op, op, info))
                operations.operators.push_back(info);
        }
    }
    // Asked for even when the operators could not be listed; the two lists do not depend on each
    // other.
    GS::Array<API_Guid> targets;
    if (ACAPI_Element_SolidLink_GetTargets(guid, &targets) == NoError) {
        for (const API_Guid& target : targets) {
            TSolidInfo info;
            if (ReadLink(target, guid, target, info))
                operations.targets.push_back(info);
        }
    }
}

namespace {

// The element the id names, read by its GUID alone: the host answers an element
// of any type so.
GSErrCode ReadElementById(const std::string& id, API_Element& element)
{
    // Reset first, so that values a caller left in the element cannot reach the host as further
    // search keys.
    element = API_Element{};
    element.header.guid = GuidOf(id);
    return ACAPI_Element_Get(&element, 0);
}

} // namespace

void GetElementOfType(const std::string& id, Int32 hostType, API_Element& element)
{
    GSErrCode error = ReadElementById(id, element);
    // The type is compared only after a successful read, because until then the head holds nothing
    // but the GUID.
    if (error == NoError && element.header.type != hostType)
        error = APIERR_BADID;
    if (error != NoError)
        throw KXException(error, "Failed to get element data");
}

bool NamesElementOfType(const std::string& id, Int32 hostType)
{
    API_Element element;
    return ReadElementById(id, element) == NoError && element.header.type == hostType;
}

void ReadElementCommon(ElementHandler&, API_Element& element, ElementHandler::TQuantityData& quantities,
    TElementInfo& info, int& flags)
{
    // Has to come first: the steps below work from the GUID and head filled here, and a wrong id
    // ends the read before the record is changed.
    GetElementOfType(static_cast<const char*>(info.header.id), HostElementTypeOf(info.header.type), element);
    FillElementHeader(element, info.header);
    // Each of the following steps depends on its own flag; a part that is not asked for stays as
    // it was in the record passed in.
    if ((flags & ElementHandlerBase::FlagUserData) != 0) {
        const int result = GetElementUserData(element.header.guid, info.user_data);
        if (!IsAcceptedUserDataResult(result))
            throw KXException(result, "Failed to get element user data");
    }
    if ((flags & ElementHandlerBase::FlagGeometry) != 0)
        ReadGeometry(element, info, flags);
    if ((flags & ElementHandlerBase::FlagQuantities) != 0)
        ReadQuantities(element, quantities, flags);
    if ((flags & ElementHandlerBase::FlagIfc) != 0) {
        const int result = ReadElementIfcData(element.header, info.ifc);
        // Bad parameters are taken as an element without IFC data. Unlike the quantities, this
        // leaves the flag set.
        if (result != NoError && result != APIERR_BADPARS)
            throw KXException(result, "Failed to gather element IFC parameters");
    }
    if ((flags & ElementHandlerBase::FlagSolidOperations) != 0)
        ReadSolidOperations(element.header.guid, info.solid_operations);
}
