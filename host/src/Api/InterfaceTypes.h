#pragma once
// The host's user-interface services that the tools add-on calls by selector:
// the toolbox's current tool, the zoom of the current window and the process
// window that shows a long operation's progress.
#include "GS/GSTypes.h"
#include "GS/UniString.h"
#include "IO/Location.h"

namespace Host {

// ACAPI_Environment: par1 the tool to choose (ToolBoxItem*).
constexpr GSType APIEnv_SetToolBoxModeID = FourCharCode("STBX");
// ACAPI_Database: par1 receives the current window's zoom (ZoomBox*).
constexpr GSType APIDb_GetZoomID = FourCharCode("GZOM");
// ACAPI_Automate: par1 the zoom to show (ZoomBox*).
constexpr GSType APIDo_ZoomID = FourCharCode("ZOOM");
// ACAPI_Environment, the process window: open (par1 the caption, GS::UniString*;
// par2 the phase count, Int32*), next phase (par1 the phase text; par2 the
// maximum, Int32*), value (par1 the value, Int32*), close (no parameters).
constexpr GSType APIIo_InitProcessWindowID = FourCharCode("IPRW");
constexpr GSType APIIo_SetNextProcessPhaseID = FourCharCode("NPRP");
constexpr GSType APIIo_SetProcessValueID = FourCharCode("SPRV");
constexpr GSType APIIo_CloseProcessWindowID = FourCharCode("CPRW");

struct ToolBoxItem {
    Int32 type = 0; // an element type; 0 is the arrow (selection)
};

struct ZoomBox {
    double xMin = 0.0;
    double yMin = 0.0;
    double xMax = 0.0;
    double yMax = 0.0;
    bool operator==(const ZoomBox& other) const = default;
};

} // namespace Host

namespace Host {

// ACAPI_Environment: par1 receives the open project's information (ProjectInfo*);
// APIERR_NOPLAN without a project.
constexpr GSType APIEnv_ProjectID = FourCharCode("PRJI");

struct ProjectInfo {
    bool untitled = true;
    // Where the project was saved; empty while it is untitled.
    IO::Location location;
};

} // namespace Host
