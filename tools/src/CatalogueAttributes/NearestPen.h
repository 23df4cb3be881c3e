#pragma once
// The host pen whose colour looks nearest a given colour. Pure saturated colours
// go to eight fixed pens when the table has them; every other colour is scored
// against every usable pen of the active pen table by the CIEDE2000 difference,
// the hue difference (weighted 3) and the saturation difference (weighted 0.5).
//
// A finder reads the active pen table once, on first use, and keeps it with its
// answer per colour while it lives: one placement run within one undoable
// command, where pens cannot change. A failed read is kept as well (every answer
// is then pen 1). Without its cache it reads the table on every call.
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "GS/GSTypes.h"

struct TPenTableRecord;

namespace NearestPen {

// Components from 0 to 1.
struct RGBColor {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};
struct XYZColor {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
struct LabColor {
    double l = 0.0;
    double a = 0.0;
    double b = 0.0;
};
struct HSVColor {
    double hue = 0.0; // degrees
    double saturation = 0.0;
    double value = 0.0;
};

constexpr double kReferenceMatch = 5.0;
constexpr double kHueWeight = 3.0;
constexpr double kSaturationWeight = 0.5;
constexpr double kTieTolerance = 0.001;
constexpr double kPreferredWidth = 0.13;
// The pen answered when nothing better is found.
constexpr Int16 kFallbackPen = 1;

// 0xRRGGBB (the upper byte ignored) as components.
RGBColor FromPacked(UInt32 packed);
XYZColor SRGBToXYZ(const RGBColor& color);
LabColor RGBToLab(const RGBColor& color);
HSVColor RGBToHSV(const RGBColor& color);
double ColorDifferenceCIEDE2000(const LabColor& first, const LabColor& second);

// The nearest pen of the table.
Int16 NearestPenInTable(const TPenTableRecord& table, const RGBColor& color);

class Finder {
public:
    explicit Finder(bool cached = true);
    ~Finder();
    Finder(const Finder&) = delete;
    Finder& operator=(const Finder&) = delete;

    Int16 Find(const RGBColor& color);
    void SetCached(bool cached);

private:
    bool m_cached;
    bool m_tableRead = false;
    // Null when the table could not be read.
    std::unique_ptr<TPenTableRecord> m_table;
    std::map<std::tuple<double, double, double>, Int16> m_answers;
};

} // namespace NearestPen
