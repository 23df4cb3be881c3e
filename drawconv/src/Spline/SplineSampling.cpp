/*
 * Turns a cubic spline into a list of points, giving longer knot spans more samples. SampleSpline
 * first decides whether the input can be sampled; SampleCubic then measures the spans through
 * CubicSpan, compares them with the longest and evaluates the curve. Input that is not cubic or
 * whose knots do not fit comes back as its control points, with the second field of the result
 * true.
 */
#include "Spline/SplineSampling.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCubic = 3;
constexpr int kLengthChords = 10;
constexpr int kMinSamples = 3;
constexpr int kMaxSamples = 10;

bool KnotsFit(size_t pointCount, const std::vector<double>& knots)
{
    // A cubic over n points needs n + 4 knots: 4 points need 8. The indexing in CubicSpan relies
    // on this, and its division on the knots not decreasing.
    if (knots.size() != pointCount + kCubic + 1)
        return false;
    for (size_t i = 0; i < knots.size(); ++i)
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1]))
            return false;
    return true;
}

double Distance(const Point3DKX& a, const Point3DKX& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// One cubic span of the curve: the knot interval [knots[span], knots[span + 1]].
class CubicSpan {
public:
    // The span keeps references, so both vectors must outlive it.
    CubicSpan(const std::vector<Point3DKX>& points, const std::vector<double>& knots, size_t span)
        : m_points(points), m_knots(knots), m_span(span)
    {
    }

    // The curve at the fraction t of the span (de Boor's algorithm).
    Point3DKX At(double t) const
    {
        const double u = m_knots[m_span] + t * (m_knots[m_span + 1] - m_knots[m_span]);
        Point3DKX d[kCubic + 1];
        for (size_t j = 0; j <= kCubic; ++j)
            d[j] = m_points[m_span - kCubic + j];
        for (size_t r = 1; r <= kCubic; ++r) {
            // j runs downwards because d[j - 1] must still hold the previous round's value when
            // d[j] is computed.
            for (size_t j = kCubic; j >= r; --j) {
                const double low = m_knots[m_span - kCubic + j];
                const double high = m_knots[m_span + 1 + j - r];
                // low lies at or before the span's start and high at or after its end, so the
                // divisor is above 0 for a span that is not empty. Empty spans must not be
                // evaluated.
                const double alpha = (u - low) / (high - low);
                d[j] = {(1.0 - alpha) * d[j - 1].x + alpha * d[j].x, (1.0 - alpha) * d[j - 1].y + alpha * d[j].y,
                    (1.0 - alpha) * d[j - 1].z + alpha * d[j].z};
            }
        }
        return d[kCubic];
    }

    // The sum of ten chords is an approximation, enough for comparing spans with each other.
    double Length() const
    {
        double length = 0.0;
        Point3DKX previous = At(0.0);
        for (int i = 1; i <= kLengthChords; ++i) {
            const Point3DKX next = At(static_cast<double>(i) / kLengthChords);
            length += Distance(previous, next);
            previous = next;
        }
        return length;
    }

    bool IsEmpty() const { return m_knots[m_span + 1] == m_knots[m_span]; }

private:
    const std::vector<Point3DKX>& m_points;
    const std::vector<double>& m_knots;
    size_t m_span;
};

// Rounding may leave a span as long as the longest a hair shorter: the ratio is
// taken with that much slack.
constexpr double kRatioSlack = 1e-9;

// Lengths at or below this share of the control points' extent are rounding noise.
constexpr double kNoLength = 1e-12;

double Extent(const std::vector<Point3DKX>& points)
{
    // Starting at 1 keeps the noise limit from shrinking towards 0 for very small coordinates.
    double extent = 1.0;
    for (const Point3DKX& point : points)
        extent = std::max({extent, std::fabs(point.x), std::fabs(point.y), std::fabs(point.z)});
    return extent;
}

int SampleCount(double length, double longest)
{
    // Returning here also avoids a division by 0 when no span has a length.
    if (!(longest > 0.0))
        return kMinSamples;
    // With a longest span of 10, a length of 4.5 gives 4, a length of 1 is raised to 3, and the
    // longest itself gets 10.
    const double count = std::floor(kMaxSamples * (length / longest + kRatioSlack));
    return static_cast<int>(std::clamp(count, static_cast<double>(kMinSamples), static_cast<double>(kMaxSamples)));
}

std::vector<Point3DKX> SampleCubic(const std::vector<Point3DKX>& points, const std::vector<double>& knots)
{
    // n points give n - 3 spans, the first at knot index 3: 4 points have the single span from
    // knots[3] to knots[4]. At least 4 points are needed, or the subtraction wraps round.
    const size_t count = points.size() - kCubic;
    std::vector<CubicSpan> spans;
    std::vector<bool> skipped(count, false);
    for (size_t s = 0; s < count; ++s) {
        spans.emplace_back(points, knots, s + kCubic);
        if (spans.back().IsEmpty()) {
            skipped[s] = true;
            if (s > 0)
                skipped[s - 1] = true;
        }
    }
    std::vector<double> lengths(count, 0.0);
    double longest = 0.0;
    for (size_t s = 0; s < count; ++s)
        if (!skipped[s])
            longest = std::max(longest, lengths[s] = spans[s].Length());
    // Equal control points give spans of rounding noise: they count as length 0.
    if (longest <= kNoLength * Extent(points))
        longest = 0.0;
    std::vector<Point3DKX> samples;
    for (size_t s = 0; s < count; ++s) {
        if (skipped[s])
            continue;
        const int c = SampleCount(lengths[s], longest);
        // Both ends are included, so c steps give c + 1 points, and the joint between two
        // neighbouring sampled spans appears twice.
        for (int j = 0; j <= c; ++j)
            samples.push_back(spans[s].At(static_cast<double>(j) / c));
    }
    return samples;
}

} // namespace

TSplineSamples SampleSpline(const std::vector<Point3DKX>& controlPoints, const std::vector<double>& knots,
    int degree)
{
    // This comes before the fallback: 3 points of degree 3 give an empty result, while 3 points of
    // degree 2 are returned as they are.
    if (degree == kCubic && controlPoints.size() < kCubic + 1)
        return {};
    if (degree != kCubic || !KnotsFit(controlPoints.size(), knots))
        return {controlPoints, true};
    return {SampleCubic(controlPoints, knots), false};
}

int SplineDegreeFromCounts(size_t controlPointCount, size_t knotCount)
{
    // Knots = points + degree + 1, solved for the degree: 8 knots and 4 points give 3. The counts
    // are made signed first, so too few knots give a negative degree instead of wrapping round.
    return static_cast<int>(static_cast<long long>(knotCount) - static_cast<long long>(controlPointCount) - 1);
}
