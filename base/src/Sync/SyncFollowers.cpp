/*
 * Brings followers into step with their parents and keeps the registry of who follows whom up to
 * date. SyncFollowers is the centre: it takes in the element's own record, which may first pull
 * the element's parent in the same way, then updates the registered followers through FollowOne
 * and, if asked, goes on to the hosted openings. These calls recurse, so the shared Guards
 * remember which elements are in progress and which have led already, and that stops loops and
 * repeats. Between BeginBatch and EndBatch that memory of who led spans several calls.
 */
#include "Sync/SyncFollowers.h"

#include <set>
#include <vector>

#include "Api/ErrorCodes.h"
#include "Binding/OwnResources.h"
#include "GS/Blocks.h"
#include "Services/ElementDeletion.h"
#include "Sync/FollowerUpdate.h"
#include "Sync/LibraryPartSwap.h"
#include "Sync/ProjectRebuild.h"
#include "Sync/SyncRecord.h"
#include "Sync/SyncRegistry.h"
#include "Sync/TopTexture.h"

namespace KorvexBase::Sync {

namespace {

constexpr Int32 kLastElementType = 69;
constexpr char kUndoName[] = "Synchronise followers";

struct Guards {
    std::set<API_Guid> active; // being synchronised in the running call
    std::set<API_Guid> led;    // led their followers in this batch
    bool inBatch = false;
};

Guards& State()
{
    static Guards guards;
    return guards;
}

// Marks the element as being synchronised while it lives. Outside a batch a
// call that ends is its own batch.
class ActiveMark {
public:
    explicit ActiveMark(const API_Guid& element) : m_element(element) { State().active.insert(element); }
    ~ActiveMark()
    {
        State().active.erase(m_element);
        // Nested calls leave the outer elements in active, so led is forgotten only when the
        // outermost call ends; clearing it earlier would let an element lead twice within one
        // call.
        if (State().active.empty() && !State().inBatch)
            State().led.clear();
    }
    ActiveMark(const ActiveMark&) = delete;
    ActiveMark& operator=(const ActiveMark&) = delete;

private:
    API_Guid m_element;
};

bool IsFollowerOpening(Int32 type)
{
    return type == Host::WindowElement || type == Host::DoorElement || type == Host::SkylightElement;
}

// Step one: the element's own record into the registry; an enabled record
// pulls its parent's followers (the element among them) into step first.
void TakeOwnRecord(const API_Guid& element)
{
    const std::optional<ElementSynchronisationInfo> record = ReadSyncRecord(element);
    if (!record)
        return;
    if (!record->IsEnabled()) {
        Registry().RemoveFollower(element);
        return;
    }
    if (!Registry().Overwrite(*record))
        Registry().Insert(*record);
    const std::optional<API_Guid> parent = GuidOf(record->parent);
    // A parent that is being synchronised, or led its followers in this batch
    // already, is not pulled again.
    if (!parent || *parent == element || State().active.count(*parent) != 0 || State().led.count(*parent) != 0)
        return;
    // This climbs the chain, as the parent's call takes in its own record first. If A follows B
    // and B follows A, a call for A marks A and pulls B; B finds A active and does not pull it,
    // but still updates A as its follower, after which A leads B.
    SyncFollowers(*parent, false, false);
    RebuildCurrent();
}

std::optional<API_Element> ReadElement(const API_Guid& guid)
{
    API_Element element;
    element.header.guid = guid;
    if (ACAPI_Element_Get(&element, 0) != NoError)
        return std::nullopt;
    return element;
}

// The host's resize edit with ratio 1, which makes an object take its new size.
void ResizeInPlace(const API_Element& follower)
{
    GSHandle handle = GS::NewHandle(sizeof(Host::ElementHeader));
    if (handle == nullptr)
        return;
    auto** headers = reinterpret_cast<Host::ElementHeader**>(handle);
    **headers = follower.header;
    Host::EditParameters edit;
    edit.kind = Host::EditResize;
    // The end is the same point as the origin, which keeps the ratio at 1: an object at (4, 2, 0)
    // gets that point as begin and (5, 2, 0) for the other two. A failed edit is reported but does
    // not fail the synchronisation.
    edit.begin = follower.object.position;
    edit.origin = {follower.object.position.x + 1.0, follower.object.position.y, follower.object.position.z};
    edit.end = edit.origin;
    if (const GSErrCode error = ACAPI_Element_Edit(headers, 1, &edit); error != NoError) {
        DBPrintf("%s: %s", "ACAPI_Element_Edit (resize)", Host::ErrorName(error).c_str());
        Host_Beep();
    }
    GS::DisposeHandle(handle);
}

// One follower brought into step with its parent; NoError or the code of the
// change that failed.
GSErrCode FollowOne(const ParentData& parent, const ElementSynchronisationInfo& record, bool topTextureOnly,
    GSErrCode& last)
{
    const Measures measures = MeasureParent(parent, record);
    const Host::Coord3 position = ParentPosition(parent, measures, record);
    const std::optional<API_Guid> guid = GuidOf(record.elementId);
    std::optional<API_Element> follower = guid ? ReadElement(*guid) : std::nullopt;
    // A record without a usable id, or an element that cannot be read, counts as success, so the
    // remaining followers still get their turn.
    if (!follower)
        return NoError;
    FollowerChange change;
    if (!topTextureOnly) {
        // The library part is swapped before the update, so that UpdateFollower works on a record
        // that already carries the new part.
        if (record.preserveType)
            if (const GSErrCode error = PreserveLibraryPart(*follower, record.preservedType); error != NoError)
                return error;
        std::optional<API_Element> owner;
        if (IsFollowerOpening(follower->header.type))
            owner = ReadElement(follower->opening.owner);
        change = UpdateFollower(*follower, owner, record, parent.element, measures, position, &StoryLevel);
    }
    if (record.syncTopTexture && follower->header.type == Host::MeshElement)
        last = RecutTopTexture(*follower, measures.heading,
            topTextureOnly ? position : OffsetPosition(record, measures, position));
    if (topTextureOnly || (change.mask == 0 && !record.syncLength))
        return NoError;
    // A mask of 0 gets here only when the record synchronises the length. The change is then sent
    // with ChangeLength, so that an object still reaches the resize.
    const UInt32 mask = change.mask != 0 ? change.mask : static_cast<UInt32>(Host::ChangeLength);
    if (const GSErrCode error = ACAPI_Element_Change(&*follower, mask, nullptr, 0); error != NoError)
        return error;
    last = NoError;
    if (record.syncLength && follower->header.type == Host::ObjectElement)
        ResizeInPlace(*follower);
    if (change.rebuild)
        last = RebuildProject();
    return NoError;
}

GSErrCode LeadFollowers(const API_Guid& element, const std::vector<ElementSynchronisationInfo>& records,
    bool topTextureOnly, GSErrCode& last)
{
    const std::optional<ParentData> parent = ReadParent(element);
    if (!parent)
        return NoError;
    // The parent is read once and measured again for each record. The first change that fails ends
    // the loop, and later followers stay as they are.
    for (const ElementSynchronisationInfo& record : records) {
        // An element never leads itself.
        if (GuidOf(record.elementId) == element)
            continue;
        if (const GSErrCode error = FollowOne(*parent, record, topTextureOnly, last); error != NoError)
            return error;
    }
    return NoError;
}

GSErrCode SyncHosted(const API_Guid& element, bool topTextureOnly, GSErrCode& last)
{
    GS::Array<API_Guid> hosted;
    if (ACAPI_Element_GetConnectedElements(element, Host::NoElement, &hosted) != NoError)
        return NoError;
    for (const API_Guid& opening : hosted) {
        const GSErrCode result = SyncFollowers(opening, true, topTextureOnly);
        // Having no followers or no top texture is an answer, not a failure, so neither code
        // replaces the result held so far.
        if (result != kNoFollowers && result != kNoTopTexture)
            last = result;
    }
    return NoError;
}

// The element's record, when it is enabled or targets the element itself.
std::optional<ElementSynchronisationInfo> RecordOfItsOwn(const API_Guid& element)
{
    std::optional<ElementSynchronisationInfo> record = ReadSyncRecord(element);
    if (record && (record->IsEnabled() || TargetsItself(*record)))
        return record;
    return std::nullopt;
}

} // namespace

GSErrCode RebuildSyncRegistry()
{
    const FloorPlanScope floorPlan;
    Registry().Clear();
    bool anyOwnRecord = false;
    for (Int32 type = 1; type <= kLastElementType; ++type) {
        GS::Array<API_Guid> elements;
        if (ACAPI_Element_GetElemList(type, &elements, 0, 0, API_Guid{}) != NoError)
            continue;
        for (const API_Guid& guid : elements) {
            Host::ElementHeader header;
            header.type = type;
            header.guid = guid;
            ACAPI_Element_AttachObserver(&header, 0);
            const std::optional<ElementSynchronisationInfo> record = RecordOfItsOwn(guid);
            if (!record)
                continue;
            // A disabled record that targets its own element counts here too: it stays out of the
            // registry but still asks for the final rebuild.
            anyOwnRecord = true;
            if (record->IsEnabled())
                Registry().Insert(*record);
        }
    }
    return anyOwnRecord ? RebuildProject() : NoError;
}

void ClearSyncRegistry()
{
    Registry().Clear();
}

GSErrCode SyncFollowers(const API_Guid& element, bool withHosted, bool topTextureOnly)
{
    if (State().active.count(element) != 0)
        return NoError;
    const ActiveMark mark(element);
    const FloorPlanScope floorPlan;
    TakeOwnRecord(element);
    // TakeOwnRecord has to run before this, as it can change the registry. The list is a local
    // copy, so nested calls that alter the registry do not disturb the loop over it.
    const std::vector<ElementSynchronisationInfo> records = Registry().Followers(element);
    if (records.empty() && !withHosted)
        return kNoFollowers;
    if (topTextureOnly && (records.empty() || !records.front().syncTopTexture))
        return kNoTopTexture;
    // An element leads at most once per batch; a repeated call ends here with NoError. It is
    // entered before its followers are updated, so calls nested in that work find it too.
    if (!State().led.insert(element).second)
        return NoError;
    GSErrCode last = NoError;
    if (const GSErrCode error = LeadFollowers(element, records, topTextureOnly, last); error != NoError)
        return error;
    if (withHosted)
        SyncHosted(element, topTextureOnly, last);
    return last;
}

GSErrCode DeleteFollowers(const API_Guid& element)
{
    // The registry forgets the element as parent and as follower before anything is deleted; from
    // then on the returned records are what the followers are found by.
    const std::vector<ElementSynchronisationInfo> followers = Registry().RemoveParent(element);
    Registry().RemoveFollower(element);
    std::vector<API_Guid> doomed;
    for (const ElementSynchronisationInfo& record : followers) {
        const std::optional<API_Guid> guid = GuidOf(record.elementId);
        // Followers deleted with their parent are gone already.
        if (record.syncExistence && guid && ReadElement(*guid))
            doomed.push_back(*guid);
    }
    if (doomed.empty())
        return NoError;
    return DeleteElements(doomed, Host::NoElement);
}

GSErrCode RefreshMeshFollowers()
{
    GS::Array<API_Guid> meshes;
    if (ACAPI_Element_GetElemList(Host::MeshElement, &meshes, 0, 0, API_Guid{}) != NoError)
        return NoError;
    std::vector<API_Guid> leading;
    for (const API_Guid& mesh : meshes)
        if (RecordOfItsOwn(mesh))
            leading.push_back(mesh);
    if (leading.empty())
        return NoError;
    GSErrCode last = NoError;
    // Outside an element notification the changes need an undo step of their own.
    ACAPI_CallUndoableCommand(GS::UniString::FromUtf8(kUndoName), [&leading, &last]() {
        for (const API_Guid& mesh : leading) {
            const GSErrCode result = SyncFollowers(mesh, false, false);
            if (result != kNoFollowers)
                last = result;
        }
        // The command answers NoError even if a mesh failed, so the undo step keeps the changes
        // made to the others; the results go out through last.
        return GSErrCode(NoError);
    });
    return last;
}

// The flag is not a counter, so batches do not nest: an inner EndBatch would end the outer batch
// as well.
void BeginBatch()
{
    State().inBatch = true;
    State().led.clear();
}

void EndBatch()
{
    State().inBatch = false;
    State().led.clear();
}

} // namespace KorvexBase::Sync
