/*
 * Resets the host's toolbox and moves its zoom on request. ZoomToBox reads the current zoom first,
 * so the user is asked only when there is something to show.
 */
#include "ACUtils.h"

#include "Api/HostFunctionList.h"
#include "Api/InterfaceTypes.h"
#include "Config/KXLogger.h"
#include "Dialogs/QuestionDialog.h"

bool CACUtils::ChangeCurrentTool()
{
    Host::ToolBoxItem arrow{};
    const GSErrCode result = ACAPI_Environment(Host::APIEnv_SetToolBoxModeID, &arrow, nullptr, nullptr);
    if (result != NoError)
        KX_LOG_AS(true, "CACUtils::ChangeCurrentTool", "Failed to change current tool mode, err({0})", result);
    return result == NoError;
}

GSErrCode CACUtils::ZoomToBox(const TACBoundingBox& box)
{
    if (box.IsEmpty())
        return NoError;
    Host::ZoomBox zoom;
    if (const GSErrCode result = ACAPI_Database(Host::APIDb_GetZoomID, &zoom, nullptr, nullptr); result != NoError)
        return result;
    // All four sides must fit, and touching the edge counts as inside. With a zoom of x 0 to 10, a
    // box of x 2 to 12 fails on 12 and leads to the question.
    if (box.minY >= zoom.yMin && box.minX >= zoom.xMin && zoom.xMax >= box.maxX && zoom.yMax >= box.maxY)
        return NoError;
    if (!ShowQuestionDialog(LocalizedStringCode::STR_SET_VIEWPORT_TO_NEW_OBJECTS_QUESTION,
            LocalizedStringCode::STR_SET_VIEWPORT_TO_NEW_OBJECTS_TITLE))
        return NoError;
    Host::ZoomBox target{box.minX, box.minY, box.maxX, box.maxY};
    return ACAPI_Automate(Host::APIDo_ZoomID, &target, nullptr, nullptr);
}
