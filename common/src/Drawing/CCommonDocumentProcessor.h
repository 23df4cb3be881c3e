#pragma once
// The document creator that creates nothing: a run through it only measures the
// drawing and, against a clip box, lists the XML nodes of the elements that lie
// outside (GetXMLNodesOutsideCrop), which is what cropping a drawing needs.
//
// Its storage comes from the library's allocator hook; Create() gives null when
// none is left. The caller owns the processor and deletes it.
#include "Diagnostics/KXHookedObject.h"
#include "Drawing/CDocumentCreatorBase.h"
#include "Library/DLLExport.h"

class DLLExport CCommonDocumentProcessor : public CDocumentCreatorBase, public KXHookedObject {
public:
    // A new processor; null when no memory is left.
    static CCommonDocumentProcessor* Create();
    ~CCommonDocumentProcessor() override;

    int CreateDocument(CACDocument& document, const std::string& name, double scale,
        const TACTransformation& transformation, bool boxOnly, bool createShapes, double& maxTextSize,
        std::vector<TTextureImageInfo>& pictures, MKXProgressListener& listener, int32_t reserved,
        const TACBoundingBox& clip) override;
    int16_t GetFloorIndex() override { return 0; }
    double GetDrawingScale() override { return 0.0; }
    int CreateHatchElement(const TACTransformation&, CACHatch&, int32_t, int16_t, const TACDrawAttributes&,
        void*) override
    {
        return 0;
    }
    int32_t GetLayerIndex(const std::wstring&, const std::wstring&) override { return 0; }
    int CreatePathElement(const TACTransformation&, CACPath&, int32_t, int16_t, const TACDrawAttributes&,
        void*) override
    {
        return 0;
    }
    int CreateSplineElement(const TACTransformation&, CACSpline&, int32_t, int16_t, const TACDrawAttributes&,
        void*) override
    {
        return 0;
    }
    int16_t GetLineTypeIndex(std::wstring, const TACLineTypeDef*, double, double) override { return 0; }
    int CreateLineElement(const Point3DKX&, const Point3DKX&, int32_t, int16_t, const TACDrawAttributes&,
        void*) override
    {
        return 0;
    }
    int CreatePolylineElement(CACDocument&, const std::vector<Point3DKX>&, int32_t, int16_t,
        const TACDrawAttributes&, void*) override
    {
        return 0;
    }
    int CreateArcElement(const Point3DKX&, double, double, double, double, int32_t, int16_t,
        const TACDrawAttributes&, void*) override
    {
        return 0;
    }
    int CreateCircleElement(const Point3DKX&, double, double, double, int32_t, int16_t, const TACDrawAttributes&,
        void*) override
    {
        return 0;
    }
    int CreateTextElement(CACText&, std::wstring, const Point3DKX&, double, const TACTransformation&, double,
        double, int32_t, int16_t, const TACDrawAttributes&, void*) override
    {
        return 0;
    }
    int CreateMultiLeaderElement(CACMultiLeader&, std::wstring, const Point3DKX&, double, const TACTransformation&,
        double, double, int32_t, int16_t, const TACDrawAttributes&, void*) override
    {
        return 0;
    }
    int CreatePictureElement(const Point3DKX&, const Point3DKX&, double, double, double, const std::wstring&,
        int32_t, int16_t, void*) override
    {
        return 0;
    }
    // A null handle, which is not appended.
    void* NewElementsGroup(std::vector<void*>&) override { return nullptr; }
    void DeleteElementsGroup(void*) override {}
    int CreateGroups(std::vector<void*>&, MKXProgressListener&) override { return 0; }
    int CreateDimensionElement(const TACTransformation&, CACDimension&, int32_t, int16_t, const TACDrawAttributes&,
        void*) override
    {
        return 0;
    }
    void ApplyColorPen(int32_t, CACDocumentElement&, TACDrawAttributes&) override {}

private:
    CCommonDocumentProcessor() = default;
};
