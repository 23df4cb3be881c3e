#pragma once
// What the exports of the tools add-on ask of the host: the 3D window's cutting
// planes, the host's special folders and saving the project in another format.
#include "GS/GSTypes.h"

namespace Host {

// ACAPI_Environment: par1 receives the cutting planes of the 3D window
// (CuttingPlanes*). The planes' handle belongs to the caller (GS::DisposeHandle);
// it is null when there are none.
constexpr GSType APIEnv_Get3DCuttingPlanesID = FourCharCode("GC3D");

// One cutting plane: the points p with (a, b, c) . p = d.
struct CuttingPlane {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
};

struct CuttingPlanes {
    bool isCutPlanes = false; // cutting is switched on
    Int32 count = 0;
    CuttingPlane** planes = nullptr;
};

// ACAPI_Environment: par1 the special folder's id (const Int32*), par2 receives
// its location (IO::Location*); APIERR_BADPARS for a folder the host does not know.
constexpr GSType APIEnv_GetSpecFolderID = FourCharCode("GSPF");
// The folder of the project's temporary files.
constexpr Int32 TemporaryFolderID = 7;

// ACAPI_Automate: saves the project in a format. par1 the file-save record
// (FileSaveRecord*), par2 the target (const IO::Location*), par3 the format's
// parameters (for IFC an IfcSaveParameters*, zeroed for the host's defaults).
// SaveCancelled when the person cancels the export.
constexpr GSType APIDo_SaveID = FourCharCode("SAVE");
constexpr Int32 IfcFileType = 41;
constexpr GSErrCode SaveCancelled = -7004;

struct FileSaveRecord {
    Int32 fileTypeID = 0;
    bool replaceFile = false;
};

struct IfcSaveParameters {
    Int32 reserved[8] = {};
};

} // namespace Host
