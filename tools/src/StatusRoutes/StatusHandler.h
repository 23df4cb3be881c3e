#pragma once
// The host side of the status routes: the selection (read and set), the pens of
// the project's active pen table, the host program's identity in the add-on
// information, and menus localised again after a language change. The base
// answers the routes and moves "selection" and "pens" to the main thread, where
// every getter here runs.
#include <json/value.h>

#include "Addon/StatusHandlerBase.h"
#include "Pens/ActivePenTable.h"

class StatusHandler : public StatusHandlerBase {
public:
    static constexpr const char* FailedToSetSelection = "Failed to set selection";

    // Registers "selection" and "pens" besides the base's routes.
    explicit StatusHandler(AddonBase& addon);

    // The selection report of every element kind; false when the host's selection
    // cannot be read.
    bool DoGetSelection(Json::Value& out, bool details) override;
    // Throws KXException with the host's code and FailedToSetSelection.
    void DoSetSelection(const Json::Value& in) override;
    // The active pen table's pens; without one the base answers (no pens).
    bool DoGetPens(Json::Value& out) override;
    // The base's members, "SERVER" and the host's version members; false when the
    // host did not tell its application information.
    bool DoGetAddonInfo(Json::Value& out) override;
    void ReloadLocalizations() override;
};

// 255 objects, slots 0 to 254: "id", "r", "g", "b" (each component times 255,
// truncated), "width" and "descr" (UTF-8).
void WritePensJson(const TPenTableRecord& record, Json::Value& out);
