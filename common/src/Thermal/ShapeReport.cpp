/*
 * Translates the integer codes of a shape report to JSON texts and back. Each code has a table in
 * which its value is the index of its text, and reading and writing share that table, so a written
 * text reads back as the same code. Reading changes just the members that are present and
 * recognised, so a report can be updated from partial JSON.
 */
#include "Thermal/ShapeReport.h"

#include <array>
#include <string>

#include <json/value.h>

namespace {

using Texts = std::array<const char*, 4>;

// The order must follow the enumerators. The texts are the stored form, so a change of spelling
// makes existing JSON unreadable to ReadCode.
constexpr Texts kConversionTexts{"ok", "ok, cutted out", "not perpendicular", "not perpendicular with scene"};
// The null fills up the fourth place, so code 3 has no text here.
constexpr Texts kCutTexts{"none", "cut out", "cut partially", nullptr};
constexpr Texts kPerpendicularTexts{
    "not perpendicular", "perpendicular as wall", "perpendicular as slab", "not in perpendicular system"};
constexpr Texts kCollisionTexts{"not colliding", "colliding once", "colliding multiple", nullptr};

void WriteCode(int32_t code, const Texts& texts, const char* name, Json::Value& out)
{
    if (code >= 0 && code < static_cast<int32_t>(texts.size()) && texts[code] != nullptr)
        out[name] = texts[code];
}

void ReadCode(const Json::Value& in, const char* name, const Texts& texts, int32_t& code)
{
    if (!in.isMember(name))
        return;
    const std::string text = in[name].asString();
    for (size_t i = 0; i < texts.size(); ++i) {
        // The null test must come first, since comparing a string with a null pointer is
        // undefined.
        if (texts[i] != nullptr && text == texts[i]) {
            code = static_cast<int32_t>(i);
            return;
        }
    }
}

} // namespace

void ShapeReport::FromJson(const Json::Value& in)
{
    ReadCode(in, "conversion_result", kConversionTexts, conversion_result);
    ReadCode(in, "cut_state", kCutTexts, cut_state);
    ReadCode(in, "perpendicular", kPerpendicularTexts, perpendicular);
    ReadCode(in, "collision", kCollisionTexts, collision);
    if (in.isMember("deviation"))
        deviation = in["deviation"].asDouble();
    if (in.isMember("shape_id"))
        shape_id = in["shape_id"].asInt();
}

void ShapeReport::ToJson(Json::Value& out) const
{
    WriteCode(conversion_result, kConversionTexts, "conversion_result", out);
    WriteCode(cut_state, kCutTexts, "cut_state", out);
    WriteCode(perpendicular, kPerpendicularTexts, "perpendicular", out);
    out["deviation"] = deviation;
    WriteCode(collision, kCollisionTexts, "collision", out);
    out["shape_id"] = shape_id;
}
