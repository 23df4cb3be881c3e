/*
 * Picks the pen of the active pen table whose colour lies closest to a given colour. Finder
 * obtains the table and, in cached mode, keeps it and the earlier answers until SetCached is
 * called. NearestPenInTable first tries a short list of reference colours and otherwise scores the
 * usable slots by hue, CIEDE2000 difference and saturation, lower being closer. Without a table or
 * a usable slot the answer is kFallbackPen.
 */
#include "CatalogueAttributes/NearestPen.h"

#include <cmath>

#include "Api/ErrorCodes.h"
#include "Pens/ActivePenTable.h"

namespace NearestPen {

namespace {

constexpr double kPi = 3.1415926;
// This is 180 / kPi with the shortened kPi, so an angle survives the way to degrees and back;
// change both together.
constexpr double kDegreesPerRadian = 57.295780490442965;
constexpr double kPow25To7 = 6103515625.0; // 25^7

struct ReferencePen {
    RGBColor color;
    Int16 pen;
};

const ReferencePen kReferencePens[] = {
    {{1.0, 0.0, 0.0}, 10},
    {{1.0, 128.0 / 255.0, 0.0}, 11},
    {{1.0, 1.0, 0.0}, 12},
    {{0.0, 1.0, 0.0}, 13},
    {{0.0, 1.0, 1.0}, 14},
    {{0.0, 0.0, 1.0}, 15},
    {{138.0 / 255.0, 43.0 / 255.0, 226.0 / 255.0}, 16},
    {{1.0, 0.0, 1.0}, 17},
};

double Radians(double degrees)
{
    return degrees * kPi / 180.0;
}

// Undoes the sRGB transfer curve, whose dark end is a straight line: 0.5 becomes about 0.214.
double Companded(double c)
{
    return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
}

double LabF(double t)
{
    return t > 0.008856 ? std::cbrt(t) : (903.3 * t + 16.0) / 116.0;
}

// atan2 in degrees from 0 to 360; 0 for a colour without chroma.
double HueAngle(double b, double a)
{
    if (std::fabs(a) < 1e-10 && std::fabs(b) < 1e-10)
        return 0.0;
    const double angle = std::atan2(b, a) * kDegreesPerRadian;
    return angle < 0.0 ? angle + 360.0 : angle;
}

// Takes the short way round the circle and keeps its sign: from 350 to 10 the raw -340 becomes 20.
double HueDifference(double h1, double h2, double chromaProduct)
{
    if (chromaProduct == 0.0)
        return 0.0;
    const double difference = h2 - h1;
    if (std::fabs(difference) <= 180.0)
        return difference;
    return difference > 180.0 ? difference - 360.0 : difference + 360.0;
}

// The mean has to lie on the shorter arc: 300 and 40 sum to 340, so 360 is added and the mean is
// 350, while 350 and 20 sum to 370 and give 5. Without chroma on one side that hue is 0, so the
// sum is the other colour's hue.
double MeanHue(double h1, double h2, double chromaProduct)
{
    if (chromaProduct == 0.0)
        return h1 + h2;
    if (std::fabs(h1 - h2) <= 180.0)
        return (h1 + h2) / 2.0;
    return h1 + h2 < 360.0 ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0;
}

bool IsUsable(const TPenSlot& slot)
{
    return slot.id >= 1 && slot.id <= 255 && std::isfinite(slot.width) && slot.width >= 0.0;
}

// The reference pen of a pure colour, when the table has it.
std::optional<Int16> ReferencePenFor(const TPenTableRecord& table, const LabColor& lab)
{
    // The slot's own colour is not consulted, just whether it is usable. An unusable one lets the
    // search go on and, with no other match, leaves the choice to the scoring.
    for (const ReferencePen& reference : kReferencePens)
        if (ColorDifferenceCIEDE2000(RGBToLab(reference.color), lab) < kReferenceMatch &&
            IsUsable(table.pens[reference.pen - 1]))
            return reference.pen;
    return std::nullopt;
}

double Score(const TPenSlot& slot, const LabColor& lab, const HSVColor& hsv)
{
    const RGBColor penColor{slot.r, slot.g, slot.b};
    const HSVColor penHsv = RGBToHSV(penColor);
    double hue = std::fabs(penHsv.hue - hsv.hue);
    if (hue > 180.0)
        hue = 360.0 - hue;
    return kHueWeight * hue + ColorDifferenceCIEDE2000(RGBToLab(penColor), lab) +
           kSaturationWeight * std::fabs(penHsv.saturation - hsv.saturation);
}

} // namespace

RGBColor FromPacked(UInt32 packed)
{
    return {((packed >> 16) & 0xFF) / 255.0, ((packed >> 8) & 0xFF) / 255.0, (packed & 0xFF) / 255.0};
}

XYZColor SRGBToXYZ(const RGBColor& color)
{
    const double r = Companded(color.r);
    const double g = Companded(color.g);
    const double b = Companded(color.b);
    return {0.4124564 * r + 0.3575761 * g + 0.1804375 * b, 0.2126729 * r + 0.7151522 * g + 0.072175 * b,
        0.0193339 * r + 0.119192 * g + 0.9503041 * b};
}

LabColor RGBToLab(const RGBColor& color)
{
    const XYZColor xyz = SRGBToXYZ(color);
    const double fx = LabF(xyz.x / 0.95047);
    const double fy = LabF(xyz.y);
    const double fz = LabF(xyz.z / 1.08883);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

HSVColor RGBToHSV(const RGBColor& color)
{
    const double max = std::fmax(color.r, std::fmax(color.g, color.b));
    const double min = std::fmin(color.r, std::fmin(color.g, color.b));
    const double chroma = max - min;
    // Greys leave here with hue and saturation 0, which also keeps black from dividing by a
    // maximum of 0.
    if (chroma < 0.000001)
        return {0.0, 0.0, max};
    double hue = 0.0;
    // Adding 6 before the remainder keeps the hue from going negative: red 1, green 0 and blue 0.5
    // give 5.5 and so 330 degrees.
    if (max == color.r)
        hue = 60.0 * std::fmod((color.g - color.b) / chroma + 6.0, 6.0);
    else if (max == color.g)
        hue = 60.0 * ((color.b - color.r) / chroma + 2.0);
    else
        hue = 60.0 * ((color.r - color.g) / chroma + 4.0);
    return {hue, chroma / max, max};
}

double ColorDifferenceCIEDE2000(const LabColor& first, const LabColor& second)
{
    const double meanChroma = (std::hypot(first.a, first.b) + std::hypot(second.a, second.b)) / 2.0;
    const double chroma7 = std::pow(meanChroma, 7.0);
    // The constant in the denominator keeps two greys from dividing 0 by 0. For them g is 0.5, and
    // it falls towards 0 as chroma grows, so mainly weak colours have their a stretched.
    const double g = 0.5 * (1.0 - std::sqrt(chroma7 / (chroma7 + kPow25To7)));
    const double a1 = (1.0 + g) * first.a;
    const double a2 = (1.0 + g) * second.a;
    const double c1 = std::hypot(a1, first.b);
    const double c2 = std::hypot(a2, second.b);
    const double h1 = HueAngle(first.b, a1);
    const double h2 = HueAngle(second.b, a2);
    const double chromaProduct = c1 * c2;

    const double deltaL = second.l - first.l;
    const double deltaC = c2 - c1;
    const double deltaH = 2.0 * std::sqrt(chromaProduct) * std::sin(Radians(HueDifference(h1, h2, chromaProduct)) / 2.0);

    const double meanL = (first.l + second.l) / 2.0;
    const double meanC = (c1 + c2) / 2.0;
    const double meanH = MeanHue(h1, h2, chromaProduct);
    const double t = 1.0 - 0.17 * std::cos(Radians(meanH - 30.0)) + 0.24 * std::cos(Radians(2.0 * meanH)) +
                     0.32 * std::cos(Radians(3.0 * meanH + 6.0)) - 0.20 * std::cos(Radians(4.0 * meanH - 63.0));
    const double deltaTheta = 30.0 * std::exp(-std::pow((meanH - 275.0) / 25.0, 2.0));
    const double meanC7 = std::pow(meanC, 7.0);
    const double rc = 2.0 * std::sqrt(meanC7 / (meanC7 + kPow25To7));
    const double lightness = (meanL - 50.0) * (meanL - 50.0);
    const double sl = 1.0 + 0.015 * lightness / std::sqrt(20.0 + lightness);
    const double sc = 1.0 + 0.045 * meanC;
    const double sh = 1.0 + 0.015 * meanC * t;
    // Not above 0, as deltaTheta stays between 0 and 30. It matters for strong colours with a mean
    // hue near 275, where it ties the chroma and hue terms together.
    const double rt = -std::sin(Radians(2.0 * deltaTheta)) * rc;

    const double l = deltaL / sl;
    const double c = deltaC / sc;
    const double h = deltaH / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

Int16 NearestPenInTable(const TPenTableRecord& table, const RGBColor& color)
{
    const LabColor lab = RGBToLab(color);
    if (const std::optional<Int16> reference = ReferencePenFor(table, lab))
        return *reference;
    const HSVColor hsv = RGBToHSV(color);
    int best = -1;
    double bestScore = 0.0;
    for (int i = 0; i < TPenTableRecord::kSlots; ++i) {
        const TPenSlot& slot = table.pens[i];
        if (!IsUsable(slot))
            continue;
        const double score = Score(slot, lab, hsv);
        // A later pen must be better by more than the tolerance. Within it, the pen with the width
        // closer to kPreferredWidth is taken but bestScore stays, so a chain of near ties cannot
        // drift away from the score that started it.
        if (best < 0 || bestScore > score + kTieTolerance) {
            best = i;
            bestScore = score;
        } else if (std::fabs(score - bestScore) < kTieTolerance &&
                   std::fabs(table.pens[best].width - kPreferredWidth) > std::fabs(slot.width - kPreferredWidth)) {
            best = i;
        }
    }
    // The answer is the slot's position plus one and not its id.
    return best < 0 ? kFallbackPen : static_cast<Int16>(best + 1);
}

Finder::Finder(bool cached) : m_cached(cached) {}

Finder::~Finder() = default;

// Drops the table and the answers even when the mode stays the same, so a repeated call makes the
// next Find read the table anew.
void Finder::SetCached(bool cached)
{
    m_cached = cached;
    m_tableRead = false;
    m_table.reset();
    m_answers.clear();
}

Int16 Finder::Find(const RGBColor& color)
{
    const auto key = std::make_tuple(color.r, color.g, color.b);
    if (m_cached)
        if (const auto known = m_answers.find(key); known != m_answers.end())
            return known->second;
    if (!m_cached || !m_tableRead) {
        auto table = std::make_unique<TPenTableRecord>();
        m_table = GetActivePenTable(*table) == NoError ? std::move(table) : nullptr;
        // A failed read counts as read too: in cached mode it is not tried again, and colours get
        // kFallbackPen until SetCached is called.
        m_tableRead = true;
    }
    const Int16 pen = m_table == nullptr ? kFallbackPen : NearestPenInTable(*m_table, color);
    if (m_cached)
        m_answers[key] = pen;
    return pen;
}

} // namespace NearestPen
