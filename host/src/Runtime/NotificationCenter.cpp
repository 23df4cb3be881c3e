/*
 * Stores the handlers in one vector per kind of notification and calls them when the host sends an
 * event. Project, view and selection events go straight to the entries that match. Element events
 * take two steps: SendElementEvents first works out which elements each add-on gets, then Deliver
 * runs one framed batch per add-on and collects the answers. During a batch, ChangedInHandler and
 * Deliver share m_delivering and m_pending, which is how a change made inside a handler joins the
 * running batch.
 */
#include "Runtime/NotificationCenter.h"

#include <algorithm>

#include "Api/ErrorCodes.h"
#include "Runtime/EscapedExceptions.h"

namespace HostRuntime {

namespace {

// Puts the entry in place of the add-on's entry with the same key, or appends it;
// a null handler removes the add-on's entry.
template <typename Entry>
void Install(std::vector<Entry>& entries, Entry entry)
{
    // Token and key together identify an entry. Project, selection and observer entries use key 0,
    // so an add-on has one of each, while view entries use the map id and so allow one per map.
    auto same = [&entry](const Entry& other) { return other.token == entry.token && other.key == entry.key; };
    auto found = std::find_if(entries.begin(), entries.end(), same);
    if (entry.handler == nullptr) {
        if (found != entries.end())
            entries.erase(found);
        return;
    }
    // Overwriting in place keeps the add-on's position in the calling order.
    if (found != entries.end())
        *found = entry;
    else
        entries.push_back(entry);
}

template <typename Entry>
void ForgetToken(std::vector<Entry>& entries, Host::ModuleToken token)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(), [token](const Entry& e) { return e.token == token; }),
        entries.end());
}

} // namespace

void NotificationCenter::CatchProjectEvents(Host::ModuleToken token, GSFlags mask, Host::ProjectEventHandler handler)
{
    Install(m_project, Entry<Host::ProjectEventHandler>{token, mask, 0, handler});
}

void NotificationCenter::CatchViewEvents(Host::ModuleToken token, GSFlags mask, Int32 mapId, Host::ViewEventHandler handler)
{
    Install(m_view, Entry<Host::ViewEventHandler>{token, mask, mapId, handler});
}

void NotificationCenter::CatchSelection(Host::ModuleToken token, Host::SelectionHandler handler)
{
    Install(m_selection, Entry<Host::SelectionHandler>{token, 0, 0, handler});
}

void NotificationCenter::CatchNewElements(Host::ModuleToken token, std::optional<Int32> type, Host::ElementEventHandler handler)
{
    // One catcher per add-on: a new one replaces the add-on's earlier one, whatever its type.
    m_newElements.erase(std::remove_if(m_newElements.begin(), m_newElements.end(),
                            [token](const auto& e) { return e.token == token; }),
        m_newElements.end());
    // The key here is the element type, with 0 for all types, so Install would keep one entry per
    // type; that is why the add-on's entries are erased by token first. A replaced catcher
    // therefore moves to the end of the calling order.
    if (handler != nullptr)
        m_newElements.push_back(Entry<Host::ElementEventHandler>{token, 0, type.value_or(0), handler});
}

void NotificationCenter::InstallObserver(Host::ModuleToken token, Host::ElementEventHandler handler)
{
    Install(m_observers, Entry<Host::ElementEventHandler>{token, 0, 0, handler});
}

GSErrCode NotificationCenter::Attach(Host::ModuleToken token, const API_Guid& element)
{
    // The set refuses a duplicate pair, and insert reports that through second.
    return m_attached.insert({token, element}).second ? NoError : APIERR_LINKEXIST;
}

bool NotificationCenter::IsAttached(Host::ModuleToken token, const API_Guid& element) const
{
    return m_attached.count({token, element}) != 0;
}

void NotificationCenter::Forget(Host::ModuleToken token)
{
    ForgetToken(m_project, token);
    ForgetToken(m_view, token);
    ForgetToken(m_selection, token);
    ForgetToken(m_newElements, token);
    ForgetToken(m_observers, token);
    std::erase_if(m_attached, [token](const auto& attached) { return attached.first == token; });
}

void NotificationCenter::SendProjectEvent(Host::ProjectEvent event, Int32 parameter) const
{
    // A handler that installs or removes handlers changes m_project, which would invalidate the
    // iteration if it ran on the member itself. Changes take effect from the next event.
    const auto entries = m_project;
    // An entry is called when its mask shares a bit with the event: mask 5 accepts event 4 but not
    // event 2.
    for (const auto& entry : entries)
        if ((entry.mask & event) != 0)
            Shielded<GSErrCode>("a project-event handler", APIERR_GENERAL, [&]() { return entry.handler(event, parameter); });
}

void NotificationCenter::SendViewEvent(const Host::ViewEvent& event) const
{
    const auto entries = m_view;
    for (const auto& entry : entries)
        if (entry.key == event.mapId && (entry.mask & event.event) != 0)
            Shielded<GSErrCode>("a view-event handler", APIERR_GENERAL, [&]() { return entry.handler(&event); });
}

void NotificationCenter::SendSelection(const Host::SelectionInfo& selection) const
{
    const auto entries = m_selection;
    for (const auto& entry : entries)
        Shielded<GSErrCode>("a selection handler", APIERR_GENERAL, [&]() { return entry.handler(&selection); });
}

void NotificationCenter::SendElementEvents(Host::ElementEvent code, const std::vector<Host::ElementHeader>& elements)
{
    // The recipients are settled before any handler runs, so handlers that install, attach or
    // forget during delivery do not disturb these loops or change who is served.
    std::vector<Recipient> recipients;
    const bool isNew = code == Host::ElementNew || code == Host::ElementCopied;
    for (const auto& entry : isNew ? m_newElements : m_observers) {
        Recipient recipient{entry.token, entry.handler, {}};
        for (const Host::ElementHeader& header : elements)
            if (isNew ? (entry.key == 0 || entry.key == header.type) : IsAttached(entry.token, header.guid))
                recipient.elements.push_back(header);
        // An add-on with no matching element gets no batch, not even the two frames.
        if (!recipient.elements.empty())
            recipients.push_back(std::move(recipient));
    }
    std::vector<std::pair<Host::ModuleToken, GSErrCode>> answers;
    for (const Recipient& recipient : recipients)
        Deliver(recipient, code, answers);
    // Stored only after the last batch, so a handler that asks for ElementAnswers meanwhile still
    // sees those of the previous send.
    m_elementAnswers = std::move(answers);
}

// Sends the batch to one add-on; appends its handler's answers. Elements the
// add-on changes inside its handler follow within the batch, after the handler
// returned, as changed elements (those it observes).
void NotificationCenter::Deliver(const Recipient& recipient, Host::ElementEvent code,
    std::vector<std::pair<Host::ModuleToken, GSErrCode>>& answers)
{
    // Set before the begin frame, so a change made while handling that frame is queued too and
    // goes out after the first element.
    m_delivering = true;
    m_pending.clear();
    Host::ElementNotification frame;
    frame.code = Host::ElementBatchBegin;
    answers.emplace_back(recipient.token, Shielded<GSErrCode>("an element handler", APIERR_GENERAL, [&]() { return recipient.handler(&frame); }));
    std::size_t sent = 0;
    auto send = [&](Host::ElementEvent event, const Host::ElementHeader& header) {
        Host::ElementNotification notification{event, header};
        answers.emplace_back(recipient.token, Shielded<GSErrCode>("an element handler", APIERR_GENERAL, [&]() { return recipient.handler(&notification); }));
        ++sent;
    };
    // If the batch holds A and B, and handling A changes an observed C, the calls are begin, A, C,
    // B, end, which gives five answers.
    for (const Host::ElementHeader& header : recipient.elements) {
        send(code, header);
        // The limit holds back only queued changes; the recipient's own elements are sent
        // regardless, though they count towards it. Without it, a handler that changes an element
        // each time it hears of it would keep this loop running forever.
        while (!m_pending.empty() && sent < kMaxEventsPerBatch) {
            // Copied out because erasing the front would invalidate a reference, and the handler
            // may add to the queue during the send.
            const Host::ElementHeader changed = m_pending.front();
            m_pending.erase(m_pending.begin());
            // Checked at this moment, so attachments made earlier in the batch count. An
            // unobserved element leaves the queue without counting as sent or dropped.
            if (IsAttached(recipient.token, changed.guid))
                send(Host::ElementChanged, changed);
        }
    }
    m_dropped += m_pending.size();
    m_pending.clear();
    // Cleared before the end frame: a change made while handling that frame is no longer queued,
    // and ChangedInHandler leaves it to its caller.
    m_delivering = false;
    frame.code = Host::ElementBatchEnd;
    answers.emplace_back(recipient.token, Shielded<GSErrCode>("an element handler", APIERR_GENERAL, [&]() { return recipient.handler(&frame); }));
}

bool NotificationCenter::ChangedInHandler(const Host::ElementHeader& header)
{
    if (!m_delivering)
        return false;
    m_pending.push_back(header);
    return true;
}

std::vector<GSErrCode> NotificationCenter::ElementAnswers(Host::ModuleToken token) const
{
    std::vector<GSErrCode> answers;
    for (const auto& [from, answer] : m_elementAnswers)
        if (from == token)
            answers.push_back(answer);
    return answers;
}

} // namespace HostRuntime
