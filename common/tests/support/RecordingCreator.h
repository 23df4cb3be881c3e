#pragma once
// A document creator for tests: every operation that the walk calls is logged as
// one line (its name and arguments, numbers as %g), and any creation can be made
// to fail with a chosen host error. Layers, line types, the floor, the drawing
// scale and the result of CreateGroups are settings of the test.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Drawing/CDocumentCreatorBase.h"

namespace korvex::test {

class RecordingCreator : public CDocumentCreatorBase {
public:
    // One line per call, in order.
    std::vector<std::string> calls;
    // Operation name to the host error that it returns instead of 0.
    std::map<std::string, int> failures;
    // Layer name to index; other names have no layer (0).
    std::map<std::wstring, int32_t> layers;
    int16_t lineType = 5;
    int16_t floor = 0;
    // 1000 makes a text's size its font size times the transformation's scale.
    double drawingScale = 1000.0;

    int CreateDocument(CACDocument& document, const std::string& name, double scale,
        const TACTransformation& transformation, bool boxOnly, bool createShapes, double& maxTextSize,
        std::vector<TTextureImageInfo>& pictures, MKXProgressListener& listener, int32_t reserved,
        const TACBoundingBox& clip) override;
    TACTransformation PrepareBaseTransformation(double scale, double originX, double originY) override;
    int16_t GetFloorIndex() override;
    double GetDrawingScale() override;
    int CreateHatchElement(const TACTransformation& transformation, CACHatch& hatch, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group) override;
    int32_t GetLayerIndex(const std::wstring& name, const std::wstring& sameName) override;
    int CreatePathElement(const TACTransformation& transformation, CACPath& path, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group) override;
    int CreateSplineElement(const TACTransformation& transformation, CACSpline& spline, int32_t layer,
        int16_t floor, const TACDrawAttributes& attributes, void* group) override;
    int16_t GetLineTypeIndex(std::wstring name, const TACLineTypeDef* definition, double size,
        double scale) override;
    int CreateLineElement(const Point3DKX& start, const Point3DKX& end, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group) override;
    int CreatePolylineElement(CACDocument& document, const std::vector<Point3DKX>& points, int32_t layer,
        int16_t floor, const TACDrawAttributes& attributes, void* group) override;
    int CreateArcElement(const Point3DKX& centre, double radius, double startAngle, double endAngle,
        double axisRatio, int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void* group) override;
    int CreateCircleElement(const Point3DKX& centre, double radius, double axisAngle, double axisRatio,
        int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void* group) override;
    int CreateTextElement(CACText& element, std::wstring text, const Point3DKX& position, double size,
        const TACTransformation& transformation, double scale, double angle, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group) override;
    int CreateMultiLeaderElement(CACMultiLeader& element, std::wstring text, const Point3DKX& position,
        double size, const TACTransformation& transformation, double scale, double angle, int32_t layer,
        int16_t floor, const TACDrawAttributes& attributes, void* group) override;
    int CreatePictureElement(const Point3DKX& centre, const Point3DKX& corner, double width, double height,
        double angle, const std::wstring& path, int32_t layer, int16_t floor, void* group) override;
    void* NewElementsGroup(std::vector<void*>& groups) override;
    void DeleteElementsGroup(void* group) override;
    void NewGroupForAllplan(std::vector<void*>& groups, void*& group) override;
    int CreateGroups(std::vector<void*>& groups, MKXProgressListener& listener) override;
    int CreateDimensionElement(const TACTransformation& transformation, CACDimension& dimension, int32_t layer,
        int16_t floor, const TACDrawAttributes& attributes, void* group) override;
    void ApplyColorPen(int32_t reserved, CACDocumentElement& element, TACDrawAttributes& attributes) override;

    // The logged calls whose operation is one of the names.
    std::vector<std::string> CallsOf(std::initializer_list<std::string> operations) const;
    // The names of the logged operations, in order.
    std::vector<std::string> Operations() const;

private:
    // Logs the call and answers the failure set for the operation (0 when none).
    int Log(const std::string& operation, const std::string& arguments);

    size_t m_groupsMade = 0;
};

// Numbers as %g, points as (x,y,z), attributes as {colour width type font family pen scale}.
std::string Text(double value);
std::string Text(const Point3DKX& point);
std::string Text(const TACDrawAttributes& attributes);
std::string Text(const TACTransformation& transformation);

} // namespace korvex::test
