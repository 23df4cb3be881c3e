#pragma once
// The walk of a drawing document that turns every element into calls of
// per-primitive operations, which a concrete creator implements with host elements
// (or, for measuring and cropping, with nothing).
//
// The base does what does not depend on the host: the base transformation (scale,
// drawing origin and project offset), the stacks of transformations and draw
// attributes along groups, the resolution of each element's draw attributes, block
// references, the clip test, the box of everything created, the XML nodes of the
// elements found outside the clip, and progress.
//
// Promises:
// - Elements outside a non-empty clip are not created; their XML nodes are listed
//   once each (a path partly outside with the indices of its subpaths outside).
// - A block reference inside its own expansion (a symbol using itself, directly or
//   through others), or nested deeper than kMaxUseDepth, creates nothing, is logged
//   once per run and counts as outside.
// - Every run leaves the attribute stack as it found it, whatever way it ends.
// - A host error of a primitive is logged with the element's row and column and
//   counted (GetHostFailureCount); only dimension and multileader errors fail the run.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Library/DLLExport.h"
#include "Drawing/TACBoundingBox.h"
#include "Drawing/TACDrawAttributes.h"
#include "Drawing/TACTransformation.h"
#include "Drawing/TTextureImageInfo.h"
#include "Drawing/RemovalList.h"
#include "Elements/Point3DKX.h"

class CACArc;
class CACBlock;
class CACCircle;
class CACDimension;
class CACDocument;
class CACDocumentElement;
class CACGroup;
class CACHatch;
class CACImage;
class CACLine;
class CACMultiLeader;
class CACPath;
class CACPolyline;
class CACSpline;
class CACText;
class CACUse;
class MKXProgressListener;
class TiXmlNode;
struct TACLineTypeDef;
struct TACPattern;

// What the host side keeps for measuring texts: a device context, the fonts it
// created and their measures. The base only holds it; the host creator fills it
// and releases what it put there before the base is destroyed.
struct TextMeasureCache {
    void* deviceContext = nullptr;
    std::vector<void*> fonts;
    std::vector<double> measures;
};

class DLLExport CDocumentCreatorBase {
public:
    // Block references nested deeper than this create nothing.
    static constexpr int kMaxUseDepth = 32;
    // The margin of the clip test on every side.
    static constexpr double kClipTolerance = 1e-5;

    CDocumentCreatorBase();
    virtual ~CDocumentCreatorBase();
    CDocumentCreatorBase(const CDocumentCreatorBase&) = delete;
    CDocumentCreatorBase& operator=(const CDocumentCreatorBase&) = delete;

    // Creates the document's elements (see CreateDocumentInternal). `name` is not
    // read by the walk, nor is `reserved`. 0 on success, else the error of
    // CreateGroups, or 1 when the walk failed or was cancelled.
    virtual int CreateDocument(CACDocument& document, const std::string& name, double scale,
        const TACTransformation& transformation, bool boxOnly, bool createShapes, double& maxTextSize,
        std::vector<TTextureImageInfo>& pictures, MKXProgressListener& listener, int32_t reserved,
        const TACBoundingBox& clip) = 0;
    // scale * (p + origin) - project offset, as a transformation.
    virtual TACTransformation PrepareBaseTransformation(double scale, double originX, double originY);
    virtual int16_t GetFloorIndex() = 0;
    virtual double GetDrawingScale() = 0;
    virtual int CreateHatchElement(const TACTransformation& transformation, CACHatch& hatch, int32_t layer,
        int16_t floor, const TACDrawAttributes& attributes, void* group) = 0;
    // The layer of that name; below 1 when there is none.
    virtual int32_t GetLayerIndex(const std::wstring& name, const std::wstring& sameName) = 0;
    virtual int CreatePathElement(const TACTransformation& transformation, CACPath& path, int32_t layer,
        int16_t floor, const TACDrawAttributes& attributes, void* group) = 0;
    virtual int CreateSplineElement(const TACTransformation& transformation, CACSpline& spline, int32_t layer,
        int16_t floor, const TACDrawAttributes& attributes, void* group) = 0;
    virtual int16_t GetLineTypeIndex(std::wstring name, const TACLineTypeDef* definition, double size,
        double scale) = 0;
    virtual int CreateLineElement(const Point3DKX& start, const Point3DKX& end, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group) = 0;
    virtual int CreatePolylineElement(CACDocument& document, const std::vector<Point3DKX>& points, int32_t layer,
        int16_t floor, const TACDrawAttributes& attributes, void* group) = 0;
    // Angles in degrees.
    virtual int CreateArcElement(const Point3DKX& centre, double radius, double startAngle, double endAngle,
        double axisRatio, int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void* group) = 0;
    virtual int CreateCircleElement(const Point3DKX& centre, double radius, double axisAngle, double axisRatio,
        int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void* group) = 0;
    // The angle in radians.
    virtual int CreateTextElement(CACText& element, std::wstring text, const Point3DKX& position, double size,
        const TACTransformation& transformation, double scale, double angle, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group) = 0;
    virtual int CreateMultiLeaderElement(CACMultiLeader& element, std::wstring text, const Point3DKX& position,
        double size, const TACTransformation& transformation, double scale, double angle, int32_t layer,
        int16_t floor, const TACDrawAttributes& attributes, void* group) = 0;
    virtual int CreatePictureElement(const Point3DKX& centre, const Point3DKX& corner, double width, double height,
        double angle, const std::wstring& path, int32_t layer, int16_t floor, void* group) = 0;
    // A new group handle, appended to the vector by the operation itself (or not).
    virtual void* NewElementsGroup(std::vector<void*>& groups) = 0;
    virtual void DeleteElementsGroup(void* group) = 0;
    // Called at every group start; may replace the current handle. The base's does nothing.
    virtual void NewGroupForAllplan(std::vector<void*>& groups, void*& group);
    virtual int CreateGroups(std::vector<void*>& groups, MKXProgressListener& listener) = 0;
    virtual int CreateDimensionElement(const TACTransformation& transformation, CACDimension& dimension,
        int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void* group) = 0;
    virtual void ApplyColorPen(int32_t reserved, CACDocumentElement& element, TACDrawAttributes& attributes) = 0;

    // The box of everything created or measured, over all runs.
    const TACBoundingBox& GetCreatedDocumentAABB() const { return m_createdDocumentAABB; }
    // The box of the document, measured without creating anything; the created box
    // is left as it was.
    TACBoundingBox GetDocumentAABB(CACDocument& document, double scale, const TACTransformation& transformation,
        double& maxTextSize, const TACBoundingBox& clip);
    std::vector<void*>& GetElementsGroupVector() { return m_elementsGroupVector; }
    // The XML nodes of the last run's elements found outside the clip, each once.
    const std::vector<TXMLRemoveInfo>& GetXMLNodesOutsideCrop() const { return m_outsideCrop.Items(); }
    // How many host creations failed in the last run.
    int GetHostFailureCount() const { return m_hostFailures; }

    // The box of a path, polyline, hatch or spline after the transformation (the
    // empty box for anything else). For a path, every subpath is tested against the
    // creator's clip: only those inside grow the box, and those outside are recorded.
    static TACBoundingBox GetTransformedAABB(CDocumentCreatorBase& creator, const TACTransformation& transformation,
        CACDocumentElement& element);
    static TACBoundingBox GetTransformedPathAABB(CDocumentCreatorBase& creator,
        const TACTransformation& transformation, CACPath& path);
    static TACBoundingBox GetTransformedHatchAABB(CDocumentCreatorBase& creator,
        const TACTransformation& transformation, CACHatch& hatch);
    static TACBoundingBox GetTransformedSplineAABB(const TACTransformation& transformation, const CACSpline& spline);
    // "%%P", "%%C" and "%%D" as the plus-minus, diameter and degree signs, and the
    // repair of a few signs of UTF-8 text that was read as Latin-1.
    static std::wstring ReplaceTextCodes(std::wstring text);

protected:
    // Grows the box of what was created by what a subclass made on its own (meshes).
    void ExtendCreatedBox(const TACBoundingBox& box) { Grow(box); }
    // The project settings' offset of the project's origin; 0, 0, 0 when the host
    // cannot give it (logged when the settings fail).
    static Point3DKX ProjectOffset();
    // The whole run over the document's drawing list; the arguments of CreateDocument.
    int CreateDocumentInternal(CACDocument& document, const std::string& name, double scale,
        const TACTransformation& transformation, bool boxOnly, bool createShapes, double& maxTextSize,
        std::vector<TTextureImageInfo>& pictures, MKXProgressListener& listener, int32_t reserved,
        const TACBoundingBox& clip);

    // What one walk over an element list works with.
    struct Walk {
        const std::map<std::string, CACBlock*>* blocks = nullptr;
        std::vector<TACDrawAttributes>* attributeStack = nullptr;
        int16_t floor = 0;
        int32_t layer = 1;
        void* group = nullptr;
        double* maxTextSize = nullptr;
        std::vector<TTextureImageInfo>* pictures = nullptr;
        MKXProgressListener* listener = nullptr;
        TACBoundingBox clip;
        // Block references being expanded, outermost first.
        std::vector<const CACBlock*> expanding;
    };

    // Each creates one element (or records it as outside the clip) and returns 0 or
    // the host's error.
    int CreateArc(const TACTransformation& transformation, CACArc& arc, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group);
    int CreateCircle(const TACTransformation& transformation, CACCircle& circle, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group);
    int CreateLine(const TACTransformation& transformation, CACLine& line, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group);
    int CreateText(const TACTransformation& transformation, CACText& text, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group);
    int CreateMultileader(const TACTransformation& transformation, CACMultiLeader& leader, int32_t layer,
        int16_t floor, const TACDrawAttributes& attributes, void* group, bool boxOnly);
    int CreateDimension(const TACTransformation& transformation, CACDimension& dimension, int32_t layer,
        int16_t floor, const TACDrawAttributes& attributes, void* group, bool boxOnly);
    int CreateImage(const TACTransformation& transformation, CACImage& image, int32_t layer, int16_t floor,
        void* group, std::vector<TTextureImageInfo>& pictures);
    int CreatePath(const TACTransformation& transformation, CACPath& path, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group);
    int CreateHatch(const TACTransformation& transformation, CACHatch& hatch, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group);
    int CreatePolyline(const TACTransformation& transformation, CACPolyline& polyline, int32_t layer,
        int16_t floor, const TACDrawAttributes& attributes, void* group);
    int CreateSpline(const TACTransformation& transformation, CACSpline& spline, int32_t layer, int16_t floor,
        const TACDrawAttributes& attributes, void* group);
    // Expands a block reference; false when the expansion failed or was cancelled.
    bool CreateUse(const TACTransformation& transformation, CACUse& use, const TACDrawAttributes& attributes,
        const std::vector<std::unique_ptr<TACPattern>>& patterns, Walk& walk);

    // Notes an element found outside the clip: inside a block expansion for its
    // reference, else its XML node for removal.
    void RecordOutsideCrop(CACDocumentElement& element);
    // The same for the subpaths of a path ("0;2;" lists the first and the third).
    void RecordSubpathsOutsideCrop(CACPath& path, const std::string& subpaths);
    // Whether a box lies in the clip; always when measuring only or the clip is empty.
    bool OverlapsClip(const TACBoundingBox& box) const;

    TextMeasureCache textCache;

private:
    // Walks one element list; false when cancelled or when a dimension,
    // multileader or block reference failed.
    bool CreateElements(const std::vector<CACDocumentElement*>& elements,
        const std::vector<std::unique_ptr<TACPattern>>& patterns, const TACTransformation& transformation,
        const TACDrawAttributes& attributes, Walk& walk);
    // Resolves and dispatches one element; false when a block reference failed.
    // `failed` takes the verdict of a dimension or multileader.
    bool CreateElement(CACDocumentElement& element, const std::vector<std::unique_ptr<TACPattern>>& patterns,
        const TACTransformation& outer, const TACTransformation& runTransformation, Walk& walk, bool& failed);
    // The result of the creation of a primitive other than a block reference,
    // dimension or multileader (0 for a class without one).
    int CreatePrimitive(CACDocumentElement& element, const TACTransformation& transformation,
        const TACDrawAttributes& current, Walk& walk);
    void OpenGroup(CACGroup& group, std::vector<TACTransformation>& transformations, Walk& walk);
    // Pops the innermost group's entries, never below `ownDepth` attribute entries
    // (those of the walk and its callers).
    void CloseGroup(std::vector<TACTransformation>& transformations, size_t ownDepth, Walk& walk);
    void ResolveLineTypeAndPen(CACDocumentElement& element, TACDrawAttributes& current);
    // Logs and counts a failed host creation.
    void NoteHostFailure(const CACDocumentElement& element, int code);
    // Whether the reference must not be expanded (recursive or too deep); logs it once.
    bool RefuseUse(const CACUse& use, const CACBlock& block, const Walk& walk);
    void Record(CACDocumentElement& element, const std::string& subpaths);
    // The clip test, creation and measuring of one element whose box is known:
    // outside the clip it is recorded; else, when `create` is set, `creation` runs
    // and its host error is returned at once; else the box grows the created box.
    int Place(CACDocumentElement& element, const TACBoundingBox& box, bool create,
        const std::function<int()>& creation);
    void Grow(const TACBoundingBox& box);

    TACBoundingBox m_createdDocumentAABB;
    TACBoundingBox m_clipBox;
    bool m_boxOnly = false;
    bool m_createShapes = false;
    bool m_collectOutside = false;
    std::vector<void*> m_elementsGroupVector;
    RemovalList m_outsideCrop;
    std::unordered_set<const CACDocumentElement*> m_elementsOutside;
    // Blocks whose refused references were logged in this run.
    std::unordered_set<const CACBlock*> m_refusedBlocks;
    int m_hostFailures = 0;
};
