#pragma once
// A building shape of the thermal model: a Shape3D with the direction from its
// inside face to its outside face, its layers (outermost first), the faces that
// receive boundary conditions and the flags that steer its boundaries. The
// coordinate operations turn the outside normal with the faces.
#include <cstdint>
#include <vector>

#include "Elements/Point3DKX.h"
#include "Elements/Shape3D.h"
#include "Library/DLLExport.h"

// One layer of a shape; material_index is matched against ThermalMaterial::id.
struct DLLExport ShapeLayer {
    void FromJson(const Json::Value& in);
    void ToJson(Json::Value& out) const;

    double thickness = 0.0;
    int32_t material_index = 0;
};

// A face of the shape, by its position in the faces, that receives conditions.
struct DLLExport BoundaryFace {
    void FromJson(const Json::Value& in);
    void ToJson(Json::Value& out) const;

    int32_t face_index = 0;
    bool is_internal = false;
};

class DLLExport Shape3DP : public Shape3D {
public:
    void SwapAxes(int first, int second) override;
    void MirrorAxis(int axis) override;
    // The faces by Shape3D::Transform, and the outside normal as a row vector by the
    // same matrix.
    void Transform(const double (&matrix)[3][3]) override;
    // The Shape3D members, then the members of this class (lenient numbers).
    void FromJson(const Json::Value& in) override;
    // The Shape3D members, then "outside_normal", "layers" and "boundary_faces" (each
    // list only when not empty), "rotation", "has_conditions",
    // "inverted_conditions", "wall_id" and "conditions_id".
    virtual void ToJsonP(Json::Value& out) const;

    Point3DKX outside_normal;
    std::vector<ShapeLayer> layers;
    std::vector<BoundaryFace> boundary_faces;
    // Degrees.
    double rotation = 0.0;
    bool has_conditions = false;
    bool inverted_conditions = false;
    // Shapes with one wall_id form one wall.
    int32_t wall_id = 0;
    // Index into the model's sandwich_properties.
    int32_t conditions_id = 0;
};

// The conversion's working copy of a shape: the position of the input shape it was
// copied or cut from.
class DLLExport Shape3DPAux : public Shape3DP {
public:
    int32_t source_index = 0;
};
