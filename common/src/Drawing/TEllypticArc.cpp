/*
 * Converts between an arc's swept angle and its end-point form, using the chord between the end
 * points.
 */
#include "Drawing/TEllypticArc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

TEllypticArc::TEllypticArc(double x1, double y1, double x2, double y2, double angle)
    : x1(x1), y1(y1), x2(x2), y2(y2), rotation(0.0), largeArc(std::fabs(angle) > std::numbers::pi), sweep(angle > 0)
{
    // Half the chord is radius times sin(angle / 2): a chord of 2 and a quarter turn give 1 /
    // 0.707 = 1.414.
    rx = ry = (std::hypot(x2 - x1, y2 - y1) / 2.0) / std::fabs(std::sin(angle / 2.0));
}

TEllypticArc::TEllypticArc(
    double x1, double y1, double x2, double y2, double rx, double ry, double rotation, bool largeArc, bool sweep)
    : x1(x1), y1(y1), x2(x2), y2(y2), rx(std::fabs(rx)), ry(std::fabs(ry)), rotation(rotation), largeArc(largeArc),
      sweep(sweep)
{
}

TEllypticArc TEllypticArc::FromCenterNotation(
    double startX, double startY, double centerX, double centerY, double angle)
{
    const double dx = startX - centerX;
    const double dy = startY - centerY;
    const double endX = centerX + dx * std::cos(angle) - dy * std::sin(angle);
    const double endY = centerY + dx * std::sin(angle) + dy * std::cos(angle);
    return TEllypticArc(startX, startY, endX, endY, angle);
}

double TEllypticArc::GetArcAngle() const
{
    const double chord = std::hypot(x2 - x1, y2 - y1);
    // Both radii 0 with a zero chord would be 0 / 0: an arc from a point to itself
    // sweeps nothing.
    if (chord == 0.0)
        return 0.0;
    // Uses the mean radius; the cap keeps asin within its domain.
    const double s = std::min((chord / 2.0) / ((rx + ry) / 2.0), 1.0);
    const double alpha = 2.0 * std::asin(s);
    // Since alpha is at most pi, largeArc picks the rest of the circle: chord 2 and radius 1.414
    // give pi/2, or 3pi/2 when large.
    const double angle = largeArc == (alpha > std::numbers::pi) ? alpha : 2.0 * std::numbers::pi - alpha;
    return sweep ? angle : -angle;
}
