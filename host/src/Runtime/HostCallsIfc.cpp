// Host calls on the IFC property records of an element: reading all of them (a
// stored one hides the derived one of its set and name) or only the stored ones,
// setting one (replacing the stored one of the same set and name) and removing a
// stored one. Without an open project they answer APIERR_NOPLAN; an unknown
// element APIERR_BADID; a property that is not stored cannot be removed
// (APIERR_BADPARS); a call named in the project's failing calls answers
// APIERR_GENERAL.
#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "Api/ErrorCodes.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"

using namespace HostRuntime;

namespace {

// Runs `body` with the element's records; a body that takes them as const reads
// them through the project as it stands.
template <typename Body>
GSErrCode WithElement(const char* call, const API_Guid& guid, Body body)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    const auto run = [&](auto* element) {
        if (element == nullptr)
            return APIERR_BADID;
        return project->Environment().Fails(call) ? APIERR_GENERAL : body(element->ifcPropertyRecords);
    };
    if constexpr (std::is_invocable_v<Body, const std::vector<HostProject::ElementIfcProperty>&>)
        return run(std::as_const(*project).FindElement(guid));
    else
        return run(project->FindElement(guid));
}

template <typename Records>
auto StoredNamed(Records& records, const API_IFCPropertyHead& head)
{
    return std::find_if(records.begin(), records.end(), [&head](const HostProject::ElementIfcProperty& record) {
        return record.stored && record.property.head.propertySetName == head.propertySetName &&
               record.property.head.propertyName == head.propertyName;
    });
}

} // namespace

namespace HostCalls {

GSErrCode ACAPI_Element_GetIFCProperties(Host::ModuleToken, const API_Guid& guid, bool storedOnly,
    GS::Array<API_IFCProperty>* properties)
{
    if (properties == nullptr)
        return APIERR_BADPARS;
    return WithElement("ACAPI_Element_GetIFCProperties", guid, [&](const std::vector<HostProject::ElementIfcProperty>& records) {
        properties->Clear();
        for (const HostProject::ElementIfcProperty& record : records)
            if (record.stored || (!storedOnly && StoredNamed(records, record.property.head) == records.end()))
                properties->Push(record.property);
        return NoError;
    });
}

GSErrCode ACAPI_Element_SetIFCProperty(Host::ModuleToken, const API_Guid& guid, const API_IFCProperty& property)
{
    return WithElement("ACAPI_Element_SetIFCProperty", guid, [&](std::vector<HostProject::ElementIfcProperty>& records) {
        auto found = StoredNamed(records, property.head);
        if (found == records.end())
            records.push_back({property, true});
        else
            found->property = property;
        return NoError;
    });
}

GSErrCode ACAPI_Element_RemoveIFCProperty(Host::ModuleToken, const API_Guid& guid, const API_IFCProperty& property)
{
    return WithElement("ACAPI_Element_RemoveIFCProperty", guid, [&](std::vector<HostProject::ElementIfcProperty>& records) {
        auto found = StoredNamed(records, property.head);
        if (found == records.end())
            return APIERR_BADPARS;
        records.erase(found);
        return NoError;
    });
}

} // namespace HostCalls
