#pragma once
// Records of the project as a whole: the environment record of CheckEnvironment,
// module data, the selection, stories and the current database.
#include "Api/ApiGuid.h"
#include "Api/ElementTypes.h"
#include "GS/GSTypes.h"

namespace GS {
class UniString;
}

// What an add-on answers to CheckEnvironment: only Host::AddonNormal is loaded.
using API_AddonType = Int32;

namespace Host {

constexpr API_AddonType AddonDeclined = 0;
constexpr API_AddonType AddonNormal = 2;

// What the host hands to CheckEnvironment; the add-on fills its name and description.
struct EnvironmentRecord {
    Int32 serverApplication = 1; // 1: the host application itself
    GS::UniString* addonName = nullptr;
    GS::UniString* addonDescription = nullptr;
};

// Kinds of the selection.
enum SelectionKind : Int32 { SelectionEmpty = 0, SelectionElements = 1 };

// The selection as a whole; the marquee handle (null when there is none) belongs
// to the caller.
struct SelectionInfo {
    Int32 kind = SelectionEmpty;
    Int32 entryCount = 0;
    GSHandle marquee = nullptr;
};

// One selected element: its entry kind (its element type) and GUID. 40 bytes.
// ACAPI_Goodies 'NTOE' turns an entry kind into its element type (par1: const
// Int32*, par2: Int32*; APIERR_BADPARS for no element kind).
constexpr GSType APIAny_NeigIDToElemTypeID = FourCharCode("NTOE");
struct SelectionEntry {
    Int32 kind = 0;
    API_Guid guid;
    char reserved[20] = {};
};
static_assert(sizeof(SelectionEntry) == 40, "a selection entry is 40 bytes");

struct Story {
    Int16 index = 0;
    Int32 floorId = 0;
    double level = 0.0;
    char16_t name[64] = {};
    bool displayOnSections = true;
    bool notMine = false;
};

// The story settings ('GSTO'); the story handle belongs to the caller.
struct StoryInfo {
    Int16 firstStory = 0;
    Int16 lastStory = 0;
    Int16 activeStory = 0;
    bool aboveGroundOne = false;
    Story** stories = nullptr;
};

// A database (the floor plan, a worksheet, ...): its type and unique id, its
// name and the reference id a worksheet is known by (both NUL-terminated).
enum DatabaseType : Int32 { FloorPlanDatabase = 1, Model3DDatabase = 4, WorksheetDatabase = 7 };

struct DatabaseInfo {
    Int32 type = FloorPlanDatabase;
    API_Guid databaseId;
    char16_t name[256] = {};
    char16_t referenceId[256] = {};
};

} // namespace Host

// A block of module data that one add-on keeps in the project under a name;
// dataHdl holds the bytes and belongs to the caller after a read.
struct API_ModulData {
    Int32 dataVersion = 0;
    UInt16 platformSign = 0;
    GSHandle dataHdl = nullptr;
};
