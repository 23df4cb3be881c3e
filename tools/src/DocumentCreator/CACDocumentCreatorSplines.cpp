// Splines as host polylines through their sampled points.
#include "DocumentCreator/CACDocumentCreator.h"

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Config/KXLogger.h"
#include "DocumentCreator/CreatorParts.h"
#include "DocumentCreator/HostHandles.h"
#include "Drawing/CACSpline.h"
#include "Drawing/TACTransformation.h"
#include "Spline/SplineSampling.h"

// Samples the curve, maps each sample through the transformation and creates a single polyline in
// the group. The answer is 0 on every path, so a caller can't tell a failed spline from a created
// one; failures reach only the log.
int CACDocumentCreator::CreateSplineElement(const TACTransformation& transformation, CACSpline& spline, int32_t layer,
    int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    const TSplineSamples samples = SampleSpline(spline.points, spline.knots);
    // Fewer than three samples create nothing and log nothing.
    if (samples.points.size() < 3)
        return 0;
    const Int32 count = static_cast<Int32>(samples.points.size());
    API_Element element{};
    FillHead(element, Host::PolylineElement, layer, floor);
    element.polyline.contourCount = 1;
    element.polyline.coordCount = count;
    FillPens(element, attributes);
    std::vector<Host::Coord> points;
    for (const Point3DKX& sample : samples.points) {
        double x = sample.x, y = sample.y;
        transformation.Apply(x, y);
        points.push_back({x, y});
    }
    API_ElementMemo memo{};
    // Declared before the memo is filled, so the handles are released on the early return for full
    // memory as well.
    ScopedMemo release(memo);
    if (FillPolylineMemo(points, memo) != NoError) {
        KX_LOG(true, "Spline of {0} points was not created: memory full", count);
        return 0;
    }
    const GSErrCode error = CreateInGroup(element, &memo, group);
    if (error == APIERR_IRREGULARPOLY) {
        // The counts are pointers into the element's own record, so the regularising code works on
        // the same record that it creates the pieces from.
        const PolygonCounts counts{&element.polyline.coordCount, &element.polyline.contourCount, &element.polyline.arcCount};
        if (!CreateRegularizedPieces(kPolylineTexts, element, counts, memo, group))
            KX_LOG(true, "Spline of {0} points was not created from its regularised pieces", count);
    } else if (error != NoError) {
        KX_LOG(true, "Spline of {0} points was not created: {1}", count, error);
    }
    return 0;
}
