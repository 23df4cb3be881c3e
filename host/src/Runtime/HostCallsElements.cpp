// Host calls on elements: reading an element, its memo and the list of a type's
// elements, deleting elements, and the user data an add-on keeps on an element.
// Without an open project every call answers APIERR_NOPLAN; an element that does
// not exist gives APIERR_BADID; deleting takes each element by the GUID of its
// header, whatever type the header names, as reading does, and needs an open
// undo step (APIERR_NEEDSUNDOSCOPE) and an element whose layer is neither locked
// nor hidden (APIERR_NOTEDITABLE).
#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "GS/Guid.h"
#include "Platform/HostLoop.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"
#include "Runtime/StoredRecords.h"

using namespace HostRuntime;

namespace {

// A new handle holding the items; null (and APIERR_MEMFULL) when memory is exhausted.
template <typename Item>
GSErrCode NewItemsHandle(const std::vector<Item>& items, Item**& handle)
{
    handle = reinterpret_cast<Item**>(GS::NewHandleFrom(items.data(), items.size() * sizeof(Item)));
    return handle == nullptr ? APIERR_MEMFULL : NoError;
}

// The polygon as the memo holds it: 1-based points, each contour closed by its
// first point again, and the index of each contour's closing point.
GSErrCode ReadPolygon(const HostProject::ProjectElement& element, API_ElementMemo& memo)
{
    std::vector<Host::Coord> coords(1);
    std::vector<Int32> ends(1, 0);
    for (const std::vector<Host::Coord>& contour : element.contours) {
        if (contour.empty())
            continue;
        coords.insert(coords.end(), contour.begin(), contour.end());
        coords.push_back(contour.front());
        ends.push_back(static_cast<Int32>(coords.size() - 1));
    }
    if (GSErrCode error = NewItemsHandle(coords, memo.coords); error != NoError)
        return error;
    if (GSErrCode error = NewItemsHandle(ends, memo.contourEnds); error != NoError)
        return error;
    return NewItemsHandle(element.arcs, memo.arcs);
}

// The heights of the polygon's points, laid out as ReadPolygon lays out the points.
GSErrCode ReadHeights(const HostProject::ProjectElement& element, API_ElementMemo& memo)
{
    std::vector<double> heights(1, 0.0);
    for (std::size_t i = 0; i < element.contours.size(); ++i) {
        const std::size_t count = element.contours[i].size();
        if (count == 0)
            continue;
        std::vector<double> contour = i < element.heights.size() ? element.heights[i] : std::vector<double>();
        contour.resize(count, 0.0);
        heights.insert(heights.end(), contour.begin(), contour.end());
        heights.push_back(contour.front());
    }
    return NewItemsHandle(heights, memo.heights);
}

// The element the header names for a user-data call, or why there is none; a
// const element for a read.
template <typename Element>
GSErrCode FindForUserData(const Host::ElementHeader* header, const void* userData, Element*& element)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (header == nullptr || userData == nullptr)
        return APIERR_BADPARS;
    if constexpr (std::is_const_v<Element>)
        element = std::as_const(*project).FindElement(header->guid);
    else
        element = project->FindElement(header->guid);
    return element == nullptr ? APIERR_BADID : NoError;
}

} // namespace

namespace HostRuntime {

// Element events reach the add-ons from the event loop, after the call that caused them.
void PostElementEvents(Host::ElementEvent code, std::vector<Host::ElementHeader> headers)
{
    Platform::HostLoop::PostCall([code, headers = std::move(headers)]() {
        if (AddonHost* host = AddonHost::Current()) {
            const UndoStack::Joined joined(host->Undo());
            host->Notifications().SendElementEvents(code, headers);
        }
    });
}

GSErrCode ReadElementMemo(Host::ModuleToken token, const HostProject::ProjectElement& element, API_ElementMemo& memo,
    UInt64 mask)
{
    memo = API_ElementMemo{};
    GSErrCode error = NoError;
    if ((mask & Host::MemoPolygon) != 0)
        error = ReadPolygon(element, memo);
    if (error == NoError && (mask & Host::MemoParameters) != 0)
        error = NewItemsHandle(element.parameters, memo.parameters);
    if (error == NoError && (mask & Host::MemoParameters) != 0)
        error = NewItemsHandle(element.arrayValues, memo.arrayValues);
    if (error == NoError && (mask & Host::MemoParameters) != 0)
        error = NewItemsHandle(std::vector<char16_t>(element.arrayTexts.begin(), element.arrayTexts.end()),
            memo.arrayTexts);
    if (error == NoError && (mask & Host::MemoAddedParameters) != 0)
        error = NewItemsHandle(element.addedParameters, memo.addedParameters);
    if (error == NoError && (mask & Host::MemoHeights) != 0)
        error = ReadHeights(element, memo);
    if (error != NoError)
        HostCalls::Host_DisposeMemo(token, &memo);
    return error;
}

} // namespace HostRuntime

namespace HostCalls {

GSErrCode ACAPI_Element_Get(Host::ModuleToken, API_Element* element, UInt32)
{
    const HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (element == nullptr)
        return APIERR_BADPARS;
    const HostProject::ProjectElement* stored = project->FindElement(element->header.guid);
    if (stored == nullptr)
        return APIERR_BADID;
    if (const GSErrCode failure = stored->Failure("ACAPI_Element_Get"); failure != NoError)
        return failure;
    *element = stored->record;
    return NoError;
}

GSErrCode ACAPI_Element_GetElemList(Host::ModuleToken, Int32 type, GS::Array<API_Guid>* guids, GSFlags filterBits,
    Int32 variation, const API_Guid& renovationFilter)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (guids == nullptr)
        return APIERR_BADPARS;
    project->Journal(project->ReadCalls(), [&]() {
        return "ACAPI_Element_GetElemList " + std::to_string(type) + " " + std::to_string(filterBits) + " " +
               std::to_string(variation) + " " + GS::Guid(renovationFilter).ToString();
    });
    guids->Clear();
    for (const API_Guid& guid : project->Elements(type))
        guids->Push(guid);
    return NoError;
}

GSErrCode ACAPI_Element_Delete(Host::ModuleToken, Host::ElementHeader** headers, Int32 count)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (!CurrentHost().Undo().InScope())
        return APIERR_NEEDSUNDOSCOPE;
    if (count < 0 || (count > 0 && (headers == nullptr || GS::GetHandleSize(reinterpret_cast<GSHandle>(headers)) <
                                                             static_cast<std::size_t>(count) * sizeof(Host::ElementHeader))))
        return APIERR_BADPARS;
    std::vector<Host::ElementHeader> deleted;
    for (Int32 i = 0; i < count; ++i) {
        const HostProject::ProjectElement* element = project->FindElement((*headers)[i].guid);
        if (element == nullptr)
            return APIERR_BADID;
        if (!project->IsEditable(*element))
            return APIERR_NOTEDITABLE;
        deleted.push_back(element->record.header);
    }
    std::vector<API_Guid> guids;
    for (const Host::ElementHeader& header : deleted) {
        project->RemoveElement(header.guid);
        guids.push_back(header.guid);
    }
    project->Journal(project->Edits().deletions, [&guids]() { return std::move(guids); });
    PostElementEvents(Host::ElementDeleted, std::move(deleted));
    return NoError;
}

GSErrCode ACAPI_Element_GetUserData(Host::ModuleToken token, const Host::ElementHeader* header,
    API_ElementUserData* userData, UInt32)
{
    const HostProject::ProjectElement* element = nullptr;
    if (const GSErrCode error = FindForUserData(header, userData, element); error != NoError)
        return error;
    auto stored = element->userData.find(Caller(token).Id());
    if (stored == element->userData.end())
        return APIERR_NOUSERDATA;
    return ReadStored(stored->second, *userData);
}

GSErrCode ACAPI_Element_SetUserData(Host::ModuleToken token, const Host::ElementHeader* header,
    const API_ElementUserData* userData)
{
    HostProject::ProjectElement* element = nullptr;
    if (const GSErrCode error = FindForUserData(header, userData, element); error != NoError)
        return error;
    // User data is part of the element: a locked or hidden layer keeps it as it is.
    if (!OpenProject()->IsEditable(*element))
        return APIERR_NOTEDITABLE;
    element->userData[Caller(token).Id()] = ToStored(*userData);
    return NoError;
}

GSErrCode ACAPI_Element_GetMemo(Host::ModuleToken token, const API_Guid& guid, API_ElementMemo* memo, UInt64 mask)
{
    const HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (memo == nullptr)
        return APIERR_BADPARS;
    const HostProject::ProjectElement* element = project->FindElement(guid);
    if (element == nullptr)
        return APIERR_BADID;
    if (const GSErrCode failure = element->Failure("ACAPI_Element_GetMemo"); failure != NoError)
        return failure;
    return ReadElementMemo(token, *element, *memo, mask);
}

GSErrCode Host_DisposeMemo(Host::ModuleToken, API_ElementMemo* memo)
{
    if (memo == nullptr)
        return APIERR_BADPARS;
    GS::DisposeHandle(reinterpret_cast<GSHandle>(memo->coords));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(memo->contourEnds));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(memo->arcs));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(memo->parameters));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(memo->addedParameters));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(memo->heights));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(memo->arrayValues));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(memo->arrayTexts));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(memo->vertexIds));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(memo->textContent));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(memo->paragraphs));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(memo->dimensionPoints));
    GS::DisposeHandle(memo->pictureData);
    GS::DisposeHandle(reinterpret_cast<GSHandle>(memo->meshLevelCoords));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(memo->meshLevelEnds));
    *memo = API_ElementMemo{};
    return NoError;
}

} // namespace HostCalls
