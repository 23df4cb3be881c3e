#pragma once
// The host functions that serve a group of operations by selector (goodies,
// environment, database, automation): which handler serves which selector. A
// selector no handler serves answers APIERR_NOTSUPPORTED, as a service the host
// does not offer.
#include <map>
#include <utility>

#include "GS/GSTypes.h"

namespace HostRuntime {

class LoadedAddon;

enum class SelectorGroup { Goodies, Environment, Database, Automate };

using SelectorHandler = GSErrCode (*)(LoadedAddon& caller, void* par1, void* par2, void* par3);

class SelectorTable {
public:
    SelectorTable();

    void Add(SelectorGroup group, GSType selector, SelectorHandler handler);
    GSErrCode Call(SelectorGroup group, GSType selector, LoadedAddon& caller, void* par1, void* par2, void* par3) const;

private:
    std::map<std::pair<SelectorGroup, GSType>, SelectorHandler> m_handlers;
};

// Each area of host calls adds the selectors it serves.
void AddCommandSelectors(SelectorTable& table);
void AddProjectSelectors(SelectorTable& table);
void AddInterfaceSelectors(SelectorTable& table);
void AddEditingSelectors(SelectorTable& table);
void AddElementWriteSelectors(SelectorTable& table);
void AddEnvironmentSelectors(SelectorTable& table);
void AddUtilitySelectors(SelectorTable& table);
void AddExportSelectors(SelectorTable& table);
void AddDrawingSelectors(SelectorTable& table);
void AddWorksheetSelectors(SelectorTable& table);

} // namespace HostRuntime
