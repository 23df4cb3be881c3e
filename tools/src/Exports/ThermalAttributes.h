#pragma once
// What the thermal model takes of the project besides its shapes: the building
// materials with their thermal values and catalogue data, the boundary
// conditions stored with the composites, and the 3D window's cutting planes.
// Main thread.
#include <cstdint>
#include <vector>

class GeometryConvertorInput;
class TiXmlElement;
struct BoundaryConditions;

// Appends one material per building-material index (in the given order): its
// host values, the catalogue values of its user data (defaults when they cannot
// be read) and the colour of its surface material. A building material that
// cannot be read, or whose surface material cannot, is left out.
void ReadThermalMaterials(const std::vector<int32_t>& buildingMaterials, GeometryConvertorInput& model);

// Appends one condition pair per composite index (empty sides when its user data
// cannot be read); the first composite whose "ThermalProperties" has attributes
// fills the model's thermal properties while they are empty.
void ReadSandwichProperties(const std::vector<int32_t>& composites, GeometryConvertorInput& model);

// One side of a composite's conditions from its condition element: the attributes
// "safetyRhMargin" and "Rhsicr", and per child element its attributes as numbers.
void ReadThermalConditions(const TiXmlElement& condition, BoundaryConditions& side);

// Appends the 3D window's cutting planes while cutting is on: normal (a, b, c) and
// the plane's point nearest the origin. Planes without a normal are skipped.
void ReadCuttingPlanes(GeometryConvertorInput& model);
