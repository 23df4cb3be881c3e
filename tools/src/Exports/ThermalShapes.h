#pragma once
// The building shell of the project as shapes of the thermal model: the walls,
// slabs, beams and columns with their layer build-up, read from the host. Main
// thread.
#include <cstdint>
#include <vector>

#include "Api/ApiGuid.h"
#include "GS/GSTypes.h"

class GeometryConvertorInput;
class Shape3DP;

// Appends the shapes of every element of the host type (walls 1, slabs 8, beams 3,
// columns 2; any other type adds nothing) to the model, with their outside normal,
// condition flags, wall id (type * 1,000,000 + the element's position in the
// type's list), composite index as conditions id and layers; collects the
// building materials and composites the layers use. Elements that cannot be read
// are skipped; elements of profile (or another) structure contribute nothing.
void CollectThermalShapes(Int32 elementType, GeometryConvertorInput& model, std::vector<int32_t>& buildingMaterials,
    std::vector<int32_t>& composites);

// Appends one shape per 3D body of the element, geometry only; the host's code
// of reading the element's 3D model.
GSErrCode ConvertElementToShapes(const API_Guid& guid, std::vector<Shape3DP>& shapes);
