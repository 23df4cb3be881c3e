#pragma once
// What every host call needs: the running host, the calling add-on (the guard of
// the function table has checked that both exist), and the checks that several
// calls share: an open project, the phase of the caller.
#include <type_traits>
#include <utility>
#include <vector>

#include "Api/EntryPoints.h"
#include "Api/ErrorCodes.h"
#include "Api/NotificationTypes.h"
#include "Runtime/AddonHost.h"

namespace HostRuntime {

AddonHost& CurrentHost();
LoadedAddon& Caller(Host::ModuleToken token);
// The open project; null without one (the call then answers APIERR_NOPLAN).
HostProject::Project* OpenProject();

// Registrations are accepted only while the caller runs RegisterInterface.
bool IsRegistering(const LoadedAddon& caller);
// Handlers are accepted from Initialize on.
bool IsInitialized(const LoadedAddon& caller);

// Runs `body` with the open project, or answers APIERR_NOPLAN, or APIERR_BADPARS
// when the required argument is null.
template <typename Body>
GSErrCode WithProject(const void* required, Body body)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (required == nullptr)
        return APIERR_BADPARS;
    return body(*project);
}

// Element events reach the add-ons from the event loop, after the call that caused them.
void PostElementEvents(Host::ElementEvent code, std::vector<Host::ElementHeader> headers);

// The element's memo parts that the mask names, in new handles; on a failure the
// memo is disposed of and empty.
GSErrCode ReadElementMemo(Host::ModuleToken token, const HostProject::ProjectElement& element, API_ElementMemo& memo,
    UInt64 mask);

// Adds the entry to a record of what the host was asked, while the host keeps
// its records (HostOptions::keepRecords).
template <typename Entry>
void AddToRecord(std::vector<Entry>& record, std::type_identity_t<Entry> entry)
{
    if (KeepsRecords())
        record.push_back(std::move(entry));
}

// Copies a text into a fixed-size byte field, NUL-terminated, cut to fit.
void CopyBytes(const std::string& text, char* field, std::size_t capacity);

} // namespace HostRuntime
