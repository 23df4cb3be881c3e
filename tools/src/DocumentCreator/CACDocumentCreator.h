#pragma once
// Places drawing documents in the host's plan as host elements: the creator the
// drawing walk calls once per primitive, with geometry already in world
// coordinates. Every placement is one undo step ("Create Korvex Document"); the
// elements of each document group become one host element group.
//
// Promises:
// - Measuring (bounding-box mode) asks the host only for the story and the
//   drawing scale and creates nothing.
// - A placement that throws answers APIERR_GENERAL, never success.
// - Polygon memos are sized from what is written into them, whatever counts a
//   path declares; line types never need more than 65,535 items.
// - Line types and the nearest pen of a colour are looked up once per creator
//   while its caches are on (the default); off, every call asks the host again,
//   with the same answers.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CatalogueAttributes/ACAttributeCreator.h"
#include "Drawing/CDocumentCreatorBase.h"
#include "DocumentCreator/LineTypeMaker.h"
#include "DocumentCreator/MeshTexture.h"
#include "GS/GSTypes.h"

struct API_Element;
struct API_ElementMemo;
struct TACSubPath;
class GeoMesh;
class MeshPolygon;
class TextMeasurer;

// What the polygon builder works on: the loops of a path or hatch boundary, with
// the counts the document declares for them.
struct PolygonBoundary {
    std::vector<TACSubPath> loops;
    int32_t declaredCoordinates = 0;
    int32_t declaredArcs = 0;
};

// The polygon count fields of the element record the builder fills.
struct PolygonCounts {
    Int32* coordinates = nullptr;
    Int32* contours = nullptr;
    Int32* arcs = nullptr;
};

class CACDocumentCreator : public CDocumentCreatorBase {
public:
    CACDocumentCreator();
    ~CACDocumentCreator() override;

    int CreateDocument(CACDocument& document, const std::string& name, double scale,
        const TACTransformation& transformation, bool boxOnly, bool createShapes, double& maxTextSize,
        std::vector<TTextureImageInfo>& pictures, MKXProgressListener& listener, int32_t reserved,
        const TACBoundingBox& clip) override;
    // Turns a terrain point mesh into one host mesh in the floor plan, with its
    // texture and synchronisation data; the host error code, 0 on success.
    int CreateMesh(GeoMesh& mesh, const TTextureImageInfo* textureRecord, const std::wstring& texturesFolder,
        MKXProgressListener& listener, const TACTransformation& transformation);
    // The host's current story; 0 when the host does not answer.
    int16_t GetFloorIndex() override;
    // The drawing scale (100 is 1:100); 2.0 when the host does not answer.
    double GetDrawingScale() override;
    int CreateHatchElement(const TACTransformation& transformation, CACHatch& hatch, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group) override;
    // The layer of that name, made when the project has none; 0 when refused.
    int32_t GetLayerIndex(const std::wstring& name, const std::wstring& sameName) override;
    int CreatePathElement(const TACTransformation& transformation, CACPath& path, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group) override;
    // 0 always; failures are reported to the host's debug output.
    int CreateSplineElement(const TACTransformation& transformation, CACSpline& spline, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group) override;
    int16_t GetLineTypeIndex(std::wstring name, const TACLineTypeDef* definition, double size, double scale) override;
    int CreateLineElement(const Point3DKX& start, const Point3DKX& end, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group) override;
    int CreatePolylineElement(CACDocument& document, const std::vector<Point3DKX>& points, int32_t layer,
        int16_t floor, const TACDrawAttributes& attributes, void* group) override;
    int CreateArcElement(const Point3DKX& centre, double radius, double startAngle, double endAngle, double axisRatio,
        int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void* group) override;
    int CreateCircleElement(const Point3DKX& centre, double radius, double axisAngle, double axisRatio, int32_t layer,
        int16_t floor, const TACDrawAttributes& attributes, void* group) override;
    int CreateTextElement(CACText& element, std::wstring text, const Point3DKX& position, double size,
        const TACTransformation& transformation, double scale, double angle, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group) override;
    int CreateMultiLeaderElement(CACMultiLeader& element, std::wstring text, const Point3DKX& position, double size,
        const TACTransformation& transformation, double scale, double angle, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group) override;
    // The answer of reading the created picture back (for the null GUID when nothing was made).
    int CreatePictureElement(const Point3DKX& centre, const Point3DKX& corner, double width, double height,
        double angle, const std::wstring& path, int32_t layer, int16_t floor, void* group) override;
    void* NewElementsGroup(std::vector<void*>& groups) override;
    void DeleteElementsGroup(void* group) override;
    // 0 always; a group the host refuses is logged and skipped.
    int CreateGroups(std::vector<void*>& groups, MKXProgressListener& listener) override;
    int CreateDimensionElement(const TACTransformation& transformation, CACDimension& dimension, int32_t layer,
        int16_t floor, const TACDrawAttributes& attributes, void* group) override;
    void ApplyColorPen(int32_t reserved, CACDocumentElement& element, TACDrawAttributes& attributes) override;

    // Builds the polygon of a polyline or hatch record from the boundary's loops
    // that lie inside the clip, creates it (regularised into pieces when the host
    // finds it irregular) and writes the expected counts. True when the element or
    // all its pieces were made with every expected coordinate.
    bool CreatePolygonElement(const TACTransformation& transformation, const PolygonBoundary& boundary,
        API_Element& element, PolygonCounts counts, API_ElementMemo& memo, int32_t& coordinateCountOut,
        int32_t& arcCountOut, const TACDrawAttributes& attributes, void* group);
    // One host hatch per outer loop with its holes, with that fill; 0 always.
    int CreateHatchWithFill(const TACTransformation& transformation, CACHatch& hatch, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group, Int16 fill);

    // The last fill of the solid kind; 1 when there is none.
    static Int16 FindSolidFill();
    // A vector fill made (or updated) from the hatch's pattern; the solid fill when
    // no fill can be made.
    Int16 MakeVectorFill(const TACTransformation& transformation, const CACHatch& hatch);

    ACAttributeCreator& AttributeCreator() { return m_attributeCreator; }
    LineTypeMaker& LineTypes() { return m_lineTypes; }
    // Turns the line-type caches and the nearest-pen cache on or off together.
    void SetCaches(bool on);

private:
    // The draw attributes' pen, else the nearest pen of their colour; negative: none.
    Int32 PenOf(const TACDrawAttributes& attributes);
    // The pen rule: the pen (when there is one) into both pen fields.
    void FillPens(API_Element& element, const TACDrawAttributes& attributes);
    // The element head every creation shares: kind, story, layer.
    static void FillHead(API_Element& element, Int32 type, int32_t layer, int16_t floor);
    // Creates the element and appends it to the group on success.
    GSErrCode CreateInGroup(API_Element& element, API_ElementMemo* memo, void* group);
    // The host font of a family: by name for 1 to 31 characters, 0 for others,
    // the text defaults' font for a family the host does not know.
    Int16 FontIndex(const std::string& family);
    // One hatch with the loops given, from the hatch record.
    void CreateHatchPart(const TACTransformation& transformation, const CACHatch& hatch,
        const std::vector<const TACSubPath*>& loops, API_Element& record, const TACDrawAttributes& attributes,
        void* group);

    // Terrain meshes: one attempt at the mesh, in its own undo step "Create mesh";
    // throws KXException when the host refuses the step. The texture is made by
    // the first attempt that gets that far (its files move then) and kept for a retry.
    int CreateMeshInternal(GeoMesh& mesh, const TTextureImageInfo* textureRecord, std::optional<MeshTexture>& texture,
        const std::wstring& texturesFolder, const TACTransformation& transformation);
    // The body of the undo step: the mesh or its pieces, the box, the user data.
    // The result of the creation, which the step itself does not answer.
    int RunMeshCommand(const GeoMesh& mesh, const MeshPolygon& polygon, API_Element& element, API_ElementMemo& memo,
        bool textureCopied, const std::wstring& texturesFolder, const TACTransformation& transformation);

    ACAttributeCreator m_attributeCreator;
    LineTypeMaker m_lineTypes;
    std::unique_ptr<TextMeasurer> m_textMeasurer;
};

// Writes "<operation>: <host error name>" to the host's debug output and beeps.
void ReportHostFailure(const char* operation, GSErrCode code);
