// Interactive point input: the host asks the person for a point while a
// rectangle of the given size follows the cursor as its feedback.
#include <algorithm>
#include <cstring>
#include <string>

#include "ACUtils.h"
#include "Api/HostFunctionList.h"
#include "Api/UtilityTypes.h"
#include "Dialogs/LocalizedText.h"

namespace {

// The cursor form of every state during the input.
constexpr Int16 kPlacementCursor = 38;
// The rubber lines' drawing mode.
constexpr Int32 kRubberLineMode = 1;

// The feedback rectangle's size, written before each input and read by its feedback.
double g_feedbackWidth = 0.0;
double g_feedbackHeight = 0.0;

GSErrCode DrawLine(const Host::Coord3& begin, const Host::Coord3& end)
{
    Host::RubberLine line{begin, end, kRubberLineMode};
    return ACAPI_Environment(Host::APIIo_DrawRubberLineID, &line, nullptr, nullptr);
}

void SetPrompt(Host::PointInput& input, const LocalizedStringCode* prompt)
{
    if (prompt == nullptr)
        return;
    const std::string bytes = GetLocalizedUniString(*prompt).ToCStr(GS::CharCode::Default);
    const std::size_t length = std::min(bytes.size(), sizeof input.prompt - 1);
    std::memcpy(input.prompt, bytes.data(), length);
    input.prompt[length] = '\0';
}

} // namespace

bool CACUtils::PickPlacementPoint(double width, double height, Host::Coord3& out, const LocalizedStringCode* prompt)
{
    Host::PointInput input{};
    SetPrompt(input, prompt);
    std::fill(std::begin(input.cursorForms), std::end(input.cursorForms), kPlacementCursor);
    g_feedbackWidth = width;
    g_feedbackHeight = height;
    input.feedback = &CACUtils::DrawPlacementRectangle;
    if (ACAPI_Environment(Host::APIIo_GetPointID, &input, nullptr, nullptr) != NoError)
        return false;
    out = input.point;
    return true;
}

GSErrCode CACUtils::DrawPlacementRectangle(const Host::Coord3& c)
{
    const double right = c.x + g_feedbackWidth;
    const double bottom = c.y - g_feedbackHeight;
    DrawLine({c.x, c.y, c.z}, {right, c.y, c.z});
    DrawLine({right, c.y, c.z}, {right, bottom, c.z});
    DrawLine({right, bottom, c.z}, {c.x, bottom, c.z});
    return DrawLine({c.x, bottom, c.z}, {c.x, c.y, c.z});
}
