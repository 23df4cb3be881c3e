#pragma once
// The notification handlers add-ons install, and the sending of notifications to
// them: project events (by mask), view events (by mask and navigator map),
// selection changes, new elements (of one type or all), and events of the
// elements an add-on observes. Handlers are called in the order installed; one
// add-on has one handler of each kind (installing again replaces it, a null
// handler removes it). Sending works on a copy, so a handler may install
// handlers; element events are framed as a batch once per add-on.
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "Api/EntryPoints.h"
#include "Api/NotificationTypes.h"

namespace HostRuntime {

class NotificationCenter {
public:
    void CatchProjectEvents(Host::ModuleToken token, GSFlags mask, Host::ProjectEventHandler handler);
    void CatchViewEvents(Host::ModuleToken token, GSFlags mask, Int32 mapId, Host::ViewEventHandler handler);
    void CatchSelection(Host::ModuleToken token, Host::SelectionHandler handler);
    void CatchNewElements(Host::ModuleToken token, std::optional<Int32> type, Host::ElementEventHandler handler);
    void InstallObserver(Host::ModuleToken token, Host::ElementEventHandler handler);
    // APIERR_LINKEXIST when the add-on observes the element already.
    GSErrCode Attach(Host::ModuleToken token, const API_Guid& element);
    bool IsAttached(Host::ModuleToken token, const API_Guid& element) const;
    void Forget(Host::ModuleToken token);

    void SendProjectEvent(Host::ProjectEvent event, Int32 parameter) const;
    void SendViewEvent(const Host::ViewEvent& event) const;
    void SendSelection(const Host::SelectionInfo& selection) const;
    // New elements go to the add-ons that catch their type, other events to the
    // add-ons that observe the element.
    void SendElementEvents(Host::ElementEvent code, const std::vector<Host::ElementHeader>& elements);
    // What the add-on's handler answered to the last element events sent, in
    // order, the frames of its batch included (the host itself does not use them).
    std::vector<GSErrCode> ElementAnswers(Host::ModuleToken token) const;
    // An element that an add-on changed: while a batch is being delivered the
    // change is sent within it (true); otherwise the caller sends it (false).
    bool ChangedInHandler(const Host::ElementHeader& header);
    // Changes made inside handlers that a batch did not send any more: one batch
    // sends at most kMaxEventsPerBatch events, so that an add-on that keeps
    // changing what it is told about fails its tests instead of hanging them.
    std::size_t DroppedEvents() const { return m_dropped; }
    static constexpr std::size_t kMaxEventsPerBatch = 10000;

private:
    struct Recipient {
        Host::ModuleToken token;
        Host::ElementEventHandler handler;
        std::vector<Host::ElementHeader> elements;
    };
    void Deliver(const Recipient& recipient, Host::ElementEvent code,
        std::vector<std::pair<Host::ModuleToken, GSErrCode>>& answers);

    template <typename Handler>
    struct Entry {
        Host::ModuleToken token = 0;
        GSFlags mask = 0;
        Int32 key = 0; // the map id, or the element type caught (0: all)
        Handler handler = nullptr;
    };

    std::vector<Entry<Host::ProjectEventHandler>> m_project;
    std::vector<Entry<Host::ViewEventHandler>> m_view;
    std::vector<Entry<Host::SelectionHandler>> m_selection;
    std::vector<Entry<Host::ElementEventHandler>> m_newElements;
    std::vector<Entry<Host::ElementEventHandler>> m_observers;
    std::set<std::pair<Host::ModuleToken, API_Guid>> m_attached;
    std::vector<std::pair<Host::ModuleToken, GSErrCode>> m_elementAnswers;
    bool m_delivering = false;
    std::vector<Host::ElementHeader> m_pending;
    std::size_t m_dropped = 0;
};

} // namespace HostRuntime
