/*
 * Makes host line types in three ways: copies of existing ones at another scale, dashed types from
 * dash patterns, and symbol types that draw a wide dash as a bundle of parallel lines. Each way
 * first looks for a line type of the wanted name and keeps it if there is one. With caching on,
 * results are remembered by key until SetCached clears them; with it off, each call asks the host
 * again. Line type handles are released on every path that has obtained them, either here or by
 * LineTypeHost::Write.
 */
#include "DocumentCreator/LineTypeMaker.h"

#include <cmath>
#include <cstring>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Config/KXLogger.h"
#include "DocumentCreator/CreatorParts.h"
#include "HostUtils/FieldText.h"
#include "DocumentCreator/LineTypeHost.h"
#include "DocumentCreator/OwnLineTypes.h"
#include "Drawing/TACLineTypeDef.h"
#include "GS/Blocks.h"
#include "GS/UniString.h"
#include "Library/utils.h"

namespace {

constexpr Int32 kDashed = 1;
constexpr Int32 kSymbol = 2;
// Copies scale by scale / kScaleUnit.
constexpr double kScaleUnit = 15.0;
// Dashed line types keep the height and period of the own insulation type.
constexpr double kDashedPeriod = 0.05;
constexpr double kDashedHeight = 0.118241972573208;

// Changes the items inside the definition's handle, taking their number from the handle's size and
// not from the line type's item count. For symbol types a scale of 30 gives the factor 2. With
// keepHeight the y values of begin and end stay, while x, lengths and radius still change.
void ScaleItems(API_AttributeDef& definition, Int32 kind, double scale, bool keepHeight)
{
    const double f = scale / kScaleUnit;
    if (kind == kSymbol && definition.lineItems != nullptr) {
        const std::size_t count = GS::GetHandleSize(reinterpret_cast<GSHandle>(definition.lineItems)) / sizeof(Host::LineItem);
        for (Host::LineItem* item = *definition.lineItems; item != *definition.lineItems + count; ++item) {
            item->centreOffset *= f;
            item->length *= f;
            item->begin.x *= f;
            item->end.x *= f;
            item->radius *= f;
            if (!keepHeight) {
                item->begin.y *= f;
                item->end.y *= f;
            }
        }
    }
    if (kind == kDashed && definition.dashItems != nullptr) {
        const std::size_t count = GS::GetHandleSize(reinterpret_cast<GSHandle>(definition.dashItems)) / sizeof(Host::DashItem);
        for (Host::DashItem* item = *definition.dashItems; item != *definition.dashItems + count; ++item) {
            item->dash *= scale;
            item->gap *= scale;
        }
    }
}

void SetNarrowName(API_Attribute& attribute, const std::string& narrow)
{
    CopyToField(GS::UniString(narrow.c_str()), attribute.header.name, sizeof(attribute.header.name));
}

} // namespace

// Works out how many parallel lines and end strokes one dash gets, keeping all pairs together
// within kMaxItems. A width up to 1 gives one line, a width of 3.2 gives 1 + floor(6.4) = 7, and
// end strokes start at width 2. False means that not even one line per dash would fit, or that the
// width is not a number.
bool LayoutSymbolLineType(double width, std::size_t pairs, SymbolLayout& layout)
{
    if (std::isnan(width))
        return false;
    const double wanted = width <= 1.0 ? 1.0 : 1.0 + std::floor(std::min(2.0 * width, 1e18));
    // Capped while still a double, because converting a huge or infinite value to an integer would
    // be undefined.
    layout.lines = static_cast<std::size_t>(std::min<double>(wanted, LineTypeMaker::kMaxItems + 1.0));
    layout.endStrokes = width >= 2.0 ? 2 : 0;
    if (pairs == 0)
        return true;
    // The share of items each pair may use. Were the limit 100, 30 pairs would leave 3 each,
    // enough for two strokes and one line; 40 pairs would leave 2, which fails with end strokes.
    const std::size_t room = LineTypeMaker::kMaxItems / pairs;
    if (room < 1 + layout.endStrokes)
        return false;
    layout.lines = std::min(layout.lines, room - layout.endStrokes);
    return true;
}

// Forgets everything remembered, whichever way the switch goes, so no index from before the call
// is handed out again.
void LineTypeMaker::SetCached(bool cached)
{
    m_cached = cached;
    m_ownChecked = false;
    m_scaled.clear();
    m_symbols.clear();
    m_dashed.clear();
}

// With caching on, the five creators run once until the next SetCached; otherwise they run on each
// call.
void LineTypeMaker::EnsureOwnLineTypes()
{
    if (m_cached && m_ownChecked)
        return;
    CreateInsulationLineType();
    CreateZigzagLineType();
    CreateSquaresLineType();
    CreateCirclesLineType();
    CreateTracksLineType();
    m_ownChecked = true;
}

// The cache key holds the name, the exact scale and the height choice. A fallback answer is
// remembered too, so a missing line type raises its alert once per key while caching is on.
Int16 LineTypeMaker::FindOrCreateScaledLineType(const std::wstring& name, double scale, bool keepHeight)
{
    if (!m_cached)
        return ScaledCopy(name, scale, keepHeight);
    const auto key = std::make_tuple(name, scale, keepHeight);
    const auto found = m_scaled.find(key);
    if (found != m_scaled.end())
        return found->second;
    const Int16 index = ScaledCopy(name, scale, keepHeight);
    m_scaled.emplace(key, index);
    return index;
}

Int16 LineTypeMaker::ScaledCopy(const std::wstring& name, double scale, bool keepHeight)
{
    // Must come before the search, because the name asked for can be one of these own types.
    EnsureOwnLineTypes();
    Int32 count = 0;
    ACAPI_Attribute_GetNum(Host::LineTypeAttribute, &count);
    Int16 index = LineTypeHost::FindByName(name);
    if (index == 0)
        index = LineTypeHost::FindByNarrowName(name);
    if (index == 0) {
        AlertHostError("Linetype was not found", APIERR_BADNAME);
        return kFallback;
    }
    API_Attribute attribute{};
    attribute.header.type = Host::LineTypeAttribute;
    attribute.header.index = index;
    GSErrCode error = ACAPI_Attribute_Get(&attribute);
    if (error == NoError && attribute.header.index > count)
        return kFallback;
    API_AttributeDef definition{};
    if (error == NoError)
        error = ACAPI_Attribute_GetDef(Host::LineTypeAttribute, index, &definition);
    if (error != NoError) {
        AlertHostError("Unable to get the linetype definition", error);
        return kFallback;
    }
    std::string copyName = attribute.header.name;
    copyName += " ";
    copyName += CUtils::FromDouble(scale);
    // A copy made by an earlier import is used as it is.
    const GS::UniString uniCopyName(copyName.c_str());
    // Checked before the items are scaled. The definition has already been fetched, so its handles
    // have to be released on this return.
    if (const Int16 existing = LineTypeHost::FindByName(uniCopyName.ToWide()); existing != 0) {
        ACAPI_DisposeAttrDefsHdls(&definition);
        return existing;
    }
    ScaleItems(definition, attribute.lineType.kind, scale, keepHeight);
    // The record still describes the source line type. Its guid and wide name pointer are cleared
    // so that the copy doesn't carry the source's identity.
    attribute.header.guid = API_Guid{};
    attribute.header.uniName = nullptr;
    attribute.lineType.defineScale = 1.0;
    if (!keepHeight)
        attribute.lineType.height *= scale / kScaleUnit;
    // The period follows the scale even when the height is kept: scale 30 doubles it.
    attribute.lineType.period *= scale / kScaleUnit;
    SetNarrowName(attribute, copyName);
    Host_CreateAttributeWithDef(&attribute, &definition);
    ACAPI_DisposeAttrDefsHdls(&definition);
    return attribute.header.index;
}

void LineTypeMaker::CreateDashedLineType(const std::wstring& name, const TACLineTypeDef& pattern)
{
    // The name is entered before the work is done, so a failed attempt isn't repeated while
    // caching is on.
    if (m_cached && !m_dashed.insert(name).second)
        return;
    if (LineTypeHost::FindByNarrowName(name) != 0 || pattern.dashes.empty())
        return;
    // The pattern is read as dash and gap in turn; an odd last value is dropped.
    const std::size_t pairs = pattern.dashes.size() / 2;
    GSHandle items = LineTypeHost::NewItems(pairs, sizeof(Host::DashItem));
    if (items == nullptr)
        return;
    auto* dashes = reinterpret_cast<Host::DashItem*>(*items);
    // Gaps are negative in the pattern and positive in the host item: 500 and -250 become 0.5 and
    // 0.25.
    for (std::size_t k = 0; k < pairs; ++k)
        dashes[k] = {pattern.dashes[2 * k] / 1000.0, pattern.dashes[2 * k + 1] / -1000.0};
    API_Attribute attribute{};
    attribute.header.type = Host::LineTypeAttribute;
    attribute.header.flags = 2;
    SetNarrowName(attribute, CUtils::WstringToStringUserCP(name));
    attribute.lineType.defineScale = 1.0;
    attribute.lineType.kind = kDashed;
    attribute.lineType.itemCount = static_cast<UInt16>(pairs);
    attribute.lineType.period = kDashedPeriod;
    attribute.lineType.height = kDashedHeight;
    API_AttributeDef definition{};
    definition.dashItems = reinterpret_cast<Host::DashItem**>(items);
    LineTypeHost::Write(attribute, definition);
}

// The cache key is the name alone, so a later call with the same name and another width or pattern
// gets the first index. A result of 0 is remembered as well.
Int16 LineTypeMaker::CreateSymbolLineType(const std::wstring& name, const TACLineTypeDef& pattern, double width)
{
    if (!m_cached)
        return SymbolLineType(name, pattern, width);
    const auto found = m_symbols.find(name);
    if (found != m_symbols.end())
        return found->second;
    const Int16 index = SymbolLineType(name, pattern, width);
    m_symbols.emplace(name, index);
    return index;
}

Int16 LineTypeMaker::SymbolLineType(const std::wstring& name, const TACLineTypeDef& pattern, double width)
{
    // What a failed search leaves in the search record's index.
    constexpr Int16 kNotFound = 0;
    if (const Int16 existing = LineTypeHost::FindByNarrowName(name); existing != 0)
        return existing;
    if (pattern.dashes.empty())
        return kNotFound;
    const std::size_t pairs = pattern.dashes.size() / 2;
    SymbolLayout layout;
    if (!LayoutSymbolLineType(width, pairs, layout)) {
        KX_LOG(true, "Line type {0} of width {1} needs more than {2} items", CUtils::WstringToStringUTF8(name), width,
            kMaxItems);
        return kNotFound;
    }
    // Has to cover exactly what the loops below write for each pair: the parallel lines plus the
    // end strokes.
    const std::size_t count = layout.ItemsFor(pairs);
    GSHandle handle = LineTypeHost::NewItems(count, sizeof(Host::LineItem));
    if (handle == nullptr)
        return kNotFound;
    auto* items = reinterpret_cast<Host::LineItem*>(*handle);
    const double half = width / 2000.0;
    double x0 = 0.0;
    std::size_t slot = 0;
    for (std::size_t k = 0; k < pairs; ++k) {
        const double x1 = x0 + pattern.dashes[2 * k] / 1000.0;
        for (std::size_t j = 0; j < layout.lines; ++j) {
            // Spreads the lines evenly from -half to half. Width 2 gives five lines at -0.001,
            // -0.0005, 0, 0.0005 and 0.001. A single line lies at 0, which also avoids dividing by
            // zero.
            const double y = layout.lines == 1 ? 0.0 : -half + j * width / (1000.0 * (layout.lines - 1));
            items[slot++] = Host::LineItem{7, 0.0, 0.0, {x0, y}, {x1, y}};
        }
        // Strokes across both ends close the bundle into a box.
        if (layout.endStrokes > 0) {
            items[slot++] = Host::LineItem{7, 0.0, 0.0, {x0, -half}, {x0, half}};
            items[slot++] = Host::LineItem{7, 0.0, 0.0, {x1, -half}, {x1, half}};
        }
        // Moves past the gap, whatever its sign, to the start of the next dash. After the last
        // pair this is the length of the whole pattern, used as the period below: 500 and -250
        // give 0.75.
        x0 = x1 + std::fabs(pattern.dashes[2 * k + 1]) / 1000.0;
    }
    API_Attribute attribute{};
    attribute.header.type = Host::LineTypeAttribute;
    attribute.header.flags = 2;
    SetNarrowName(attribute, CUtils::WstringToStringUserCP(name));
    attribute.lineType.defineScale = 1.0;
    attribute.lineType.height = width;
    attribute.lineType.kind = kSymbol;
    attribute.lineType.itemCount = static_cast<UInt16>(count);
    attribute.lineType.period = x0;
    API_AttributeDef definition{};
    definition.lineItems = reinterpret_cast<Host::LineItem**>(handle);
    LineTypeHost::Write(attribute, definition);
    return attribute.header.index;
}
