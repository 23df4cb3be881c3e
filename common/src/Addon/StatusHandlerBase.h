#pragma once
// The status routes of the add-on's web API: what the add-on is ("addon"), its
// languages ("localization"), its configuration ("config"), the project
// settings ("properties"), through a subclass the host's selection and pens
// ("selection", "pens"), all of them at once ("info"), a message box in the host
// ("dialog") and the long polls by which the page learns of changes ("event",
// and any status GET with the query key listen).
//
// Every answer comes from a cache of JSON members, each computed on first demand
// by a virtual getter and kept until something invalidates it. Invalidating a
// member drops it, counts the change in its counter and wakes every poll.
//
// Polls wait on a worker thread in slices of half a second, up to the
// listen-and-event budget of AddonWaits, and end within a slice when their
// client leaves. Stop ends every poll at once as a time-out (204 "Listen timed
// out"); the destructor does the same, unregisters the routes and waits
// (bounded by the thread-join budget) until no request runs in the handler.
//
// POST "config" takes only the keys the web interface may change; a body with
// any other key whose value differs from the stored one is refused whole.
#include <initializer_list>
#include <string>

#include <json/value.h>

#include "Library/DLLExport.h"
#include "MTUtils/CondVar.h"
#include "MTUtils/Mutex.h"
#include "Network/MHTTPRequestHandler.h"

class AddonBase;

class DLLExport StatusHandlerBase : public MHTTPRequestHandler {
public:
    static constexpr const char* AddonMember = "addon";
    static constexpr const char* ConfigMember = "config";
    static constexpr const char* LocalizationMember = "localization";
    static constexpr const char* PensMember = "pens";
    static constexpr const char* PropertiesMember = "properties";
    static constexpr const char* SelectionMember = "selection";

    // Registers the seven routes on the owner's server.
    explicit StatusHandlerBase(AddonBase* owner);
    ~StatusHandlerBase() override;
    StatusHandlerBase(const StatusHandlerBase&) = delete;
    StatusHandlerBase& operator=(const StatusHandlerBase&) = delete;

    void HandleRequest(HTTPRequest& request) override;

    // The getters answer false when they have nothing to give.
    virtual bool DoGetSelection(Json::Value& out, bool flag);
    // The base throws KXException "Not supported".
    virtual void DoSetSelection(const Json::Value& selection);
    virtual bool DoGetPens(Json::Value& out);
    // {"VERSION", "BUILD", "NAME"} of the owner.
    virtual bool DoGetAddonInfo(Json::Value& out);
    // {"LANGUAGES": [{"code", "name"} ...], "CURRENT_LANGUAGE"}.
    virtual bool DoGetLocalizationInfo(Json::Value& out);
    // The configuration as the web interface's settings page reads it.
    virtual bool DoGetConfig(Json::Value& out);
    // Reloads the localisation for the configured language and tells the bridge.
    virtual void ReloadLocalizations();

    // The add-on info; true when it is complete (not marked "partial").
    bool GetAddonInfo(Json::Value& out);
    // A copy of the cache after filling every member but "config".
    Json::Value GetCurrentState();
    // Invalidation triggers of the host (project settings, project opened or
    // closed; selection) and of the owner (software version).
    void ProjectSettingsChanged(bool unused);
    void SelectionChanged();
    void SetSoftwareVersion(const std::wstring& version);
    // Ends every poll now and later ones at once, each as a time-out.
    void Stop();
    // A change counter; 0 for a member never invalidated.
    int GetStateCounter(const std::string& member);
    // The requests running in the handler now.
    int GetActiveRequests();

    // Whether no member of watched that counters also has differs from it.
    static bool IsStateUnchanged(const Json::Value& counters, const Json::Value& watched);

protected:
    // The fills of the cache; each a no-op when the member is cached. The caller
    // holds the mutex.
    void EnsureAddonInfo();
    void EnsureConfig();
    void EnsureLocalization();
    void EnsurePens();
    void EnsureProperties();
    void EnsureSelection();
    // Drops the member and counts the change; the caller holds the mutex and
    // broadcasts afterwards.
    void BumpStateCounter(const std::string& member);

    AddonBase* GetOwner() { return m_owner; }
    const std::wstring& GetSoftwareVersion() const { return m_softwareVersion; }

private:
    class ActiveRequest;

    void Dispatch(HTTPRequest& request, const std::string& path);
    // Fills the member and answers it (null when absent).
    void AnswerMember(HTTPRequest& request, const char* member);
    void HandleInfo(HTTPRequest& request);
    void HandleConfig(HTTPRequest& request);
    void HandleLocalization(HTTPRequest& request);
    void HandleProperties(HTTPRequest& request);
    void HandleSelection(HTTPRequest& request);
    void HandleDialog(HTTPRequest& request);
    void HandleEvent(HTTPRequest& request);
    // Waits while the member is cached and its counter unchanged.
    void WaitForStateChange(HTTPRequest& request, const std::string& key);
    // Bumps and broadcasts under the mutex.
    void Invalidate(std::initializer_list<const char*> members);
    // One slice of a poll; throws the time-out once the poll must end.
    void WaitSlice(HTTPRequest& request, long long deadline, const char* timeoutText);

    AddonBase* m_owner;
    Json::Value m_state{Json::objectValue};
    Json::Value m_counters{Json::objectValue};
    MTUtils::Mutex m_mutex;
    MTUtils::CondVar m_changed;
    std::wstring m_softwareVersion;
    // Requests running in the handler; the destructor waits for them.
    int m_active = 0;
    bool m_stopped = false;
};
