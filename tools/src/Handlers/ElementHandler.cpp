/*
 * Carries out the element operations of a request: listing, reading, writing and deleting,
 * together with lookups of story levels. HandleRequest switches to the floor plan, empties the
 * story levels and leaves the rest to the base class. Reads go through ReadElement, which runs the
 * shared steps and then the kind's own reader; writes go straight to the kind's writer or, for
 * kinds that cannot be written, return an empty string. The story levels are the state the lookups
 * share: they are loaded on first use and kept until the next request.
 */
#include "Handlers/ElementHandler.h"

#include <algorithm>
#include <memory>

#include <json/value.h>

#include "ACUtils.h"
#include "Attributes/HostHandleItems.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "GS/Blocks.h"
#include "Handlers/ElementCommonReader.h"
#include "Handlers/ElementKindReaders.h"
#include "Handlers/ElementKindWriters.h"
#include "Handlers/ElementQuantityData.h"
#include "HostUtils/HostElementTypes.h"
#include "HostUtils/TACUseDatabase.h"

namespace {

// The host's story settings flag that asks for the story levels.
constexpr std::uintptr_t StoryLevelsFlag = 0x10000000;

// The element-head records of a deletion, in the host's handle memory.
class HeadArray {
public:
    // The allocation can fail and leave a null handle, so IsValid has to be asked before Heads is
    // used.
    explicit HeadArray(std::size_t count)
        : m_handle(GS::NewHandle(count * sizeof(Host::ElementHeader)))
    {
    }
    // Covers the ways out that do not pass through Release, such as an exception while the heads
    // are being filled.
    ~HeadArray() { GS::DisposeHandle(m_handle); }
    // A copy would hold the same handle, and both destructors would free it.
    HeadArray(const HeadArray&) = delete;
    HeadArray& operator=(const HeadArray&) = delete;

    bool IsValid() const { return m_handle != nullptr; }
    // A handle points to a pointer to the block, so the record at index i is (*Heads())[i].
    Host::ElementHeader** Heads() const { return reinterpret_cast<Host::ElementHeader**>(m_handle); }
    // Frees it now; the destructor then does nothing.
    void Release()
    {
        GS::DisposeHandle(m_handle);
        m_handle = nullptr;
    }

private:
    GSHandle m_handle;
};

bool OffersModifyAndCreate(TElementType type)
{
    return type == EElementWall || type == EElementObject;
}

bool HasSyncPosition(TElementType type)
{
    return type == EElementWall || type == EElementColumn || type == EElementBeam || type == EElementSkylight ||
           type == EElementLamp || type == EElementObject;
}

// Walls, slabs, roofs and shells keep a minimum opening size for their quantities.
template <typename Info>
double MinOpeningSize(const Info& info)
{
    // Decided at compile time: for a record without this member the first branch is discarded, so
    // the template still compiles for it.
    if constexpr (requires { info.quantities.min_opening_size; })
        return info.quantities.min_opening_size;
    else
        return 0.0;
}

// One get operation: the shared steps, then the kind's reader.
template <typename Info, typename Reader>
void ReadElement(ElementHandler& handler, int flags, Info& info, Reader reader)
{
    // The request is set up before the shared steps because they send it, and the opening size has
    // to be in it by then. The size is taken from the record as the caller passed it in.
    ElementHandler::TQuantityData quantities(MinOpeningSize(info));
    API_Element element {};
    // The flags are this function's own copy. When the shared steps clear the quantities bit, the
    // reader sees the reduced value while the caller's flags stay as they were.
    ReadElementCommon(handler, element, quantities, info, flags);
    reader(handler, element, nullptr, &quantities, flags, info);
}

} // namespace

ElementHandler::ElementHandler() = default;

ElementHandler::~ElementHandler() = default;

void ElementHandler::HandleRequest(HTTPRequest& request)
{
    // Lives until the base class has finished, so the whole request runs with the floor plan as
    // the current database.
    const TACUseDatabase floorPlan(FloorPlanDatabase);
    // Stories can be changed between two requests; with the map empty, the first lookup loads the
    // levels again.
    m_storyLevels.clear();
    ElementHandlerBase::HandleRequest(request);
}

int ElementHandler::GetFeatures(TElementType type)
{
    // The bits add up by kind: a wall gets all six, a column these three and the position sync, a
    // slab these three alone.
    int features = FeatureList | FeatureGet | FeatureDelete;
    if (OffersModifyAndCreate(type))
        features |= FeatureModify | FeatureCreate;
    if (HasSyncPosition(type))
        features |= FeatureSyncPosition;
    return features;
}

std::string ElementHandler::RefusalOfNewElement(const TElementInfo& info)
{
    return NewElementRefusal(info);
}

std::string ElementHandler::RefusalOfChange(TElementType type, const TStringId& id, const Json::Value& element)
{
    // The mask keeps the two parts that matter to the geometry check. If neither was posted, or
    // the kind's geometry is not written, the answer is an empty string, meaning no refusal, and
    // no record is built.
    const int parts = PostedFlags(0, element) & (FlagPlacement | FlagAttributes);
    if (parts == 0 || !WritesGeometry(type))
        return {};
    return GeometryRefusal(*PostedRecord(type, id, parts, element));
}

void ElementHandler::ListElements(TElementType type, std::vector<std::string>& ids)
{
    // Emptied before the host is asked, so a failed listing does not leave the ids of an earlier
    // call in the caller's list.
    ids.clear();
    GS::Array<API_Guid> guids;
    if (const GSErrCode error = ACAPI_Element_GetElemList(HostElementTypeOf(type), &guids, 0, 0, API_Guid {});
        error != NoError)
        throw KXException(error, "Failed to gather element list");
    ids.reserve(guids.GetSize());
    for (const API_Guid& guid : guids)
        ids.push_back(GuidText(guid));
}

void ElementHandler::DeleteElements(TElementType type, const std::vector<std::string>& ids)
{
    // The host deletes an element by its GUID whatever type the head names, so an
    // id of another kind, or of an element that cannot be read to tell its kind,
    // is refused here, before anything is deleted, as the host refuses one that
    // names no element: reads and writes refuse them too.
    const Int32 hostType = HostElementTypeOf(type);
    const auto ofType = [hostType](const std::string& id) { return NamesElementOfType(id, hostType); };
    // One wrong id refuses the whole batch: of three walls and a slab passed as walls, none is
    // deleted. An empty list passes this test.
    if (!std::all_of(ids.begin(), ids.end(), ofType))
        throw KXException(APIERR_BADID, "Failed to delete desired elements");
    HeadArray heads(ids.size());
    if (!heads.IsValid())
        throw KXException(APIERR_MEMFULL, "");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Host::ElementHeader& head = (*heads.Heads())[i];
        // The whole record is set before the two keys, so the other fields hold their defaults and
        // not whatever the new memory contained.
        head = Host::ElementHeader {};
        head.type = hostType;
        head.guid = GuidOf(ids[i]);
    }
    const GSErrCode error = ACAPI_Element_Delete(heads.Heads(), static_cast<Int32>(ids.size()));
    // The host's code is already kept, so the memory can go before that code is turned into an
    // exception.
    heads.Release();
    if (error != NoError)
        throw KXException(error, "Failed to delete desired elements");
}

void ElementHandler::LoadStoryLevels()
{
    m_storyLevels.clear();
    Host::StoryInfo stories;
    // A failed query leaves the map empty. GetStoryLevel then answers 0.0, and the next lookup
    // asks the host again.
    if (ACAPI_Environment(FourCharCode("GSTO"), &stories, reinterpret_cast<void*>(StoryLevelsFlag), nullptr) != NoError)
        return;
    // A range that ends before it starts holds no stories; the handle is released below in that
    // case too.
    if (stories.lastStory >= stories.firstStory) {
        // Only the stories the answer really holds are read, whatever its range says.
        const long long declared = static_cast<long long>(stories.lastStory) - stories.firstStory + 1;
        const long long held = static_cast<long long>(HandleItemCount(stories.stories));
        if (held < declared)
            KX_LOG(true, "ElementHandler::LoadStoryLevels: the host's answer holds {0} of {1} stories", held, declared);
        // Entry 0 is the first story, so the number is found by adding the index. With stories -2
        // to 2 declared, 2 - (-2) + 1 = 5 entries are expected; if only 3 are held, stories -2, -1
        // and 0 are stored and the upper two stay out of the map.
        for (long long i = 0; i < std::min(declared, held); ++i)
            m_storyLevels[static_cast<int>(stories.firstStory + i)] = (*stories.stories)[i].level;
    }
    GS::DisposeHandle(reinterpret_cast<GSHandle>(stories.stories));
}

double ElementHandler::GetStoryLevel(int story)
{
    if (m_storyLevels.empty())
        LoadStoryLevels();
    const auto found = m_storyLevels.find(story);
    // A story that is not in the map counts as level 0.0, as does every story when no levels could
    // be loaded; the caller cannot tell this from a story that really lies at 0.0.
    return found == m_storyLevels.end() ? 0.0 : found->second;
}

int ElementHandler::FindStoryByLevel(double level, double& storyLevel)
{
    if (m_storyLevels.empty())
        LoadStoryLevels();
    // Still empty after loading means there is nothing to search, and the answer is story 0 at
    // level 0.0. The code below relies on at least one entry.
    if (m_storyLevels.empty()) {
        storyLevel = 0.0;
        return 0;
    }
    // The loop stops at the first story above the level, so it relies on the map running from the
    // lowest story up. With stories 0, 1 and 2 at 0.0, 3.0 and 6.0, a level of 4.5 passes 0 and 1
    // and gives story 1 at 3.0; exactly 3.0 gives story 1 as well. A level below the lowest story
    // gives that lowest story, because the search starts on it.
    auto passed = m_storyLevels.begin();
    for (auto story = m_storyLevels.begin(); story != m_storyLevels.end() && story->second <= level; ++story)
        passed = story;
    storyLevel = passed->second;
    return passed->first;
}

void ElementHandler::WriteFavoriteElement(const API_Element& element, const API_ElementMemo& memo, Json::Value& out)
{
    std::unique_ptr<TElementInfo> info = ReadFavoriteRecord(*this, element, memo, ElementTypeOfHost(element.header.type));
    // Code 0 marks this as a refusal by the handler itself, not an error of the host.
    if (info == nullptr)
        throw KXException(0, "Element type not supported");
    // Has to run before the header is written out below, since ToJson takes the values as they
    // stand then.
    FillElementHeader(element, info->header);
    const TElementInfo& record = *info;
    info->header.ToJson(out["header"]);
    record.GetAttributes().ToJson(out["attributes"]);
    record.GetPlacement().ToJson(out["placement"]);
}

void ElementHandler::GetWallInfo(int flags, TWallInfo* info)
{
    // As in the reads below, the record must arrive with its id and type already in the header:
    // the shared steps find the element by the id and check it against the type.
    ReadElement(*this, flags, *info, ReadWall);
}

void ElementHandler::GetSlabInfo(int flags, TSlabInfo* info)
{
    ReadElement(*this, flags, *info, ReadSlab);
}

void ElementHandler::GetBeamInfo(int flags, TBeamInfo* info)
{
    ReadElement(*this, flags, *info, ReadBeam);
}

void ElementHandler::GetColumnInfo(int flags, TColumnInfo* info)
{
    ReadElement(*this, flags, *info, ReadColumn);
}

void ElementHandler::GetRoofInfo(int flags, TRoofInfo* info)
{
    ReadElement(*this, flags, *info, ReadRoof);
}

void ElementHandler::GetShellInfo(int flags, TShellInfo* info)
{
    ReadElement(*this, flags, *info, ReadShell);
}

void ElementHandler::GetWindowInfo(int flags, TWindowInfo* info)
{
    // The same reader serves GetDoorInfo, so a change to ReadDoorWindow affects both kinds. The
    // type in the record's header keeps them apart, as the shared steps refuse an element of
    // another type.
    ReadElement(*this, flags, *info, ReadDoorWindow);
}

void ElementHandler::GetDoorInfo(int flags, TDoorInfo* info)
{
    ReadElement(*this, flags, *info, ReadDoorWindow);
}

void ElementHandler::GetSkylightInfo(int flags, TSkylightInfo* info)
{
    ReadElement(*this, flags, *info, ReadSkylight);
}

void ElementHandler::GetLampInfo(int flags, TLampInfo* info)
{
    ReadElement(*this, flags, *info, ReadLamp);
}

void ElementHandler::GetObjectInfo(int flags, TObjectInfo* info)
{
    ReadElement(*this, flags, *info, ReadObject);
}

void ElementHandler::GetOpeningInfo(int, TOpeningInfo*)
{
    // There is no reader for openings, so both parameters go unused and the record is not filled.
    ThrowNotSupported();
}

void ElementHandler::GetZoneInfo(int flags, TZoneInfo* info)
{
    ReadElement(*this, flags, *info, ReadZone);
}

std::string ElementHandler::SetWallInfo(int flags, TWallInfo* info)
{
    // The shared read steps are not run here; the writer gets the handler and the flags as they
    // came, and its text is returned unchanged.
    return WriteWall(*this, flags, *info);
}

std::string ElementHandler::SetWindowInfo(int flags, TWindowInfo* info)
{
    return WriteWindow(*this, flags, *info);
}

std::string ElementHandler::SetObjectInfo(int flags, TObjectInfo* info)
{
    return WriteObject(*this, flags, *info);
}

std::string ElementHandler::SetZoneInfo(int flags, TZoneInfo* info)
{
    return WriteZone(*this, flags, *info);
}

// The kinds that cannot be written: no change, no error.
std::string ElementHandler::SetSlabInfo(int, TSlabInfo*)
{
    return {};
}

std::string ElementHandler::SetBeamInfo(int, TBeamInfo*)
{
    return {};
}

std::string ElementHandler::SetColumnInfo(int, TColumnInfo*)
{
    return {};
}

std::string ElementHandler::SetRoofInfo(int, TRoofInfo*)
{
    return {};
}

std::string ElementHandler::SetShellInfo(int, TShellInfo*)
{
    return {};
}

std::string ElementHandler::SetDoorInfo(int, TDoorInfo*)
{
    return {};
}

std::string ElementHandler::SetSkylightInfo(int, TSkylightInfo*)
{
    return {};
}

std::string ElementHandler::SetLampInfo(int, TLampInfo*)
{
    return {};
}

std::string ElementHandler::SetOpeningInfo(int, TOpeningInfo*)
{
    return {};
}

// Leaves the project as it is and ignores the ids; DeleteElements is the method that deletes, with
// the kind as a parameter.
void ElementHandler::DeleteWalls(const std::vector<std::string>&)
{
}
