// Host calls that change elements in place: a change of chosen parts of an
// element's record (with its library-part parameters), the windows, doors and
// skylights an element holds, the resize edit, library parts by index and by
// identifier, and the selectors of parameter editing ('OPAR', 'GPAR', 'CPAR')
// and of the rebuild ('RBLD', counted by database). Every change is logged in
// the project's edit state. Changes need an open undo step (element
// notifications run inside one) and an editable element; a change made while a
// batch of element events is being delivered is sent within that batch.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "GS/Guid.h"
#include "GS/UniString.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"
#include "Runtime/SelectorTable.h"

using namespace HostRuntime;

namespace {

// Stands for the argument of selectors that take none.
constexpr int kNoArgument = 0;

// Decides which types count as held by another element. ACAPI_Element_GetConnectedElements uses it
// twice: to refuse a requested type outside these three, and to skip other elements before it
// reads `opening.owner`, which has a meaning for openings.
bool IsOpeningType(Int32 type)
{
    return type == Host::WindowElement || type == Host::DoorElement || type == Host::SkylightElement;
}

// Takes the place in plan for the kinds listed, without looking at the element's type. Height is
// left out on purpose of the split: objects and placed elements get x and y here, while their z
// belongs to TakeElevation. Slabs, roofs, shells and meshes have no field in this list.
void TakePosition(API_Element& to, const API_Element& from)
{
    to.wall.begin = from.wall.begin;
    to.wall.end = from.wall.end;
    to.column.origin = from.column.origin;
    to.beam.begin = from.beam.begin;
    to.beam.end = from.beam.end;
    to.opening.location = from.opening.location;
    to.opening.start = from.opening.start;
    to.object.position.x = from.object.position.x;
    to.object.position.y = from.object.position.y;
    to.zone.position = from.zone.position;
    to.line.begin = from.line.begin;
    to.line.end = from.line.end;
    to.arc.origin = from.arc.origin;
    to.text.location = from.text.location;
    to.frame.position = from.frame.position;
    to.placed.position.x = from.placed.position.x;
    to.placed.position.y = from.placed.position.y;
}

// The height half of a move, kept apart from TakePosition so that a caller can ask for one without
// the other. With ChangeElevation alone, an object stored at (1, 2, 0) and passed in as (5, 6, 3)
// ends at (1, 2, 3).
void TakeElevation(API_Element& to, const API_Element& from)
{
    to.wall.baseOffset = from.wall.baseOffset;
    to.column.baseOffset = from.column.baseOffset;
    to.beam.level = from.beam.level;
    to.slab.level = from.slab.level;
    to.roof.level = from.roof.level;
    to.object.position.z = from.object.position.z;
    to.opening.lower = from.opening.lower;
    to.mesh.level = from.mesh.level;
    to.placed.position.z = from.placed.position.z;
}

// Copies the parts of the record that the mask names.
void TakeStructure(API_Element& to, const API_Element& from)
{
    // Structure and composite are taken as a pair for each of the four kinds, so a record does not
    // end up with the structure of one source and the composite of another.
    to.wall.structure = from.wall.structure;
    to.wall.composite = from.wall.composite;
    to.slab.structure = from.slab.structure;
    to.slab.composite = from.slab.composite;
    to.roof.structure = from.roof.structure;
    to.roof.composite = from.roof.composite;
    to.shell.structure = from.shell.structure;
    to.shell.composite = from.shell.composite;
}

// The bits are independent and may be combined: position with elevation moves an object in x, y
// and z. A field whose bit is not set keeps its stored value, and a bit that is not tested here
// has no effect. A new record field therefore needs a line under some bit before a change can
// reach it.
void TakeParts(API_Element& to, const API_Element& from, UInt32 mask)
{
    if ((mask & Host::ChangePosition) != 0)
        TakePosition(to, from);
    if ((mask & Host::ChangeAngle) != 0) {
        to.column.angle = from.column.angle;
        to.object.angle = from.object.angle;
        to.opening.angle = from.opening.angle;
        to.placed.angle = from.placed.angle;
    }
    if ((mask & Host::ChangeSlant) != 0) {
        to.wall.slant = from.wall.slant;
        to.column.slant = from.column.slant;
        to.beam.slant = from.beam.slant;
        to.opening.slant = from.opening.slant;
    }
    // The story is the one header field taken over. The identifier and the type stay those of the
    // stored element, whatever the caller's record holds.
    if ((mask & Host::ChangeStory) != 0)
        to.header.story = from.header.story;
    if ((mask & Host::ChangeLength) != 0) {
        to.opening.width = from.opening.width;
        to.object.width = from.object.width;
    }
    if ((mask & Host::ChangeHeight) != 0) {
        to.wall.height = from.wall.height;
        to.column.height = from.column.height;
        to.beam.height = from.beam.height;
        to.opening.height = from.opening.height;
        to.object.height = from.object.height;
    }
    if ((mask & Host::ChangeElevation) != 0)
        TakeElevation(to, from);
    // This swaps the reference to the library part and leaves the element's parameter list alone;
    // new parameters travel in the memo of ACAPI_Element_Change.
    if ((mask & Host::ChangeLibraryPart) != 0) {
        to.opening.libraryPart = from.opening.libraryPart;
        to.object.libraryPart = from.object.libraryPart;
    }
    if ((mask & Host::ChangeStructure) != 0)
        TakeStructure(to, from);
}

// The element a change or edit may touch, or why not.
GSErrCode FindChangeable(HostProject::Project*& project, const API_Guid& guid, HostProject::ProjectElement*& element)
{
    // The order of the tests decides which code a caller sees when several apply: outside an undo
    // step an unknown identifier still answers APIERR_NEEDSUNDOSCOPE, not APIERR_BADID. Both
    // reference parameters are outputs and can be relied on only after NoError.
    project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (!CurrentHost().Undo().InScope())
        return APIERR_NEEDSUNDOSCOPE;
    element = project->FindElement(guid);
    if (element == nullptr)
        return APIERR_BADID;
    // At this point `element` is already set, so a locked element answers APIERR_NOTEDITABLE with
    // a valid pointer. Callers must go by the code and not by the pointer.
    return project->IsEditable(*element) ? NoError : APIERR_NOTEDITABLE;
}

// The memo's parameters as a list; APIERR_BADPARS when the memo has none.
GSErrCode ReadParameters(const API_ElementMemo* memo, std::vector<Host::LibraryParameter>& parameters)
{
    if (memo == nullptr || memo->parameters == nullptr)
        return APIERR_BADPARS;
    // The handle carries no count, so it is worked out from the byte size. The division drops an
    // incomplete last record: a size of three and a half records gives 3. An empty handle gives 0
    // and NoError, which makes the change replace the element's parameters with an empty list.
    const std::size_t count = GS::GetHandleSize(reinterpret_cast<GSHandle>(memo->parameters)) / sizeof(Host::LibraryParameter);
    parameters.assign(*memo->parameters, *memo->parameters + count);
    return NoError;
}

// ChangedInHandler gets the first chance at the change, and true means the running batch has taken
// it. Posting it as well would announce the same change twice, so the event goes out on its own
// only after false.
void SendChanged(const Host::ElementHeader& header)
{
    if (!CurrentHost().Notifications().ChangedInHandler(header))
        PostElementEvents(Host::ElementChanged, {header});
}

// Searches by the part's own `index` field and not by its place in the list, so the list may be in
// any order. With a duplicate index the first part wins. The pointer refers into the project's
// list and must not outlive a change of that list.
const HostProject::LibraryPart* FindPart(const HostProject::Project& project, Int32 index)
{
    for (const HostProject::LibraryPart& part : project.LibraryParts())
        if (part.index == index)
            return &part;
    return nullptr;
}

// What a library-part search asks for: every criterion given must match, and one must be given.
class LibPartQuery {
public:
    // The byte fields are measured with a limit at their array size, so a field filled to its last
    // byte needs no terminator. `documentName` is measured up to its terminator and must have one.
    // The texts are copied, so the query stays the same when the search later writes to the
    // record.
    explicit LibPartQuery(const Host::LibPartRecord& part)
        : m_identifier(part.identifier, strnlen(part.identifier, sizeof part.identifier))
        , m_parent(part.parentIdentifier, strnlen(part.parentIdentifier, sizeof part.parentIdentifier))
        , m_name(std::u16string(part.documentName, std::char_traits<char16_t>::length(part.documentName)))
        , m_fileName(part.fileName, strnlen(part.fileName, sizeof part.fileName))
    {
    }

    bool Matches(const HostProject::LibraryPart& candidate) const
    {
        // Without this test a blank record would match the first part of the project, because an
        // empty criterion is passed over in the comparison below. With it, a blank record matches
        // nothing and the search ends in APIERR_BADNAME.
        const bool given = !m_identifier.empty() || !m_parent.empty() || !m_name.IsEmpty() || !m_fileName.empty();
        return given && (m_identifier.empty() || candidate.uniqueId == m_identifier) &&
               (m_parent.empty() || candidate.parentId == m_parent) &&
               (m_name.IsEmpty() || candidate.documentName == m_name) &&
               (m_fileName.empty() || candidate.fileName == m_fileName);
    }

    // "<identifier> <parent> <name> <owner>" for the call log.
    std::string Text(const API_Guid& owner) const
    {
        // The file name takes part in Matches but not in this text. An empty criterion still
        // leaves its blank, so the fields keep their places in the log: with just the name "Door"
        // the text starts with two blanks.
        return m_identifier + " " + m_parent + " " + m_name.ToUtf8() + " " + GS::Guid(owner).ToString();
    }

private:
    std::string m_identifier;
    std::string m_parent;
    GS::UniString m_name;
    std::string m_fileName;
};

// 'OPAR': opens the editing of the parameters of the library part par1 (Int32*).
GSErrCode OpenParameters(LoadedAddon&, void* par1, void*, void*)
{
    return WithProject(par1, [par1](HostProject::Project& project) {
        const Int32 index = *static_cast<const Int32*>(par1);
        // The index is checked before the edit state is touched, so a wrong index leaves an
        // editing that is already open as it was and answers APIERR_BADINDEX even then.
        if (FindPart(project, index) == nullptr)
            return APIERR_BADINDEX;
        HostProject::EditState& edits = project.Edits();
        // One editing can be open at a time; a second 'OPAR' is refused until 'CPAR' has run, even
        // for the same part. The test asks whether an index is held, not for its value, so index 0
        // counts as open too.
        if (edits.openParameters)
            return APIERR_NESTING;
        edits.openParameters = index;
        // The three lists belong together: the parameters, the array numbers and the array texts
        // of the same part. 'GPAR' answers from these working lists and not from the lists kept by
        // part.
        edits.openList = edits.partParameters[index];
        edits.openArrayValues = edits.partArrayValues[index];
        edits.openArrayTexts = edits.partArrayTexts[index];
        project.Journal(project.Edits().parameterCalls, [index]() { return "OPAR " + std::to_string(index); });
        return NoError;
    });
}

// A new handle with the items, into `out`; false when there is no memory.
template <typename Item>
bool AnswerItems(const Item* items, std::size_t count, void* out)
{
    // Handle sizes are in bytes, so three doubles ask for 24. `out` must really point to an
    // Item**, since the void pointer hides a wrong type from the compiler. It is written only once
    // the handle exists.
    auto* handle = reinterpret_cast<Item**>(GS::NewHandleFrom(items, count * sizeof(Item)));
    if (handle != nullptr)
        *static_cast<Item***>(out) = handle;
    return handle != nullptr;
}

// 'GPAR': par1 (Host::LibraryParameter***) receives the parameters being edited;
// par2 (double***) and par3 (char16_t***), when given, their array numbers and texts.
GSErrCode GetParameters(LoadedAddon&, void* par1, void* par2, void* par3)
{
    return WithProject(par1, [par1, par2, par3](HostProject::Project& project) {
        const HostProject::EditState& edits = project.Edits();
        // Answers come only between 'OPAR' and 'CPAR'. Reading does not end the editing, so the
        // call may be repeated, and each time it hands out new handles.
        if (!edits.openParameters)
            return APIERR_GENERAL;
        if (!AnswerItems(edits.openList.data(), edits.openList.size(), par1))
            return APIERR_MEMFULL;
        // The array numbers and texts are optional: a null pointer skips that list without an
        // error, while `par1` is needed for the parameters themselves.
        if (par2 != nullptr && !AnswerItems(edits.openArrayValues.data(), edits.openArrayValues.size(), par2))
            return APIERR_MEMFULL;
        if (par3 != nullptr && !AnswerItems(edits.openArrayTexts.data(), edits.openArrayTexts.size(), par3))
            return APIERR_MEMFULL;
        project.Journal(project.Edits().parameterCalls, []() { return "GPAR"; });
        return NoError;
    });
}

// 'CPAR': closes the editing.
GSErrCode CloseParameters(LoadedAddon&, void*, void*, void*)
{
    return WithProject(&kNoArgument, [](HostProject::Project& project) {
        if (!project.Edits().openParameters)
            return APIERR_GENERAL;
        // Dropping the index is what ends the editing. The working lists keep their contents, but
        // 'GPAR' tests the index first and so does not hand them out; the next 'OPAR' overwrites
        // them.
        project.Edits().openParameters.reset();
        project.Journal(project.Edits().parameterCalls, []() { return "CPAR"; });
        return NoError;
    });
}

// 'RBLD': rebuilds the current database; counted by its type.
GSErrCode Rebuild(LoadedAddon&, void*, void*, void*)
{
    return WithProject(&kNoArgument, [](HostProject::Project& project) {
        // Nothing is recomputed here; the call leaves its trace as a count. Two rebuilds in a
        // database of one type and one in another give 2 and 1 under their types.
        ++project.Edits().rebuilds[project.CurrentDatabase().type];
        return NoError;
    });
}

} // namespace

namespace HostRuntime {

// Ties the four selectors to their functions. The rebuild sits in the Automate group and the
// parameter calls in Goodies, so a selector is found by group and identifier together.
void AddEditingSelectors(SelectorTable& table)
{
    table.Add(SelectorGroup::Goodies, APIAny_OpenParametersID, &OpenParameters);
    table.Add(SelectorGroup::Goodies, APIAny_GetActParametersID, &GetParameters);
    table.Add(SelectorGroup::Goodies, APIAny_CloseParametersID, &CloseParameters);
    table.Add(SelectorGroup::Automate, APIDo_RebuildID, &Rebuild);
}

} // namespace HostRuntime

namespace HostCalls {

GSErrCode ACAPI_Element_Change(Host::ModuleToken, API_Element* element, UInt32 mask, const API_ElementMemo* memo,
    UInt64 memoMask)
{
    // A zero mask is refused even when the memo brings parameters, so a change of parameters must
    // name at least one part of the record as well.
    if (element == nullptr || mask == 0)
        return APIERR_BADPARS;
    HostProject::Project* project = nullptr;
    HostProject::ProjectElement* stored = nullptr;
    if (const GSErrCode error = FindChangeable(project, element->header.guid, stored); error != NoError)
        return error;
    // The parameters are read before the record is touched. A missing list then answers
    // APIERR_BADPARS with the stored element unchanged.
    const bool withParameters = (memoMask & Host::MemoParameters) != 0;
    std::vector<Host::LibraryParameter> parameters;
    if (withParameters)
        if (const GSErrCode error = ReadParameters(memo, parameters); error != NoError)
            return error;
    // From here on nothing can fail. The caller's record is then overwritten with the stored one,
    // so fields outside the mask come back with their stored values.
    TakeParts(stored->record, *element, mask);
    if (withParameters)
        stored->parameters = std::move(parameters);
    *element = stored->record;
    project->Journal(project->Edits().changes,
        [&]() { return HostProject::ElementChangeCall{stored->Guid(), mask, withParameters}; });
    // Sent last, so that whoever receives the event finds the new record and parameters already
    // stored.
    SendChanged(stored->record.header);
    return NoError;
}

GSErrCode ACAPI_Element_GetConnectedElements(Host::ModuleToken, const API_Guid& guid, Int32 type,
    GS::Array<API_Guid>* connected)
{
    const HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    // Host::NoElement stands for no choice of type and lets openings of the three types through;
    // naming another type, such as a wall, is an error and not an empty answer.
    if (connected == nullptr || (type != Host::NoElement && !IsOpeningType(type)))
        return APIERR_BADPARS;
    if (project->FindElement(guid) == nullptr)
        return APIERR_BADID;
    connected->Clear();
    // The opening names its owner, not the other way round, so the elements are searched for those
    // that point back at `guid`. An element without openings gives an empty list and NoError.
    for (const API_Guid& candidate : project->Elements(type)) {
        const HostProject::ProjectElement* element = project->FindElement(candidate);
        if (IsOpeningType(element->Type()) && element->record.opening.owner == guid)
            connected->Push(candidate);
    }
    return NoError;
}

GSErrCode ACAPI_Element_Edit(Host::ModuleToken, Host::ElementHeader** headers, Int32 count,
    const Host::EditParameters* parameters)
{
    // The order matters: `count` must be positive before the cast to an unsigned size, and
    // `headers` must be set before its size is asked. The handle may be larger than needed, but
    // not smaller.
    if (parameters == nullptr || parameters->kind != Host::EditResize || count <= 0 || headers == nullptr ||
        GS::GetHandleSize(reinterpret_cast<GSHandle>(headers)) < static_cast<std::size_t>(count) * sizeof(Host::ElementHeader))
        return APIERR_BADPARS;
    // Both lengths are measured in plan from `begin`, the point that stays fixed, so only the
    // distance counts and not the direction. With begin (0, 0), origin (2, 0) and end (3, 4) they
    // are 2 and 5, the ratio is 2.5, and a width of 1.2 becomes 3.0.
    const double before = std::hypot(parameters->origin.x - parameters->begin.x, parameters->origin.y - parameters->begin.y);
    const double after = std::hypot(parameters->end.x - parameters->begin.x, parameters->end.y - parameters->begin.y);
    // Written as a negated comparison so that NaN is refused as well as zero. A zero `before`
    // would otherwise divide by zero, and a zero `after` would shrink the element to nothing.
    if (!(before > 0.0) || !(after > 0.0))
        return APIERR_BADPARS;
    const double ratio = after / before;
    HostProject::ElementEditCall call{parameters->kind, {}};
    for (Int32 i = 0; i < count; ++i) {
        HostProject::Project* project = nullptr;
        HostProject::ProjectElement* element = nullptr;
        if (const GSErrCode error = FindChangeable(project, (*headers)[i].guid, element); error != NoError)
            return error;
        // Width and depth grow by the same ratio and keep their proportion; the height stays. The
        // factor applies to the current size, so an element listed twice is scaled twice.
        element->record.object.width *= ratio;
        element->record.object.depth *= ratio;
        call.elements.push_back(element->Guid());
    }
    // The project can be used without a test: `count` is at least 1, so FindChangeable has already
    // found it open. The list is moved out of `call`, which must not be read afterwards.
    OpenProject()->Journal(OpenProject()->Edits().edits, [&call]() { return std::move(call); });
    return NoError;
}

GSErrCode ACAPI_LibPart_Get(Host::ModuleToken, Host::LibPartRecord* part)
{
    return WithProject(part, [part](HostProject::Project& project) {
        const HostProject::LibraryPart* found = FindPart(project, part->index);
        if (found == nullptr)
            return APIERR_BADINDEX;
        // Tested before the first write, so a part set up to fail leaves the caller's record as it
        // was.
        if (const auto failing = found->failingCalls.find("ACAPI_LibPart_Get"); failing != found->failingCalls.end())
            return failing->second;
        CopyBytes(found->uniqueId, part->identifier, sizeof part->identifier);
        CopyBytes(found->parentId, part->parentIdentifier, sizeof part->parentIdentifier);
        const std::u16string& name = found->documentName.Units();
        // One unit is kept back for the terminator: an array of 8 units takes 7 of a 10-unit name.
        // A longer name is cut without an error.
        const std::size_t length = std::min(name.size(), std::size(part->documentName) - 1);
        std::copy_n(name.begin(), length, part->documentName);
        part->documentName[length] = u'\0';
        part->isTemplate = found->isTemplate;
        part->isPlaceable = found->isPlaceable;
        part->missingDefinition = found->missingDefinition;
        CopyBytes(found->fileName, part->fileName, sizeof part->fileName);
        part->version = found->version;
        // Cleared first, so the record does not keep a pointer from an earlier call when no
        // location is wanted or the part has none.
        part->location = nullptr;
        if (part->withLocation && !found->location.empty())
            part->location = GS::NewHandleFrom(found->location.data(), found->location.size());
        return NoError;
    });
}

GSErrCode ACAPI_LibPart_Search(Host::ModuleToken, Host::LibPartRecord* part)
{
    return WithProject(part, [part](HostProject::Project& project) {
        const LibPartQuery query(*part);
        // Logged before the search, so a search that finds nothing appears in the log too. The
        // owner is part of the log text but not of the match.
        project.Journal(project.Edits().writeCalls, [&]() { return "ACAPI_LibPart_Search " + query.Text(part->owner); });
        part->location = nullptr;
        for (const HostProject::LibraryPart& candidate : project.LibraryParts())
            if (query.Matches(candidate)) {
                // The first match in list order ends the search. The index is the part's key for
                // ACAPI_LibPart_Get, which fills in the rest of the record; this call writes just
                // the index and the location.
                part->index = candidate.index;
                if (part->withLocation)
                    part->location = GS::NewHandleFrom(candidate.location.data(), candidate.location.size());
                return NoError;
            }
        return APIERR_BADNAME;
    });
}

} // namespace HostCalls
