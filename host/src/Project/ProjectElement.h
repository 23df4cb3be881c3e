#pragma once
// One element of the in-memory project: the element record the host answers, its
// memo (polygon contours, arcs, library-part parameters), its relations,
// quantities (by name), 3D body, IFC properties and attributes, and the user data
// that add-ons keep on it, by add-on.
#include <map>
#include <string>
#include <vector>

#include "Api/CommandTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/ElementReadTypes.h"
#include "Api/ElementTypes.h"
#include "GS/UniString.h"
#include "Project/DrawingState.h"
#include "Project/ElementIfcProperty.h"
#include "Project/Model3D.h"
#include "Project/ProjectRecords.h"

namespace HostProject {

struct ProjectElement {
    API_Element record;
    // Contours of the element's polygon, each without its closing point; the first
    // is the outline, the others holes.
    std::vector<std::vector<Host::Coord>> contours;
    std::vector<Host::PolyArc> arcs;
    std::vector<Host::LibraryParameter> parameters;
    // Values the host adds to the memo of openings, read-only for add-ons.
    std::vector<Host::LibraryParameter> addedParameters;
    // The height of each point of the contours, in contour order (meshes).
    std::vector<std::vector<double>> heights;
    // A mesh's level lines, each a list of points with their heights.
    std::vector<std::vector<Host::Coord3>> levelLines;
    // Library-part array values: numbers, and texts each ended by a NUL.
    std::vector<double> arrayValues;
    std::u16string arrayTexts;
    std::vector<Relation> relations;
    // A zone's related elements by list (the index of the list in
    // Host::ZoneRelations' order, from 0: columns, ... railing parts), its beam
    // and wall parts and its niches.
    std::vector<std::pair<Int32, API_Guid>> zoneRelated;
    std::vector<Host::ZoneBeamPart> zoneBeamParts;
    std::vector<Host::ZoneWallPart> zoneWallParts;
    std::vector<Host::ZoneNiche> zoneNiches;
    std::map<std::string, double> quantities;
    // The layers of its composite structure, in the host's order.
    std::vector<API_CompositeQuantity> compositeQuantities;
    Body body;
    // The bodies the host's 3D calls read.
    std::vector<Model3DBody> model3D;
    std::vector<IfcProperty> ifcProperties;
    std::vector<IfcAttribute> ifcAttributes;
    // The host's IFC property records (ACAPI_Element_GetIFCProperties and its kin).
    std::vector<ElementIfcProperty> ifcPropertyRecords;
    std::map<Host::ModuleId, StoredData> userData;
    // Texts, paragraphs, dimension points and picture bytes of drawing elements.
    DrawingContent drawingContent;
    // Host calls that fail on this element, by the call's name, with the code they
    // answer, so that a test can make one read of one element fail.
    std::map<std::string, GSErrCode> failingCalls;

    // What the named call answers for this element before it reads anything.
    GSErrCode Failure(const std::string& call) const
    {
        const auto failing = failingCalls.find(call);
        return failing == failingCalls.end() ? NoError : failing->second;
    }

    const API_Guid& Guid() const { return record.header.guid; }
    Int32 Type() const { return record.header.type; }
};

// A favourite: an element's settings saved under a name, in a folder (the folder
// names below the favourites' root; empty for the root).
struct Favourite {
    GS::UniString name;
    ProjectElement element;
    std::vector<GS::UniString> folder;
    // What ACAPI_Favorite_Get gives besides the element: "name=value" texts.
    std::vector<GS::UniString> properties;
    std::vector<GS::UniString> classifications;
    std::vector<GS::UniString> categoryValues;
};

} // namespace HostProject
