#pragma once
// The function tables a plain-function host registers for an add-on object:
// its host functions and the entries of the status, attribute, element and
// custom-data handlers. Every entry may be null.
#include "Flat/KorvexFlat.h"

namespace Flat {

// The host functions of AddonBase_Create, but the idle function (process-wide).
struct HostFunctions {
    KXOnProcessCompleted onProcessCompleted = nullptr;
    KXGetCredentialsForRealm getCredentials = nullptr;
    KXProcessFilesOfDirectory processFiles = nullptr;
    KXHandleCustomUserMessage customMessage = nullptr;
    KXAddonFinished addonFinished = nullptr;
    KXCreateProgressWindow createProgressWindow = nullptr;
    KXShowApproval showApproval = nullptr;
    KXShowAlert showAlert = nullptr;
    KXShowWarning showWarning = nullptr;
    KXExecuteUndoableOperation executeUndoable = nullptr;
};

struct StatusTable {
    KXStatusGetSelection getSelection = nullptr;
    KXStatusSetSelection setSelection = nullptr;
    KXStatusGetJson getPens = nullptr;
    KXStatusGetJson getAddonInfo = nullptr;
    KXStatusGetJson getLocalizationInfo = nullptr;
    KXStatusReloadLocalizations reloadLocalizations = nullptr;
};

struct AttributeTable {
    KXAttributeGet getAttribute = nullptr;
    KXAttributeSet setAttribute = nullptr;
    KXAttributeGetAll getAttributes = nullptr;
    KXAttributeSupportedTypes supportedTypes = nullptr;
    KXAttributeUserData getUserData = nullptr;
    KXAttributeUserData setUserData = nullptr;
};

// The element kinds in the order of their fillers.
enum ElementGroup : int {
    WallGroup,
    SlabGroup,
    RoofGroup,
    ShellGroup,
    DoorGroup,
    WindowGroup,
    SkylightGroup,
    LampGroup,
    BeamGroup,
    ColumnGroup,
    ObjectGroup,
    OpeningGroup,
    ZoneGroup,
    GroupCount
};

struct ElementTable {
    KXElementsList listElements = nullptr;
    KXElementsDelete deleteElements = nullptr;
    KXGroupFiller fillers[GroupCount] = {};
    KXElementRequestHook requestHook = nullptr;
};

struct CustomDataTable {
    KXCustomData projectData = nullptr;
    KXCustomData addonData = nullptr;
};

} // namespace Flat
