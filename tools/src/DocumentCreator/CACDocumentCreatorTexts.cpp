// Texts and multileaders as host texts and text labels.
#include "DocumentCreator/CACDocumentCreator.h"

#include <algorithm>
#include <cstring>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "DocumentCreator/CreatorParts.h"
#include "DocumentCreator/HostHandles.h"
#include "Drawing/CACMultiLeader.h"
#include "Drawing/CACText.h"
#include "Drawing/TACTransformation.h"
#include "GS/UniString.h"
#include "Library/utils.h"
#include "Platform/TextMeasurement.h"

namespace {

// Host anchors of alignment codes 1 to 9; other codes anchor at 6.
constexpr Int32 kAnchors[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr Int32 kOtherAnchor = 6;
constexpr Int32 kNumberAnchor = 3;
constexpr std::size_t kMaxFontName = 31;
// Raises a short number by this share of its font size (points to millimetres).
constexpr double kNumberRaise = 0.352777;
constexpr double kWidthEstimate = 0.5;
constexpr std::size_t kLongText = 12;
constexpr double kLongTextWidth = 1.04;
constexpr double kLeaderWidth = 1.05;
constexpr double kMeasuredWidth = 1.32;
constexpr int32_t kCentred = 5;
constexpr double kNoFontSize = -1.0;

// Codes 1 to 9 index the table from zero, so 1 gives 0 and 9 gives 8. The range check also guards
// the array access: 0, 10 or a negative code never reaches it.
Int32 AnchorOf(int32_t alignment)
{
    return alignment >= 1 && alignment <= 9 ? kAnchors[alignment - 1] : kOtherAnchor;
}

// Reads the codes as rows of three: the second of each row gives 1 and the third gives 2. The
// first of each row gives 0, as does a code outside 1 to 9.
Int32 JustificationOf(int32_t alignment)
{
    if (alignment == 2 || alignment == 5 || alignment == 8)
        return 1;
    if (alignment == 3 || alignment == 6 || alignment == 9)
        return 2;
    return 0;
}

// The text attributes a document text gives a host text or label text.
void ApplyTextStyle(Host::TextStyle& style, const CACText& text, double angle, double size,
    const TACDrawAttributes& attributes)
{
    style.angle = angle;
    // Each flag has its own bit, so bold with underline gives 1 + 4 = 5.
    style.styleBits = static_cast<UInt8>((text.bold ? 1 : 0) | (text.italic ? 2 : 0) | (text.underline ? 4 : 0));
    style.anchor = AnchorOf(text.anchor);
    style.justification = JustificationOf(text.anchor);
    // A pen of -1 stands for no pen given and becomes pen 1.
    style.pen = static_cast<Int16>(attributes.pen != -1 ? attributes.pen : 1);
    style.size = 1.0;
    style.spacing = 1.0;
    // With the font size at its "none" value of -1, the size and spacing of 1.0 set above stay,
    // and the size passed in is ignored.
    if (attributes.fontSize != kNoFontSize) {
        style.size = size;
        style.spacing = 0.0;
    }
    style.usesContent = true;
}

// A NUL-terminated copy of the bytes in a new handle; null when memory is exhausted.
char** NewTextHandle(const std::string& bytes)
{
    // The extra byte is the terminator. The handle comes zero-filled, so copying only the text's
    // bytes leaves it in place.
    char** handle = NewItemsHandle<char>(bytes.size() + 1);
    if (handle != nullptr)
        std::memcpy(*handle, bytes.data(), bytes.size());
    return handle;
}

// Replaces in place from left to right. The search resumes behind the inserted text, so a
// replacement that contains the searched text isn't replaced again. The searched text must not be
// empty: it would be found at every position and the loop would not end.
void ReplaceAll(std::wstring& text, const std::wstring& what, const std::wstring& with)
{
    for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

Host::Coord Mapped(const TACTransformation& transformation, const Point3DKX& point)
{
    double x = point.x, y = point.y;
    transformation.Apply(x, y);
    return {x, y};
}

// Describes each line as one paragraph with a single run of the same pen, font and size. Offsets
// count bytes of the joined text, and one byte is skipped after each line for its separator: "ab"
// and "cde" give starts 0 and 3 with ranges 2 and 3. The array must hold as many paragraphs as
// there are lines.
void FillParagraphs(Host::TextParagraph* paragraphs, const std::vector<std::string>& lines, Int16 pen, Int16 font,
    double size)
{
    Int32 offset = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Host::TextParagraph& paragraph = paragraphs[i];
        paragraph = Host::TextParagraph{};
        const Int32 length = static_cast<Int32>(lines[i].size());
        paragraph.from = offset;
        paragraph.range = length;
        paragraph.spacing = -1.0;
        paragraph.tabCount = 1;
        paragraph.runCount = 1;
        paragraph.endOfLineCount = 1;
        paragraph.runFrom = offset;
        paragraph.runRange = length;
        paragraph.runPen = pen;
        paragraph.runFont = font;
        paragraph.runSize = size;
        offset += length + 1;
    }
}

} // namespace

// The two-character codes shrink to one character, so the result can be shorter than the input.
// Each line feed is replaced on its own, so a carriage return followed by a line feed ends up as
// two breaks.
std::wstring WithLineBreaks(std::wstring text)
{
    ReplaceAll(text, L"\\p", L"\r");
    ReplaceAll(text, L"\\P", L"\r");
    std::replace(text.begin(), text.end(), L'\n', L'\r');
    return text;
}

Int16 CACDocumentCreator::FontIndex(const std::string& family)
{
    const GS::UniString name = GS::UniString::FromUtf8(family);
    // Empty names and names of more than 31 characters get index 0 without a search or a look at
    // the defaults.
    if (name.IsEmpty() || name.GetLength() > kMaxFontName)
        return 0;
    GS::UniString searched = name;
    Host::AttributeHeader header;
    header.type = Host::FontAttribute;
    header.uniName = &searched;
    if (ACAPI_Attribute_Search(&header) == NoError)
        return header.index;
    // A family the host does not know is written in the font of its text defaults.
    API_Element defaults{};
    defaults.header.type = Host::TextElement;
    return ACAPI_Element_GetDefaults(&defaults, nullptr) == NoError ? defaults.textStyle.font : 0;
}

// Builds the text record and its content handle, then answers with the result of the creation, or
// -1 when the handle can't be made. The position is used as it comes, while the align point is
// mapped through the transformation here; the difference of the two gives the width.
int CACDocumentCreator::CreateTextElement(CACText& element, std::wstring text, const Point3DKX& position, double size,
    const TACTransformation& transformation, double scale, double angle, int32_t layer, int16_t floor,
    const TACDrawAttributes& attributes, void* group)
{
    const double k = 1000.0 / GetDrawingScale();
    // A nonzero y marks the align point as used even when the flag is off.
    const bool aligned = element.useAlignPoint || element.alignPoint.y != 0.0;
    const double alignedX = aligned ? Mapped(transformation, element.alignPoint).x : 0.0;
    API_Element record{};
    FillHead(record, Host::TextElement, layer, floor);
    Host::TextStyle& style = record.textStyle;
    style.font = FontIndex(element.fontFamily);
    ApplyTextStyle(style, element, angle, size, attributes);
    const std::string bytes = GS::UniString::FromWide(text).ToCStr();
    API_ElementMemo memo{};
    ScopedMemo release(memo);
    memo.textContent = NewTextHandle(bytes);
    if (memo.textContent == nullptr)
        return -1;
    // Takes each character as half the font size wide. Ten characters of size 2 at a drawing scale
    // of 100 (k = 10) give 10 * 2 * 0.5 * 10 = 100.
    const double estimate = static_cast<double>(text.size()) * attributes.fontSize * kWidthEstimate * k;
    record.text.height = k * attributes.fontSize;
    record.text.width = estimate;
    record.text.location = {position.x, position.y};
    record.text.angle = angle;
    if (!aligned) {
        // Nonzero numbers of one or two characters are raised and anchored differently: "12" in
        // size 2 at scale 1 moves up by about 0.706. "0" and "123" stay where they are.
        if (CUtils::ToLongLong(text, 10, 0) != 0 && text.size() < 3) {
            record.text.location.y += attributes.fontSize * kNumberRaise * scale;
            style.anchor = kNumberAnchor;
        }
    } else if (element.anchor != kCentred) {
        const double measured = (alignedX - position.x) * k;
        // From 12 characters on, the text may wrap within the measured span plus 4 percent. If the
        // span is zero there is nothing to wrap to, so it keeps the estimate and doesn't break.
        if (text.size() >= kLongText) {
            style.nonBreaking = measured == 0.0;
            if (measured != 0.0)
                record.text.width = measured * kLongTextWidth;
        } else {
            // Short texts stay on one line and take the larger width: an estimate of 40 with a
            // span of 60 gives 60. The estimate also wins when the align point lies left of the
            // position and the span is negative.
            record.text.width = std::max(estimate, measured);
            style.nonBreaking = true;
        }
    }
    style.widthFactor = 1.0;
    style.charSpaceFactor = 1.0;
    return CreateInGroup(record, &memo, group);
}

// Starts from the host's label defaults and overwrites what the document defines. The two unnamed
// numbers are ignored, so the label text has angle 0 whatever the caller passes. A failure to read
// the defaults is reported and answered with 0, a missing handle with APIERR_MEMFULL.
int CACDocumentCreator::CreateMultiLeaderElement(CACMultiLeader& element, std::wstring text, const Point3DKX& position,
    double size, const TACTransformation& transformation, double, double, int32_t layer, int16_t floor,
    const TACDrawAttributes& attributes, void* group)
{
    const double k = 1000.0 / GetDrawingScale();
    const std::wstring broken = WithLineBreaks(text);
    const std::string multibyte = GS::UniString::FromWide(broken).ToCStr();
    std::vector<std::string> lines = CUtils::Split(multibyte, '\r', false, false);
    if (lines.empty())
        lines.emplace_back(); // an empty text is one empty paragraph
    std::string content = multibyte;
    // One byte replaces one byte, so the paragraph offsets computed from the separate lines still
    // fit this joined text.
    std::replace(content.begin(), content.end(), '\r', ' ');

    API_Element record{};
    record.header.type = Host::LabelElement;
    API_ElementMemo memo{};
    if (const GSErrCode error = ACAPI_Element_GetDefaults(&record, &memo); error != NoError) {
        ReportHostFailure("ACAPI_Element_GetDefaults", error);
        return 0;
    }
    ScopedMemo release(memo);
    // Comes after the defaults are read, since these fill the same record and would replace the
    // layer and floor.
    FillHead(record, Host::LabelElement, layer, floor);
    Host::LabelData& label = record.label;
    label.parent = API_Guid{};
    label.size = 1.0;
    ApplyTextStyle(label.text, element, 0.0, size, attributes);

    const std::vector<Point3DKX>& leaders = element.leaderPoints;
    // The leader runs from the last stored point to the first one. Without leader points both ends
    // fall on the text position, which isn't mapped.
    const Host::Coord first = leaders.empty() ? Host::Coord{position.x, position.y} : Mapped(transformation, leaders.back());
    const Host::Coord second = leaders.empty() ? first : Mapped(transformation, leaders.front());
    label.firstPoint = first;
    label.secondPoint = second;
    label.textPoint = {position.x, first.y};
    // When the leader's first point lies right of the position, the text starts just left of that
    // point, by the distance divided by the byte count: a distance of 10 with 5 bytes moves it by
    // 2. The whole distance, 5 percent wider, becomes the text width.
    if (first.x > position.x) {
        const double difference = first.x - position.x;
        label.textPoint = first;
        // An empty text has no characters to move by.
        if (!multibyte.empty())
            label.textPoint.x -= difference / static_cast<double>(multibyte.size());
        label.fixedWidth = false;
        label.text.width = difference * k * kLeaderWidth;
    }
    // Checks whether up to five bytes of the given size would fit the width, and measures only if
    // not. With size 3 and five or more bytes the limit is 15, so a width of 12 is replaced; a
    // widest line of 20 then gives 26.4.
    if (static_cast<double>(std::min<std::size_t>(5, multibyte.size())) * size > label.text.width) {
        double widest = 0.0;
        for (const std::wstring& line : CUtils::Split(text, L'\n', false, false))
            widest = std::max(widest, m_textMeasurer->Measure(line, element.fontFamily, size));
        label.text.width = widest * kMeasuredWidth;
    }
    // Replaces the anchor that ApplyTextStyle took from the document's alignment code; its
    // justification stays.
    label.text.anchor = kNumberAnchor;
    label.text.font = FontIndex(element.fontFamily);
    label.text.pen = static_cast<Int16>(attributes.pen != -1 ? attributes.pen : 1);
    // The class comes from the host's defaults. Only a text label receives the content and
    // paragraphs; a label of another class is created without them.
    if (label.labelClass == Host::TextLabelClass) {
        memo.paragraphs = NewItemsHandle<Host::TextParagraph>(lines.size());
        memo.textContent = NewTextHandle(content);
        if (memo.paragraphs == nullptr || memo.textContent == nullptr)
            return APIERR_MEMFULL;
        FillParagraphs(*memo.paragraphs, lines, static_cast<Int16>(attributes.pen), label.text.font, size);
        label.size = size;
        label.text.multiStyle = true;
        label.text.paragraphCount = static_cast<Int32>(lines.size());
    }
    return CreateInGroup(record, &memo, group);
}
