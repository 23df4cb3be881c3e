/*
 * Builds a project, opens it and sends element events to the base add-on, whose answers the tests
 * compare. Elements and their parent records go into the builder first; Open then switches Model
 * from the builder's project to the host's. From there Record and the senders work on the open
 * project.
 */
#include "support/SyncFixture.h"

#include "GS/Guid.h"
#include "Platform/HostLoop.h"
#include "support/BaseFixture.h"

namespace korvex::test {

void SyncFixture::SetUp()
{
    StartHost({"KorvexBase"});
    m_builder.AddLayer("Elements");
}

HostProject::Project& SyncFixture::Model()
{
    return m_open ? Host().GetProject() : m_builder.Get();
}

API_Guid SyncFixture::Add(Int32 type, API_Element record, Int16 story, std::vector<std::vector<Host::Coord>> contours)
{
    // The element goes to the builder even after Open, so add elements before it.
    return m_builder.AddElement(type, record, 1, story, std::move(contours));
}

void SyncFixture::SetBlocks(const API_Guid& element, const std::string& blocks)
{
    const std::string text =
        "<KorvexUserData version=\"1.0\"><Properties /><CustomProperties>" + blocks + "</CustomProperties></KorvexUserData>";
    // The assignment replaces the element's whole document, so a second Follow or SetBlocks on it
    // drops the earlier blocks.
    Model().FindElement(element)->userData[kBaseId] = HostProject::StoredData{1, 0x5757, 12, text};
}

void SyncFixture::Follow(const API_Guid& follower, const API_Guid& parent, const std::string& fields)
{
    SetBlocks(follower, "<ElementSynchronisation><Parent>" + Text(parent) + "</Parent>" + fields + "</ElementSynchronisation>");
}

void SyncFixture::Open()
{
    Host().OpenProject(m_builder.Build());
    m_open = true;
}

API_Element& SyncFixture::Record(const API_Guid& element)
{
    return Model().FindElement(element)->record;
}

std::vector<GSErrCode> SyncFixture::Send(Int32 code, const std::vector<API_Guid>& elements)
{
    Host().SendElementEvents(static_cast<Host::ElementEvent>(code), elements);
    // The answers are taken before the loop is drained, so work that runs in the drain adds
    // nothing to them.
    std::vector<GSErrCode> answers = Host().Notifications().ElementAnswers(Host().Find("KorvexBase")->Token());
    Platform::HostLoop::Drain();
    return answers;
}

GSErrCode SyncFixture::SendOne(Int32 code, const API_Guid& element)
{
    const std::vector<GSErrCode> answers = Send(code, {element});
    // One event gives at least three answers: opening frame, event, closing frame. Index 1 is the
    // event's; with fewer, 0x7fffffff marks the failure.
    return answers.size() >= 3 ? answers[1] : GSErrCode(0x7fffffff);
}

GSErrCode SyncFixture::SendDeleted(const API_Guid& element)
{
    // The header is copied first because the record is gone once the element is removed, and the
    // event still needs it.
    const Host::ElementHeader header = Record(element).header;
    Model().RemoveElement(element);
    {
        const HostRuntime::UndoStack::Joined joined(Host().Undo());
        Host().Notifications().SendElementEvents(Host::ElementDeleted, {header});
    }
    const std::vector<GSErrCode> answers = Host().Notifications().ElementAnswers(Host().Find("KorvexBase")->Token());
    Platform::HostLoop::Drain();
    return answers.size() >= 3 ? answers[1] : GSErrCode(0x7fffffff);
}

std::string SyncFixture::Text(const API_Guid& guid)
{
    return GS::Guid(guid).ToString();
}

} // namespace korvex::test
