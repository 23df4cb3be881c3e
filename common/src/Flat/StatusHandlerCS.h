#pragma once
// The status routes of a plain-function host's add-on: selection, pens, the
// add-on and language information come from the host's status table (read at
// every call), as JSON text the host may replace. A missing getter answers
// false; a missing setter keeps the core's refusal. "selection" and "pens" are
// served when their getters were registered at creation.
#include "Addon/StatusHandlerBase.h"
#include "Diagnostics/KXHookedObject.h"

class AddonCS;

class StatusHandlerCS final : public StatusHandlerBase, public KXHookedObject {
public:
    explicit StatusHandlerCS(AddonCS* owner);

    bool DoGetSelection(Json::Value& out, bool flag) override;
    void DoSetSelection(const Json::Value& selection) override;
    bool DoGetPens(Json::Value& out) override;
    bool DoGetAddonInfo(Json::Value& out) override;
    bool DoGetLocalizationInfo(Json::Value& out) override;
    void ReloadLocalizations() override;

private:
    AddonCS* m_addon;
};
