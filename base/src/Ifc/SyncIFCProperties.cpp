/*
 * Brings the IFC properties of one element in line with its composite and records in the element's
 * user data what was applied. SyncIFCProperties reads that data, compares the element with the
 * composite applied last, lets Decide settle D while it is undecided, and then has Apply or
 * Desynchronise carry it out. Flags and composite index are written back at the end, so the next
 * run can tell synced properties from the user's own. D lives in g_decision and is shared by
 * successive calls: what is settled for one element rules the following ones until
 * ResetIfcSyncDecisionOfBatch runs.
 */
#include "Ifc/SyncIFCProperties.h"

#include <string>
#include <vector>

#include "Api/AttributeTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Config/KXLogger.h"
#include "Formats/KXXMLUtils.h"
#include "GS/Blocks.h"
#include "Ifc/IFCElementUserData.h"
#include "Ifc/IfcPropertyBuilder.h"
#include "Ifc/IfcPropertyEquality.h"
#include "Ifc/IfcSyncQuestions.h"
#include "Services/StoredData.h"
#include "UserData/KorvexUserData.h"
#include "UserData/ProjectSettings.h"
#include "UserData/ProjectSettingsImpl.h"

namespace KorvexBase {

namespace {

constexpr char kElementBlock[] = "IFCProperties";
constexpr char kSyncAttribute[] = "SyncFromAttributes";
constexpr char kSyncedComposite[] = "IFCSyncedComposite";
constexpr char kDefaultRule[] = "DEFAULT_IFC_SYNC_OP";
constexpr int kDefaultRuleValue = kSyncAskEach;

int g_decision = kSyncUndecided;

// The document of user data the host read (taking its handle); empty when the
// read failed. False when data was read that is newer or does not parse: the
// document is empty then too, and must not be stored over the data.
template <typename Stored>
bool ParseStored(GSErrCode error, Stored& stored, KorvexUserData& data)
{
    const OwnedHandle owned(stored.dataHdl);
    // The block is copied by its size because it need not end in a NUL, which the parser's c_str()
    // argument must have.
    const std::string text =
        owned.Get() == nullptr ? std::string() : std::string(*owned.Get(), GS::GetHandleSize(owned.Get()));
    // The order of the tests matters: the version means something only after a successful read,
    // and newer data is turned away before it is parsed.
    if (error == NoError && stored.dataVersion <= kDataVersion && data.ReadFromMemory(text.c_str()) == 0)
        return true;
    data.MakeDefault();
    // A failed read gives true, since there is then no data that storing could overwrite. Reaching
    // this line with NoError means that data exists but was not understood, which gives false.
    return error != NoError;
}

// False when the element's stored user data cannot be taken in (see ParseStored).
bool ReadElementData(const API_Guid& guid, KorvexUserData& data)
{
    Host::ElementHeader header;
    header.guid = guid;
    API_ElementUserData stored;
    return ParseStored(ACAPI_Element_GetUserData(&header, &stored, 0), stored, data);
}

GSErrCode WriteElementData(const API_Guid& guid, const KorvexUserData& data)
{
    std::string text;
    data.Serialize(text);
    Host::ElementHeader header;
    header.guid = guid;
    // Stamped with the same kDataVersion that ParseStored compares against, so data written here
    // passes the version test when it is read again.
    API_ElementUserData stored{kDataVersion, kPlatformSign, kUserDataFlags, nullptr};
    if (const GSErrCode error = NewDataHandle(text, stored.dataHdl); error != NoError)
        return error;
    const OwnedHandle owned(stored.dataHdl);
    return ACAPI_Element_SetUserData(&header, &stored);
}

void ReadCompositeData(Int32 index, KorvexUserData& data)
{
    Host::AttributeHeader header;
    header.type = Host::CompositeAttribute;
    header.index = static_cast<Int16>(index);
    API_AttributeUserData stored;
    // The result can be ignored because composite data is not written back here; data that cannot
    // be taken in leaves an empty document.
    ParseStored(ACAPI_Attribute_GetUserData(&header, &stored), stored, data);
}

// The composite index of a wall, slab, roof or shell of composite structure; else 0.
Int32 CompositeOf(const API_Guid& guid)
{
    API_Element element;
    element.header.guid = guid;
    if (ACAPI_Element_Get(&element, 0) != NoError)
        return 0;
    switch (element.header.type) {
    case Host::WallElement:
        // The composite field is read only for composite structure; with another structure the
        // element counts as having no composite.
        return element.wall.structure == Host::CompositeStructure ? element.wall.composite : 0;
    case Host::SlabElement:
        return element.slab.structure == Host::CompositeStructure ? element.slab.composite : 0;
    case Host::RoofElement:
        return element.roof.structure == Host::CompositeStructure ? element.roof.composite : 0;
    case Host::ShellElement:
        return element.shell.structure == Host::CompositeStructure ? element.shell.composite : 0;
    default:
        return 0;
    }
}

// Index 0 stands for no composite: the host is not asked and the list is built from a fresh
// document.
std::vector<API_IFCProperty> CompositeProperties(Int32 index)
{
    KorvexUserData data;
    if (index != 0)
        ReadCompositeData(index, data);
    return BuildHostProperties(data);
}

std::wstring Wide(const GS::UniString& text)
{
    return KXXMLUtils::Utf8ToWchar(text.ToUtf8().c_str());
}

// Built from the set name and the property name, the same pair that SameProperty compares, so a
// flag finds its property whatever its value is.
std::string FlagKey(const API_IFCProperty& property)
{
    return IFCElementUserData::FlagKey(Wide(property.head.propertySetName), Wide(property.head.propertyName));
}

bool FlaggedSynced(const IFCElementUserData& flags, const API_IFCProperty& property)
{
    // A missing flag and a flag of 0 both mean the property is not synced; only 1 marks it as
    // coming from the composite.
    return flags.GetUniquePropertyValue(FlagKey(property).c_str(), 0) == 1;
}

void Flag(IFCElementUserData& flags, const API_IFCProperty& property, int value)
{
    flags.SetUniquePropertyValue(FlagKey(property).c_str(), value);
}

// Whether some synced property of the applied list differs on the element or is gone.
bool SyncedPropertiesChanged(const std::vector<API_IFCProperty>& applied, const IFCElementUserData& flags,
    const std::vector<API_IFCProperty>& onElement)
{
    for (const API_IFCProperty& property : applied) {
        // Properties without the flag belong to the user, so a difference in them is no change to
        // a synced property.
        if (!FlaggedSynced(flags, property))
            continue;
        const API_IFCProperty* current = FindSame(onElement, property);
        if (current == nullptr || !EqualProperties(property, *current))
            return true;
    }
    return false;
}

int DefaultRule()
{
    ProjectSettings settings;
    return settings().GetPropertyAsInt(kDefaultRule, kDefaultRuleValue);
}

void RememberRule(int decision)
{
    ProjectSettings settings;
    settings().SetProperty(kDefaultRule, decision);
}

// Called only while D is undecided. The question is meant for edits under an unchanged composite;
// after a change of composite, say from 4 to 7, differences do not lead to it and the project's
// rule decides. Without permission to ask, the composite wins.
void Decide(bool changed, bool sameComposite, bool ask)
{
    if (!(changed && sameComposite)) {
        g_decision = DefaultRule();
        return;
    }
    if (!ask) {
        g_decision = kSyncDerive;
        return;
    }
    switch (AskCustomizedProperty()) {
    case CustomizedAnswer::KeepSynced:
        g_decision = kSyncDerive;
        break;
    case CustomizedAnswer::Desync:
        g_decision = kSyncDesync;
        break;
    // Closing the question leaves D undecided, so this element's properties stay as they are and
    // the next changed element asks again.
    default:
        break;
    }
}

// A conflict while D asks each time: the conflict question decides for the rest of the batch.
void DecideConflict()
{
    bool remember = false;
    // Every answer but Derive, closing included, keeps the user's value. D is no longer
    // kSyncAskEach afterwards, so later conflicts raise no question.
    g_decision = AskConflictingProperty(remember) == ConflictAnswer::Derive ? kSyncDerive : kSyncKeepUsers;
    // Stores 2 or 3 as the project's rule, which DefaultRule returns when a later batch decides.
    if (remember)
        RememberRule(g_decision);
}

// D is 1, 2 or 3: the synced properties go, then the composite's are applied.
GSErrCode Apply(const API_Guid& guid, std::vector<API_IFCProperty>& onElement, IFCElementUserData& flags,
    const std::vector<API_IFCProperty>& composite)
{
    // Synced properties leave both the element and the list, so what FindSame finds further down
    // is the user's own. Example: the composite has A=1 and B=2, the element a flagged A=5 and an
    // unflagged B=7. A is removed and set to 1 without a conflict. B conflicts: D=2 keeps 7 with
    // flag 0, D=3 sets 2 with flag 1.
    std::vector<API_IFCProperty> kept;
    for (const API_IFCProperty& property : onElement) {
        if (FlaggedSynced(flags, property))
            ACAPI_Element_RemoveIFCProperty(guid, property);
        else
            kept.push_back(property);
    }
    onElement = std::move(kept);
    // Must come after the loop above, which still needs the old flags. Taking the first flag anew
    // each time avoids stepping on from one that was just cleared.
    while (const TiXmlElement* flag = flags.GetFirstUniqueProperty())
        flags.ClearUniqueProperty(flag->Value());
    for (const API_IFCProperty& property : composite) {
        const API_IFCProperty* current = FindSame(onElement, property);
        const bool conflict = current != nullptr && !EqualProperties(property, *current);
        // The answer changes D at once, so the test below already applies it to the conflict that
        // raised the question.
        if (conflict && g_decision == kSyncAskEach)
            DecideConflict();
        if (conflict && g_decision == kSyncKeepUsers) {
            // With flag 0 the next run treats the property as the user's and does not remove it.
            Flag(flags, property, 0);
            continue;
        }
        if (const GSErrCode error = ACAPI_Element_SetIFCProperty(guid, property); error != NoError)
            return error;
        Flag(flags, property, 1);
    }
    return NoError;
}

// D is 5: synced properties the user changed are no longer synced.
void Desynchronise(const std::vector<API_IFCProperty>& onElement, IFCElementUserData& flags,
    const std::vector<API_IFCProperty>& composite)
{
    // Changes flags only, not the element's properties. A property that still equals the
    // composite's keeps its flag and stays synced.
    for (const API_IFCProperty& property : composite) {
        if (!FlaggedSynced(flags, property))
            continue;
        const API_IFCProperty* current = FindSame(onElement, property);
        if (current == nullptr || !EqualProperties(property, *current))
            Flag(flags, property, 0);
    }
}

} // namespace

void ResetIfcSyncDecisionOfBatch()
{
    // Decide runs only while D is undecided, so without this reset an answer given in one batch
    // would also rule the next.
    g_decision = kSyncUndecided;
}

GSErrCode SyncIFCProperties(const API_Guid& guid, bool force, bool ask)
{
    // Forcing overrides even a suspended D, and kSyncDerive then stays in place for the calls that
    // follow until the reset.
    if (force)
        g_decision = kSyncDerive;
    else if (g_decision == kSyncSuspended)
        return NoError;

    KorvexUserData element;
    if (!ReadElementData(guid, element)) {
        KX_LOG_AS(true, "SyncIFCProperties", "The element's user data is newer or unreadable; it is left alone");
        return NoError;
    }
    TiXmlElement& block = element.GetData(kElementBlock);
    // A missing attribute means the element is synchronised. One that is present but no integer
    // counts as 0, and only the value 1 goes on.
    int sync = 1;
    if (block.Attribute(kSyncAttribute) != nullptr && block.QueryIntAttribute(kSyncAttribute, &sync) != TIXML_SUCCESS)
        sync = 0;
    if (sync != 1)
        return NoError;

    const Int32 composite = CompositeOf(guid);
    IFCElementUserData flags(block);
    // 0 when no composite has been recorded for the element yet.
    const Int32 synced = element.GetProperties().GetUniquePropertyValue(kSyncedComposite, 0);

    GS::Array<API_IFCProperty> hostProperties;
    if (const GSErrCode error = ACAPI_Element_GetIFCProperties(guid, false, &hostProperties); error != NoError)
        return error;
    std::vector<API_IFCProperty> onElement(hostProperties.begin(), hostProperties.end());

    const std::vector<API_IFCProperty> applied = CompositeProperties(composite);
    // The element is compared with the composite applied last, not with the one about to be
    // applied. With synced 4 and composite 7, the list of 4 is built for the comparison while
    // `applied` holds that of 7. With synced 0 there is nothing to compare.
    const bool changed = synced != 0 &&
        SyncedPropertiesChanged(synced == composite ? applied : CompositeProperties(synced), flags, onElement);
    if (g_decision == kSyncUndecided)
        Decide(changed, synced == composite, ask);
    // The check at the top sees only a D left by an earlier call; this one also catches a negative
    // value just taken from the project's settings. Nothing is stored then.
    if (g_decision < 0)
        return NoError;

    // kSyncLeave and a D still undecided match neither branch: properties and flags stay, and only
    // the composite index is brought up to date.
    if (g_decision == kSyncAskEach || g_decision == kSyncKeepUsers || g_decision == kSyncDerive) {
        if (const GSErrCode error = Apply(guid, onElement, flags, applied); error != NoError)
            return error;
    } else if (g_decision == kSyncDesync) {
        Desynchronise(onElement, flags, applied);
    }
    // An index of 0 is stored too, so an element that lost its composite starts the next run with
    // nothing to compare.
    element.GetProperties().SetUniquePropertyValue(kSyncedComposite, static_cast<int>(composite));
    return WriteElementData(guid, element);
}

} // namespace KorvexBase
