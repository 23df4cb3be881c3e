#pragma once
// The faces of an element's 3D model as planar faces (normal, outline, holes),
// read from the host's 3D components, and the collection of the elements of a type.
#include <optional>
#include <vector>

#include "Api/ApiGuid.h"
#include "Elements/Poly3D.h"
#include "Etics/FaceTolerances.h"
#include "GS/GSTypes.h"

namespace KorvexBase {

// Which faces to keep. Without a direction every visible face. With a direction
// and no plane, the faces that look along it and lie outermost along it. With a
// plane too, the faces that look along it or against it and lie in the plane
// (the plane's distance from the origin along the direction).
struct FaceQuery {
    std::optional<Point3DKX> direction;
    std::optional<double> plane;
};

// The element's faces: the host's error when its 3D model cannot be read.
GSErrCode ElementFaces(const API_Guid& element, const FaceQuery& query, std::vector<Poly3D>& faces);

// The elements of the type: the selected ones (the selection's error, among
// them APIERR_NOSEL for none), or all of the project.
GSErrCode CollectElements(Int32 type, bool selectionOnly, std::vector<API_Guid>& elements);

} // namespace KorvexBase
