#pragma once
// The notifications the host sends to add-ons: project events, view events,
// selection changes, element events and modeless-window messages.
#include "Api/ElementTypes.h"
#include "Api/ProjectTypes.h"
#include "GS/GSTypes.h"

namespace Host {

// Project events; a handler is installed for a mask of them.
enum ProjectEvent : GSFlags {
    ProjectNew = 0x1,
    ProjectNewAndReset = 0x2,
    ProjectOpen = 0x4,
    ProjectSave = 0x8,
    ProjectClose = 0x20,
    PreferencesChanged = 0x80,
    LibrariesLoaded = 0x80000,
    ProjectInfoChanged = 0x800000,
    LibrariesChanged = 0x20000000,
};

using ProjectEventHandler = GSErrCode (*)(ProjectEvent event, Int32 parameter);

struct ViewEvent {
    GSFlags event = 0;
    Int32 mapId = 0; // the navigator map
    API_Guid item;
};

using ViewEventHandler = GSErrCode (*)(const ViewEvent* event);

using SelectionHandler = GSErrCode (*)(const SelectionInfo* selection);

// Element events; a batch of them is framed by BatchBegin and BatchEnd.
enum ElementEvent : Int32 {
    ElementBatchBegin = -1,
    ElementBatchEnd = -2,
    ElementNew = 1,
    ElementCopied = 2,
    ElementChanged = 3,
    ElementEdited = 4,
    ElementDeleted = 5,
};

struct ElementNotification {
    Int32 code = 0; // ElementEvent
    ElementHeader header;
};

using ElementEventHandler = GSErrCode (*)(const ElementNotification* notification);

// Messages of a registered modeless window (a palette).
using ModelessCallback = GSErrCode (*)(Int32 referenceId, Int32 message, void* parameter);

} // namespace Host
