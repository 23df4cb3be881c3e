#pragma once
// A host with KorvexBase.apx loaded and a project built by the test: elements
// are added, tied to parents by synchronisation records in the base add-on's
// user data, and the project is opened; then the test edits elements as a person
// would and sends the notifications the host sends.
#include <string>
#include <vector>

#include "Project/ProjectBuilder.h"
#include "support/HostFixture.h"

namespace korvex::test {

class SyncFixture : public HostFixture {
protected:
    void SetUp() override;

    // The project being built, or the open one once Open has run.
    HostProject::Project& Model();
    API_Guid Add(Int32 type, API_Element record = {}, Int16 story = 0, std::vector<std::vector<Host::Coord>> contours = {});
    // Stores a record that ties the follower to the parent: the parent's GUID and
    // the record's other children as XML ("<SyncHeading>1</SyncHeading>").
    void Follow(const API_Guid& follower, const API_Guid& parent, const std::string& fields);
    // Stores a user-data document with these data blocks on the element.
    void SetBlocks(const API_Guid& element, const std::string& blocks);
    void Open();

    API_Element& Record(const API_Guid& element);
    // Sends one batch of element events; answers what the base add-on answered
    // to each event, the frames of the batch and the changes it caused included.
    std::vector<GSErrCode> Send(Int32 code, const std::vector<API_Guid>& elements);
    // The base add-on's answer to the one event of the batch (between the frames).
    GSErrCode SendOne(Int32 code, const API_Guid& element);
    // Removes the element from the project, as the host does, and then sends its deletion.
    GSErrCode SendDeleted(const API_Guid& element);
    HostProject::EditState& Edits() { return Model().Edits(); }
    int Rebuilds(Int32 database) { return Edits().rebuilds[database]; }

    static std::string Text(const API_Guid& guid);

    HostProject::ProjectBuilder m_builder;
    bool m_open = false;
};

} // namespace korvex::test
