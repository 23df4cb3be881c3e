#pragma once
// What a parent element passes to its followers, by its type: heading,
// inclination, length and height (model units and radians), and its position
// for one follower's record (fraction along the parent, side across a wall's
// thickness, fraction of the height). A mesh parent measures its polygon in a
// frame turned by its first edge's direction plus the record's heading offset.
#include <optional>
#include <string>
#include <vector>

#include "Api/HostFunctionList.h"
#include "UserData/ElementSynchronisationInfo.h"

namespace KorvexBase::Sync {

struct ParentData {
    API_Element element;
    std::optional<API_Element> owner; // of a window, door or skylight
    std::vector<Host::LibraryParameter> addedParameters;
    std::vector<Host::Coord3> meshPoints; // a mesh's outline with heights
    double storyLevel = 0.0;
};

struct Measures {
    double heading = 0.0;
    double inclination = 0.0;
    double length = 0.0;
    double height = 0.0;
};

// The level of the story; 0 when the stories cannot be read or there is no such story.
double StoryLevel(Int16 story);
// Reads the element and what its measures need; nullopt when it cannot be read.
std::optional<ParentData> ReadParent(const API_Guid& guid);

Measures MeasureParent(const ParentData& parent, const ElementSynchronisationInfo& record);
Host::Coord3 ParentPosition(const ParentData& parent, const Measures& measures, const ElementSynchronisationInfo& record);

// The base elevation of the element's type, from its story.
double BaseElevation(const API_Element& element);
// The direction angle from one point to another, in [0, 2π).
double DirectionAngle(const Host::Coord& from, const Host::Coord& to);
// The value of the named added parameter; 0 when there is none.
double AddedParameter(const std::vector<Host::LibraryParameter>& parameters, const std::string& name);

} // namespace KorvexBase::Sync
