#pragma once
// The in-memory project the host serves to add-ons: elements (in the order they
// were added), attributes of each kind (indices from 1; a deleted attribute keeps
// its index), stories, the selection, module data by add-on and name, library
// parts, favourites, worksheets and connected libraries, the current database and
// the drawing scale, solid-element links, the environment (autotexts, place, offset,
// trace references). A value: copying it is how the host keeps undo steps. Copies
// share their elements until one of them hands an element out to change, which
// then gets a copy of its own: an undo step costs the elements a step changes.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Api/ApiGuid.h"
#include "Api/ProjectTypes.h"
#include "Api/WorksheetTypes.h"
#include "Project/CatalogueState.h"
#include "Project/DrawingState.h"
#include "Project/EditState.h"
#include "Project/ElementList.h"
#include "Project/ProjectAttribute.h"
#include "Project/ProjectElement.h"
#include "Project/ProjectEnvironment.h"
#include "Project/ProjectJournals.h"
#include "Project/ProjectLookups.h"
#include "Project/ProjectRecords.h"

namespace HostProject {

class Project {
public:
    enum class AttributeLookup { Present, Deleted, OutOfRange };
    using ModuleDataKey = std::pair<Host::ModuleId, std::u16string>;

    Project();

    // Adds the element; a null GUID gets a new one. Answers its GUID, or the null
    // GUID when an element with that GUID exists already.
    API_Guid AddElement(ProjectElement element);
    ProjectElement* FindElement(const API_Guid& guid);
    const ProjectElement* FindElement(const API_Guid& guid) const;
    // Also drops the element from the selection, the solid links and the other
    // elements' relations; false when there is no such element.
    bool RemoveElement(const API_Guid& guid);
    // The element's GUIDs of the type (NoElement: all), in the order they were added.
    std::vector<API_Guid> Elements(Int32 type = Host::NoElement) const;

    // The 3D model numbers the bodies from 1, element after element in the
    // project's order. The first number of the element's bodies and their count;
    // false when there is no such element.
    bool NumberBodies(const API_Guid& guid, Int32& first, Int32& count) const;
    // The body of that number and its element; null when there is none.
    const Model3DBody* FindBody(Int32 number, const ProjectElement*& owner) const;
    // An element is editable unless its layer is locked or hidden.
    bool IsEditable(const ProjectElement& element) const;

    // Appends the attribute to its kind and answers its index.
    Int16 AddAttribute(ProjectAttribute attribute);
    AttributeLookup Lookup(Int32 type, Int32 index) const;
    // Null when the index is deleted or out of range.
    ProjectAttribute* FindAttribute(Int32 type, Int32 index);
    const ProjectAttribute* FindAttribute(Int32 type, Int32 index) const;
    bool DeleteAttribute(Int32 type, Int32 index);
    // The highest index of the kind, deleted ones included.
    Int32 AttributeCount(Int32 type) const;
    // The index of the attribute of the kind with that name; 0 when there is none.
    Int16 FindAttributeByName(Int32 type, const GS::UniString& name) const;

    std::vector<Host::Story>& Stories() { return m_stories; }
    const std::vector<Host::Story>& Stories() const { return m_stories; }
    Int16 ActiveStory() const { return m_activeStory; }
    void SetActiveStory(Int16 story) { m_activeStory = story; }
    // Whether the first story above ground is numbered 1 (the story settings' switch).
    bool AboveGroundOne() const { return m_aboveGroundOne; }
    void SetAboveGroundOne(bool one) { m_aboveGroundOne = one; }

    std::vector<API_Guid>& Selection() { return m_selection; }
    const std::vector<API_Guid>& Selection() const { return m_selection; }

    std::map<ModuleDataKey, StoredData>& ModuleData() { return m_moduleData; }
    const std::map<ModuleDataKey, StoredData>& ModuleData() const { return m_moduleData; }

    std::vector<LibraryPart>& LibraryParts() { return m_libraryParts; }
    const std::vector<LibraryPart>& LibraryParts() const { return m_libraryParts; }
    std::vector<SolidLink>& SolidLinks() { return m_solidLinks; }
    const std::vector<SolidLink>& SolidLinks() const { return m_solidLinks; }
    std::vector<Favourite>& Favourites() { return m_favourites; }
    const std::vector<Favourite>& Favourites() const { return m_favourites; }
    std::vector<Worksheet>& Worksheets() { return m_worksheets; }
    const std::vector<Worksheet>& Worksheets() const { return m_worksheets; }
    std::vector<Library>& Libraries() { return m_libraries; }
    const std::vector<Library>& Libraries() const { return m_libraries; }
    // How often the libraries were reloaded while the project is open.
    int LibraryReloads() const { return m_libraryReloads; }
    void CountLibraryReload() { ++m_libraryReloads; }

    const Host::DatabaseInfo& FloorPlan() const { return m_floorPlan; }
    const Host::DatabaseInfo& CurrentDatabase() const { return m_currentDatabase; }
    void SetCurrentDatabase(const Host::DatabaseInfo& database) { m_currentDatabase = database; }
    EditState& Edits() { return m_edits; }
    const EditState& Edits() const { return m_edits; }
    CatalogueState& Catalogue() { return m_catalogue; }
    const CatalogueState& Catalogue() const { return m_catalogue; }
    // The element reads that take arguments beyond the element, with them, in the
    // order called ("ACAPI_Element_GetQuantities <guid> <minimum opening> <mask>",
    // "ACAPI_Element_GetElemList <type> <filter bits> <variation> <renovation
    // filter>", "GSTO <flags>").
    std::vector<std::string>& ReadCalls() { return m_readCalls; }
    const std::vector<std::string>& ReadCalls() const { return m_readCalls; }
    // Adds the entry `make()` makes to one of the project's call journals (the
    // read journal or one of ProjectJournals); the entry is made only while the
    // journals are kept (the default). Kept, they grow with every call while the
    // project is open: the read journal by a line per element of a list with
    // quantities, the catalogue's by a line per attribute read.
    template <typename Entry, typename Make>
    void Journal(std::vector<Entry>& journal, Make make)
    {
        if (m_keepJournals)
            journal.push_back(make());
    }
    void KeepJournals(bool keep) { m_keepJournals = keep; }
    ProjectEnvironment& Environment() { return m_environment; }
    const ProjectEnvironment& Environment() const { return m_environment; }
    // Element groups, the drawing call log and the regularisation switches.
    DrawingState& Drawing() { return m_drawing; }
    const DrawingState& Drawing() const { return m_drawing; }
    double DrawingScale() const { return m_drawingScale; }
    void SetDrawingScale(double scale) { m_drawingScale = scale; }

    // The worksheet windows ('CHWD', 'CGRE'): the trace set-ups of views, in the
    // order they were applied.
    std::vector<Host::TraceSetup>& TraceSetups() { return m_traceSetups; }
    const std::vector<Host::TraceSetup>& TraceSetups() const { return m_traceSetups; }

    // Exchanges the project's call journals with those given (empty ones take
    // them out of the project, for a copy of the model alone).
    void SwapJournals(ProjectJournals& journals);

    // Where the project was saved (UTF-8 path); none while it is untitled.
    const std::optional<std::string>& FileLocation() const { return m_fileLocation; }
    void SetFileLocation(std::optional<std::string> location) { m_fileLocation = std::move(location); }

private:
    using AttributeKinds = std::map<Int32, std::vector<std::optional<ProjectAttribute>>>;

    // Where the element of that GUID stands in the list.
    std::optional<std::size_t> PositionOf(const API_Guid& guid) const;
    // The element at that position as this project's own, to change: copied
    // first while a copy of the project shares it.
    ProjectElement& Own(std::size_t position);
    // The attributes as this project's own, to change: copied first while a copy
    // of the project shares them.
    AttributeKinds& OwnAttributes();
    // How many 3D bodies the element at that position has.
    Int32 BodyCount(std::size_t position) const;

    // Each element is held by pointer: an added element moves no other (drawings
    // add a million), and an element stays where it is while others are added.
    // Shared with copies of the project until changed (Own), in chunks.
    ElementList m_elements;
    // The attributes by kind, shared with copies of the project (an undo step's)
    // until one of them changes an attribute (OwnAttributes).
    std::shared_ptr<AttributeKinds> m_attributes = std::make_shared<AttributeKinds>();
    std::vector<Host::Story> m_stories;
    Int16 m_activeStory = 0;
    // The story settings' numbering switch.
    bool m_aboveGroundOne = false;
    std::vector<API_Guid> m_selection;
    std::map<ModuleDataKey, StoredData> m_moduleData;
    std::vector<LibraryPart> m_libraryParts;
    std::vector<SolidLink> m_solidLinks;
    std::vector<Favourite> m_favourites;
    std::vector<Worksheet> m_worksheets;
    std::vector<Library> m_libraries;
    int m_libraryReloads = 0;
    Host::DatabaseInfo m_floorPlan;
    Host::DatabaseInfo m_currentDatabase;
    double m_drawingScale = 100.0;
    std::vector<std::string> m_readCalls;
    bool m_keepJournals = true;
    std::optional<std::string> m_fileLocation;
    // The worksheet windows: trace set-ups.
    std::vector<Host::TraceSetup> m_traceSetups;
    EditState m_edits;
    CatalogueState m_catalogue;
    ProjectEnvironment m_environment;
    DrawingState m_drawing;
    // Look-up aids: element positions and the 3D model's body numbers.
    mutable ProjectLookups m_lookups;
};

} // namespace HostProject
