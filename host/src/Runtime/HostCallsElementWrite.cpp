// Host calls that write whole elements: the defaults of a type with its memo (the
// default library part's parameters) and, for openings, the marker's record;
// creation, which answers the new GUID; a change that takes the whole record and
// the memo's parameters; solid-element links; and 'CHGP', one value of the
// library-part parameter list that 'OPAR' opened. Every call is logged in the
// project's edit state with its arguments.
//
// A change that leaves the element as its dump shows it succeeds even on a locked
// or hidden layer: nothing is edited there. Any other change, and every creation, needs an open
// undo step and an editable layer.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "GS/Guid.h"
#include "Project/ElementJson.h"
#include "Project/RecordKinds.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"
#include "Runtime/SelectorTable.h"

using namespace HostRuntime;

namespace {

std::string GuidText(const API_Guid& guid)
{
    return GS::Guid(guid).ToString();
}

// The three kinds keep their data in the `opening` part of the record, so a true answer is what
// allows the library part, the owner and the marker to be read or set there.
bool IsOpening(Int32 type)
{
    return type == Host::WindowElement || type == Host::DoorElement || type == Host::SkylightElement;
}

// The library part of an element record of the type; 0 for kinds without one.
Int32 LibraryPartOf(const API_Element& element)
{
    if (IsOpening(element.header.type))
        return element.opening.libraryPart;
    if (element.header.type == Host::ObjectElement || element.header.type == Host::LampElement)
        return element.object.libraryPart;
    // FillDefaultMemo looks this 0 up like any other part number; when no list is kept under it,
    // the memo stays empty.
    return 0;
}

// The count comes from the handle's size in bytes, and the division drops an incomplete last item:
// 20 bytes of char16_t give 10 items.
template <typename Item>
std::size_t CountOf(Item** handle)
{
    return handle == nullptr ? 0 : GS::GetHandleSize(reinterpret_cast<GSHandle>(handle)) / sizeof(Item);
}

// Copies the items out, so the handle stays with the caller and may be disposed of afterwards. A
// null handle reads as an empty list.
template <typename Item>
std::vector<Item> ItemsOf(Item** handle)
{
    return handle == nullptr ? std::vector<Item>() : std::vector<Item>(*handle, *handle + CountOf(handle));
}

// A new handle with the items into `handle`; false when there is no memory.
template <typename Item>
bool NewHandleWith(const Item* items, std::size_t count, Item**& handle)
{
    // Null is the only sign of failure, so an empty list must also come back as a real handle;
    // otherwise a part without array values would be answered with APIERR_MEMFULL.
    handle = reinterpret_cast<Item**>(GS::NewHandleFrom(items, count * sizeof(Item)));
    return handle != nullptr;
}

// The memo of the part's parameters as a new instance takes them.
GSErrCode FillDefaultMemo(const HostProject::EditState& edits, Int32 part, API_ElementMemo& memo)
{
    memo = API_ElementMemo{};
    const auto parameters = edits.partParameters.find(part);
    // A part with no parameter list is not an error: the memo is returned with all its handles
    // null.
    if (parameters == edits.partParameters.end())
        return NoError;
    const auto values = edits.partArrayValues.find(part);
    const auto texts = edits.partArrayTexts.find(part);
    const std::vector<double> noValues;
    const std::u16string noTexts;
    const std::vector<double>& arrayValues = values == edits.partArrayValues.end() ? noValues : values->second;
    const std::u16string& arrayTexts = texts == edits.partArrayTexts.end() ? noTexts : texts->second;
    const bool filled = NewHandleWith(parameters->second.data(), parameters->second.size(), memo.parameters) &&
                        NewHandleWith(arrayValues.data(), arrayValues.size(), memo.arrayValues) &&
                        NewHandleWith(arrayTexts.data(), arrayTexts.size(), memo.arrayTexts);
    return filled ? NoError : APIERR_MEMFULL;
}

// Takes the memo's parameters with their array numbers and texts.
void TakeParameters(const API_ElementMemo& memo, HostProject::ProjectElement& element)
{
    // The three are replaced together because a parameter's arrayStart is an offset into the
    // numbers or the texts. A new list with the old pools would point at the wrong cells.
    element.parameters = ItemsOf(memo.parameters);
    element.arrayValues = ItemsOf(memo.arrayValues);
    // The pool goes over by iterators, not as a C string, because it holds a NUL after each text
    // and would be cut at the first one.
    const std::vector<char16_t> texts = ItemsOf(memo.arrayTexts);
    element.arrayTexts.assign(texts.begin(), texts.end());
}

// Whether a change takes the memo's parameters: when the mask names them, or
// with mask 0 when the memo holds a list.
bool TakesParameters(const API_ElementMemo* memo, UInt64 memoMask)
{
    // A mask that names the parameters counts even when the memo has none; ACAPI_Element_ChangeExt
    // then refuses the call. With mask 0 a missing list just leaves the stored parameters alone.
    if ((memoMask & Host::MemoParameters) != 0)
        return true;
    return memoMask == Host::MemoTakeHeld && memo != nullptr && memo->parameters != nullptr;
}

// An opening needs an owner that exists.
bool HasValidOwner(const HostProject::Project& project, const API_Element& element)
{
    return !IsOpening(element.header.type) || project.FindElement(element.opening.owner) != nullptr;
}

// The project that a write may change, or why not.
GSErrCode WritableProject(HostProject::Project*& project, const void* required)
{
    // The order of the tests decides which error a caller sees: no project first, then a missing
    // argument, then the missing undo step.
    project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (required == nullptr)
        return APIERR_BADPARS;
    return CurrentHost().Undo().InScope() ? NoError : APIERR_NEEDSUNDOSCOPE;
}

void SendEvent(Host::ElementEvent event, const Host::ElementHeader& header)
{
    // Only a change asks ChangedInHandler, and a true answer drops the event; other events are
    // always posted. PostElementEvents delivers them later from the event loop, not inside this
    // call.
    if (event != Host::ElementChanged || !CurrentHost().Notifications().ChangedInHandler(header))
        PostElementEvents(event, {header});
}

// The texts of a text-array parameter, read from its offset in the pool.
std::vector<std::u16string> TextsOf(const std::u16string& pool, const Host::LibraryParameter& parameter)
{
    std::vector<std::u16string> texts;
    std::size_t offset = static_cast<std::size_t>(std::max<Int32>(parameter.arrayStart, 0));
    // Dimensions must not be negative here, since the cast would turn them into huge counts.
    const std::size_t count = static_cast<std::size_t>(parameter.dimension1) * static_cast<std::size_t>(parameter.dimension2);
    while (texts.size() < count && offset < pool.size()) {
        // A last text without its NUL runs to the end of the pool. With the pool "ab", NUL, "c"
        // and a count of 3, the first pass takes "ab" and moves to offset 3, the second takes "c"
        // and moves to 5, which ends the loop.
        const std::size_t end = std::min(pool.find(u'\0', offset), pool.size());
        texts.push_back(pool.substr(offset, end - offset));
        offset = end + 1;
    }
    // Pads with empty texts when the pool ran out early, so that every cell within the dimensions
    // can be indexed.
    texts.resize(count);
    return texts;
}

// Decides where a value lives: in the parameter's text or the text pool when true, in its number
// or the number pool when false.
bool IsTextParameter(const Host::LibraryParameter& parameter)
{
    return parameter.type == Host::TextParameter || parameter.type == 15;
}

bool IsArray(const Host::LibraryParameter& parameter)
{
    return parameter.arrayFlag == Host::ArrayParameter;
}

// Sets one text of a text array and packs the pool again, every text array in
// list order, so that the texts stay each ended by a NUL.
void SetArrayText(HostProject::EditState& edits, std::size_t changed, std::size_t cell, const std::u16string& text)
{
    // One slot for each parameter in the list, so both loops share an index. All texts are read
    // out before the pool is cleared, because a text of another length moves every array behind
    // it.
    std::vector<std::vector<std::u16string>> arrays(edits.openList.size());
    for (std::size_t i = 0; i < edits.openList.size(); ++i)
        if (IsArray(edits.openList[i]) && IsTextParameter(edits.openList[i]))
            arrays[i] = TextsOf(edits.openArrayTexts, edits.openList[i]);
    // The cell must lie below the product of the dimensions, which ChangeArrayValue has checked;
    // TextsOf returns exactly that many texts.
    arrays[changed][cell] = text;
    edits.openArrayTexts.clear();
    for (std::size_t i = 0; i < edits.openList.size(); ++i) {
        if (!IsArray(edits.openList[i]) || !IsTextParameter(edits.openList[i]))
            continue;
        // The start is where the pool ends at this moment. Arrays {"a", "b"} and {"c"} start at 0
        // and 4; once "a" becomes "xyz", the second starts at 6.
        edits.openList[i].arrayStart = static_cast<Int32>(edits.openArrayTexts.size());
        for (const std::u16string& each : arrays[i])
            edits.openArrayTexts += each + u'\0';
    }
}

std::u16string TextOf(const Host::ChangeParamRecord& change)
{
    // Stops at the first NUL or at the end of the field, so a text that fills the field without a
    // NUL is read whole and not past it.
    return std::u16string(change.text, std::find(std::begin(change.text), std::end(change.text), u'\0'));
}

// One array value: its row and column must lie inside the array.
GSErrCode ChangeArrayValue(HostProject::EditState& edits, std::size_t index, const Host::ChangeParamRecord& change)
{
    const Host::LibraryParameter& parameter = edits.openList[index];
    if (change.index1 < 1 || change.index1 > parameter.dimension1 || change.index2 < 1 || change.index2 > parameter.dimension2)
        return APIERR_BADINDEX;
    // Indexes count from 1 and cells run row by row: in an array of 2 rows and 3 columns, row 2,
    // column 3 is 1 * 3 + 2 = 5, the last of six cells.
    const std::size_t cell = static_cast<std::size_t>(change.index1 - 1) * static_cast<std::size_t>(parameter.dimension2) +
                             static_cast<std::size_t>(change.index2 - 1);
    if (IsTextParameter(parameter)) {
        SetArrayText(edits, index, cell, TextOf(change));
        return NoError;
    }
    const std::size_t position = static_cast<std::size_t>(std::max<Int32>(parameter.arrayStart, 0)) + cell;
    // The dimensions may promise more cells than the number pool holds. The pool is not extended,
    // so such a cell counts as a bad index.
    if (position >= edits.openArrayValues.size())
        return APIERR_BADINDEX;
    edits.openArrayValues[position] = change.value;
    return NoError;
}

GSErrCode ChangeScalarValue(Host::LibraryParameter& parameter, const Host::ChangeParamRecord& change)
{
    // A single value is addressed as an array of one cell, so both indexes must be 1.
    if (change.index1 != 1 || change.index2 != 1)
        return APIERR_BADINDEX;
    // The whole field is copied, including what follows the NUL, so the parameter's text must have
    // at least the room of the record's.
    if (IsTextParameter(parameter))
        std::copy(std::begin(change.text), std::end(change.text), parameter.text);
    else
        parameter.value = change.value;
    return NoError;
}

// 'CHGP': par1 (const Host::ChangeParamRecord*) changes one value of the open list.
GSErrCode ChangeParameter(LoadedAddon&, void* par1, void*, void*)
{
    return WithProject(par1, [par1](HostProject::Project& project) {
        const auto& change = *static_cast<const Host::ChangeParamRecord*>(par1);
        HostProject::EditState& edits = project.Edits();
        // The length is bounded by the field, since a name may fill it without a NUL.
        const std::string name(change.name, strnlen(change.name, sizeof change.name));
        project.Journal(edits.parameterCalls, [&]() {
            return "CHGP " + name + " " + std::to_string(change.index1) + " " + std::to_string(change.index2);
        });
        if (!edits.openParameters || project.Environment().Fails("CHGP"))
            return APIERR_GENERAL;
        const auto found = std::find_if(edits.openList.begin(), edits.openList.end(),
            [&name](const Host::LibraryParameter& parameter) { return name == parameter.name; });
        // An empty name is refused by itself, as it could otherwise match a list entry without a
        // name.
        if (name.empty() || found == edits.openList.end())
            return APIERR_BADNAME;
        // The array branch takes an index instead of the parameter, because a new text repacks the
        // pool for the whole list.
        if (IsArray(*found))
            return ChangeArrayValue(edits, static_cast<std::size_t>(found - edits.openList.begin()), change);
        return ChangeScalarValue(*found, change);
    });
}

} // namespace

namespace HostRuntime {

void AddElementWriteSelectors(SelectorTable& table)
{
    table.Add(SelectorGroup::Goodies, APIAny_ChangeAParameterID, &ChangeParameter);
}

} // namespace HostRuntime

namespace HostCalls {

// The element's type is the input and the rest of the record is overwritten. Nothing in the
// project's elements changes, so no undo step is asked for.
GSErrCode ACAPI_Element_GetDefaultsExt(Host::ModuleToken, API_Element* element, API_ElementMemo* memo,
    API_SubElement* subElement)
{
    return WithProject(element, [&](HostProject::Project& project) {
        const Int32 type = element->header.type;
        const GSFlags subFlags = subElement == nullptr ? 0 : subElement->flags;
        project.Journal(project.Edits().writeCalls, [&]() {
            return "ACAPI_Element_GetDefaultsExt " + std::to_string(type) + " " + std::to_string(subFlags);
        });
        if (project.Environment().Fails("ACAPI_Element_GetDefaultsExt"))
            return APIERR_GENERAL;
        // A type without stored defaults gets an empty record and not an error.
        const auto found = project.Catalogue().elementDefaults.find(type);
        *element = found == project.Catalogue().elementDefaults.end() ? API_Element{} : found->second;
        // The type is put back because the whole record was just replaced. The GUID is cleared
        // since defaults stand for no placed element.
        element->header.type = type;
        element->header.guid = API_Guid{};
        // The sub-element is emptied even when no marker was asked for; its type is set only for
        // an opening with the marker flag.
        if (subElement != nullptr) {
            subElement->subElem = API_Element{};
            subElement->memo = API_ElementMemo{};
            if ((subFlags & Host::SubElementMarker) != 0 && IsOpening(type))
                subElement->subElem.header.type = Host::ObjectElement;
        }
        // The library part is read from the defaults written above, so the memo has to be filled
        // after the record.
        return memo == nullptr ? NoError : FillDefaultMemo(project.Edits(), LibraryPartOf(*element), *memo);
    });
}

GSErrCode ACAPI_Element_CreateExt(Host::ModuleToken, API_Element* element, API_ElementMemo* memo,
    API_SubElement* subElement)
{
    HostProject::Project* project = nullptr;
    if (const GSErrCode error = WritableProject(project, element); error != NoError)
        return error;
    const Int32 type = element->header.type;
    if (project->Environment().Fails("ACAPI_Element_CreateExt"))
        return APIERR_GENERAL;
    // All tests come before AddElement, so a refused creation leaves the project's elements as
    // they were.
    if (HostProject::FindKind(HostProject::ElementKinds(), type) == nullptr || !HasValidOwner(*project, *element))
        return APIERR_BADPARS;
    HostProject::ProjectElement created;
    created.record = *element;
    // A GUID passed in by the caller is discarded; the one AddElement returns identifies the
    // element.
    created.record.header.guid = API_Guid{};
    if (memo != nullptr && memo->parameters != nullptr)
        TakeParameters(*memo, created);
    if (!project->IsEditable(created))
        return APIERR_NOTEDITABLE;
    // `created` is moved away here, so the caller's record is read back from the project, with the
    // new GUID that the event then carries.
    const API_Guid guid = project->AddElement(std::move(created));
    *element = project->FindElement(guid)->record;
    const GSFlags subFlags = subElement == nullptr ? 0 : subElement->flags;
    project->Journal(project->Edits().writeCalls, [&]() {
        return "ACAPI_Element_CreateExt " + std::to_string(type) + " " + GuidText(guid) + " " + std::to_string(subFlags);
    });
    SendEvent(Host::ElementNew, element->header);
    return NoError;
}

GSErrCode ACAPI_Element_ChangeExt(Host::ModuleToken, API_Element* element, const API_ElementMemo* memo,
    UInt64 memoMask, API_SubElement* subElement, bool final)
{
    HostProject::Project* project = nullptr;
    if (const GSErrCode error = WritableProject(project, element); error != NoError)
        return error;
    // The element is found by GUID alone; the type in the header is compared further down and
    // cannot be changed by this call.
    HostProject::ProjectElement* stored = project->FindElement(element->header.guid);
    if (stored == nullptr)
        return APIERR_BADID;
    const GSFlags subFlags = subElement == nullptr ? 0 : subElement->flags;
    project->Journal(project->Edits().writeCalls, [&]() {
        return "ACAPI_Element_ChangeExt " + GuidText(stored->Guid()) + " " + std::to_string(memoMask) + " " +
               std::to_string(subFlags) + " " + (final ? "final" : "partial");
    });
    if (const GSErrCode failure = stored->Failure("ACAPI_Element_ChangeExt"); failure != NoError)
        return failure;
    if (element->header.type != stored->Type() || !HasValidOwner(*project, *element))
        return APIERR_BADPARS;
    // Work goes on in a copy, so a refusal leaves the stored element whole, and what neither
    // record nor memo brings, such as user data, is kept.
    HostProject::ProjectElement changed = *stored;
    changed.record = *element;
    if (TakesParameters(memo, memoMask)) {
        if (memo == nullptr || memo->parameters == nullptr)
            return APIERR_BADPARS;
        TakeParameters(*memo, changed);
    }
    // Both states must be editable: an element may neither leave a locked or hidden layer nor be
    // moved onto one.
    const bool editable = project->IsEditable(*stored) && project->IsEditable(changed);
    // Equality is judged by the dump, so a difference the dump does not show counts as no change:
    // it is stored if the layers permit, and no event is sent.
    if (HostProject::ElementToJson(changed) == HostProject::ElementToJson(*stored)) {
        if (editable)
            *stored = std::move(changed);
        return NoError;
    }
    if (!editable)
        return APIERR_NOTEDITABLE;
    *stored = std::move(changed);
    *element = stored->record;
    SendEvent(Host::ElementChanged, stored->record.header);
    return NoError;
}

GSErrCode ACAPI_Element_SolidLink_Create(Host::ModuleToken, const API_Guid& target, const API_Guid& operatorElement,
    GSType operation, GSFlags flags)
{
    HostProject::Project* project = nullptr;
    if (const GSErrCode error = WritableProject(project, &target); error != NoError)
        return error;
    project->Journal(project->Edits().writeCalls, [&]() {
        return "ACAPI_Element_SolidLink_Create " + GuidText(target) + " " + GuidText(operatorElement) + " " +
               std::to_string(operation) + " " + std::to_string(flags);
    });
    const HostProject::ProjectElement* targetElement = project->FindElement(target);
    if (targetElement == nullptr || project->FindElement(operatorElement) == nullptr)
        return APIERR_BADID;
    if (target == operatorElement)
        return APIERR_BADPARS;
    // Only the target is asked for a set failure, not the operator.
    if (const GSErrCode failure = targetElement->Failure("ACAPI_Element_SolidLink_Create"); failure != NoError)
        return failure;
    std::vector<HostProject::SolidLink>& links = project->SolidLinks();
    // A pair may be linked once, whatever the operation and flags. Target and operator are not
    // interchangeable, so the same pair the other way round is a separate link.
    const bool exists = std::any_of(links.begin(), links.end(), [&](const HostProject::SolidLink& link) {
        return link.target == target && link.operatorElement == operatorElement;
    });
    if (exists)
        return APIERR_LINKEXIST;
    links.push_back({target, operatorElement, operation, flags});
    return NoError;
}

} // namespace HostCalls
