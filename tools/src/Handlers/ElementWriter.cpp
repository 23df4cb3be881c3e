/*
 * Carries an element record into the host in two phases that share one element and memo. The
 * prepare functions load an existing element or the type's defaults and lay the record's header
 * over them; the apply functions then change or create the element, release the memos, and add
 * user data and solid links as the flags ask. The GUID in the element's header links the phases:
 * it names the element to change, and after a creation the later steps use it to find the new
 * element. An element is treated as existing exactly when its record has an id.
 */
#include "Handlers/ElementWriter.h"

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "BaseClient/ElementUserData.h"
#include "Diagnostics/exceptions.h"
#include "Elements/TElementInfo.h"
#include "Handlers/ElementCommonReader.h"
#include "Library/utils.h"
#include "UserData/ElementSynchronisationInfo.h"
#include "UserData/KorvexUserData.h"

namespace {

// Every part of an element's memo.
constexpr UInt64 AllMemoParts = 0x7FFFFFBFFFFFFF;
constexpr char ElementSynchronisationBlock[] = "ElementSynchronisation";
constexpr char NotEditable[] = "Element is not editable. Most likely due to locked or hidden layer.";

// The renovation statuses the record's values are written as.
constexpr Int16 RenovationStatusOf(int32_t renovation, Int16 current)
{
    switch (renovation) {
    case TElementInfoHeader::EUndefined: return Host::RenovationUndefined;
    // Both host statuses read as new: one of them is kept as it is.
    case TElementInfoHeader::ENew:
        // An element whose current status is anything but RenovationNew, for example existing,
        // gets the alternative new status.
        return current == Host::RenovationNew ? current : Int16(Host::RenovationNewAlternative);
    case TElementInfoHeader::EExisting: return Host::RenovationExisting;
    case TElementInfoHeader::EDemolished: return Host::RenovationDemolished;
    // A value outside the four known ones leaves the host's status untouched.
    default: return current;
    }
}

bool HasId(const TElementInfo& info)
{
    return static_cast<bool>(info.header.id);
}

// The element of the host type that the record's id names, with every part of its memo.
void GetExisting(Int32 type, const TElementInfo& info, API_Element& element, API_ElementMemo& memo)
{
    // The element comes first because its header supplies the GUID the memo is asked for.
    GetElementOfType(static_cast<const char*>(info.header.id), type, element);
    if (const GSErrCode error = ACAPI_Element_GetMemo(element.header.guid, &memo, AllMemoParts); error != NoError)
        throw KXException(error, "Failed to get element memo data");
}

void GetDefaults(API_Element& element, API_ElementMemo& memo, API_SubElement* subElement)
{
    if (const GSErrCode error = ACAPI_Element_GetDefaultsExt(&element, &memo, subElement); error != NoError)
        throw KXException(error, "Failed to get element default data");
}

void Prepare(Int32 type, API_Element& element, API_ElementMemo& memo, API_SubElement* subElement,
    const TElementInfo& info)
{
    // The memo may still hold handles from an earlier use; they are released before the host fills
    // it again, or they would be lost.
    Host_DisposeMemo(&memo);
    element = API_Element{};
    // Clearing the element also clears its type, so the type is set afterwards; the request for
    // defaults relies on it.
    element.header.type = type;
    if (HasId(info))
        GetExisting(type, info, element, memo);
    else
        GetDefaults(element, memo, subElement);
    // Comes last so that the record's values replace those loaded from the host. The renovation
    // status also depends on the loaded one.
    WriteHeader(info.header, element.header);
}

// Changes or creates the element; the memos are released either way.
void Write(std::string& result, API_Element& element, API_ElementMemo& memo, API_SubElement* subElement, bool hasId)
{
    GSErrCode error = NoError;
    if (hasId) {
        // A change does not touch the result text; only a successful creation fills it.
        error = ACAPI_Element_ChangeExt(&element, &memo, Host::MemoTakeHeld, subElement, true);
    } else {
        error = ACAPI_Element_CreateExt(&element, &memo, subElement);
        if (error == NoError)
            result = GuidText(element.header.guid);
    }
    // The release stands before the error check so that a throw cannot skip it; the error code was
    // saved beforehand.
    Host_DisposeMemo(&memo);
    if (subElement != nullptr)
        Host_DisposeMemo(&subElement->memo);
    if (error != NoError)
        throw KXException(error, "Failed to modify / create element");
}

// The user data with its synchronisation block naming this element.
void StoreUserData(const API_Guid& guid, const KorvexUserData& data)
{
    // The caller's data is constant, so the GUID is put into a copy and the record keeps its own
    // block.
    KorvexUserData copy(data);
    if (copy.HasElementSynchronisation()) {
        const ElementSynchronisationInfo synchronisation = copy.GetElementSynchronisation(GuidText(guid));
        synchronisation.ToXml(copy.GetData(ElementSynchronisationBlock));
    }
    const int result = SetElementUserData(guid, copy);
    // This code gets its own text because the user can act on it, by unlocking or showing the
    // layer.
    if (result == APIERR_NOTEDITABLE)
        throw KXException(result, NotEditable);
    if (result != NoError)
        throw KXException(result, "Failed to set element user data");
}

GSFlags LinkFlags(const TSolidInfo& link)
{
    // The two options are independent bits: with both set the link gets both flags, with neither
    // it gets 0.
    GSFlags flags = 0;
    if (link.ignore_holes)
        flags |= Host::SolidLinkIgnoreHoles;
    if (link.operator_attributes)
        flags |= Host::SolidLinkOperatorAttributes;
    return flags;
}

void CreateLink(const API_Guid& target, const API_Guid& operatorElement, const TSolidInfo& link)
{
    const GSErrCode error = ACAPI_Element_SolidLink_Create(
        target, operatorElement, SolidOperationHostCode(link.operation), LinkFlags(link));
    // Tolerating an existing link lets a record be written again without failing on links made the
    // first time.
    if (error != NoError && error != APIERR_LINKEXIST)
        throw KXException(error, "Failed to modify / create element");
}

} // namespace

Int16 IndexOf(const TStringId& text)
{
    const long long index = CUtils::ToLongLong(static_cast<const char*>(text), 10, 0);
    // The check is made on the wide value, before narrowing: 40000 would otherwise become -25536,
    // and 70000 would become 4464.
    if (index < 0 || index > 32767)
        throw KXException(APIERR_BADINDEX, "Failed to prepare element parameters");
    return static_cast<Int16>(index);
}

void WriteHeader(const TElementInfoHeader& header, Host::ElementHeader& head)
{
    // The cast keeps only the low 16 bits without a range check, so a floor of 65537 would be
    // written as 1.
    head.story = static_cast<Int16>(header.floor);
    head.group = GuidOf(static_cast<const char*>(header.group));
    head.hotlink = GuidOf(static_cast<const char*>(header.hotlink));
    head.layer = static_cast<Int16>(header.layer);
    head.renovationFilter = GuidOf(static_cast<const char*>(header.renovation_filter));
    // The head's present status is passed in, so the head must already hold the host's values when
    // this is called.
    head.renovation = RenovationStatusOf(header.renovation, head.renovation);
}

void CreateSolidLinks(const API_Guid& guid, const TSolidOperations& operations)
{
    // The first GUID of a link is the element being cut or joined and the second the operator, so
    // the two loops pass this element in opposite places. A link that fails throws, and the links
    // before it remain.
    for (const TSolidInfo& target : operations.targets)
        CreateLink(GuidOf(static_cast<const char*>(target.element)), guid, target);
    for (const TSolidInfo& op : operations.operators)
        CreateLink(guid, GuidOf(static_cast<const char*>(op.element)), op);
}

void PrepareElement(ElementHandler&, Int32 type, API_Element& element, API_ElementMemo& memo, const TElementInfo& info)
{
    Prepare(type, element, memo, nullptr, info);
}

void PrepareOpeningElement(ElementHandler&, Int32 type, API_Element& element, API_ElementMemo& memo,
    API_SubElement& subElement, const TElementInfo& info)
{
    // The marker's memo is released before the record is cleared, since clearing would overwrite
    // its handles. The flags are set after clearing for the same reason.
    Host_DisposeMemo(&subElement.memo);
    subElement = API_SubElement{};
    subElement.flags = Host::SubElementMarker;
    Prepare(type, element, memo, &subElement, info);
}

void ApplyElement(ElementHandler&, std::string& result, int flags, API_Element& element, API_ElementMemo& memo,
    TElementInfo& info, int parameterStatus)
{
    // Write releases the memo on its own paths, but this exit never reaches it, so the memo is
    // released here.
    if (parameterStatus < 0) {
        Host_DisposeMemo(&memo);
        throw KXException(parameterStatus, "Failed to prepare element parameters");
    }
    // From here on the header's GUID names the written element, also when it has just been
    // created, so user data and links must follow this call.
    Write(result, element, memo, nullptr, HasId(info));
    if ((flags & ElementHandlerBase::FlagUserData) != 0)
        StoreUserData(element.header.guid, info.user_data);
    if ((flags & ElementHandlerBase::FlagSolidOperations) != 0)
        CreateSolidLinks(element.header.guid, info.solid_operations);
}

void ApplyOpeningElement(ElementHandler&, std::string& result, int flags, API_Element& element,
    API_ElementMemo& memo, API_SubElement& subElement, TElementInfo& info)
{
    Write(result, element, memo, &subElement, HasId(info));
    if ((flags & ElementHandlerBase::FlagUserData) != 0) {
        // Unlike the plain variant, there is no copy with a renewed synchronisation block, and a
        // locked element gets the general message with the host's code.
        if (const int error = SetElementUserData(element.header.guid, info.user_data); error != NoError)
            throw KXException(error, "Failed to set element user data");
    }
    if ((flags & ElementHandlerBase::FlagSolidOperations) != 0)
        CreateSolidLinks(element.header.guid, info.solid_operations);
}
