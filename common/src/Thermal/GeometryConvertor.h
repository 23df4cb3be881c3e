#pragma once
// The exported face of the thermal geometry converter. Run takes a request
// document (the model's JSON form plus "operation", "generate_xml" and
// "export_boundary_conditions"), converts the building shapes into material
// blocks and boundary boxes, and adds the model and, on request, the
// thermal-bridge program's XML model ("xml") to the answer. A request that cannot
// be read or converted gets "error" with the reason instead, and nothing else is
// added. Calls share no state.
#include <string>

#include "Library/DLLExport.h"

namespace Json {
class Value;
}
class GeometryConvertorInput;

class DLLExport GeometryConvertor {
public:
    GeometryConvertor();

    void Run(const Json::Value& in, Json::Value& out);

    // Turns the model's shapes into blocks and boundaries appended to its lists
    // (what the lists held takes part in the finishing steps) and rebuilds its
    // report. Throws KXError, before changing anything, when a coordinate is not
    // finite or beyond FixedAABB::kLargestCoordinate, or when a value of a
    // material, a block or a condition set is not a finite number.
    static void Compute(GeometryConvertorInput& model);
    // Appends the XML model of the converted model to out and returns it. With the
    // boundary conditions, throws KXError before appending anything when a climate
    // value that the model carries as a number reads as one that is not finite.
    static std::string& WriteXml(const GeometryConvertorInput& model, std::string& out, bool exportBoundaryConditions);
};

// For hosts that bind plain functions: converts an empty model; returns 0.
extern "C" DLLExport int GC_Compute();
