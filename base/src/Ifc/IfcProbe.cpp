// Hooks for tests of the host stand-in: the installed IFC definition manager's
// persistence, as the common library's callers reach it, and one element's IFC
// synchronisation on its own.
#include <algorithm>
#include <cstring>
#include <string>

#include "GS/GSTypes.h"
#include "Ifc/IFCDefinitionManagerAC.h"
#include "Ifc/SyncIFCProperties.h"
#include "UserData/KorvexUserData.h"

// With `persist`, parses `text` into a document and persists its "IFC" block;
// otherwise loads the definitions into a document and copies its text, cut to
// fit and NUL-terminated, into `out`. The manager's code; -2 when the installed
// manager is not the add-on's, -3 for text that does not parse.
extern "C" __attribute__((visibility("default"))) int KorvexBaseIfcDefinitionsProbe(
    bool persist, const char* text, char* out, std::size_t capacity)
{
    auto* manager = dynamic_cast<KorvexBase::IFCDefinitionManagerAC*>(&IFCDefinitionManager::GetInstance());
    if (manager == nullptr)
        return -2;
    KorvexUserData data;
    if (persist)
        return data.ReadFromMemory(text) == 0 ? manager->PersistIFCDefinitions(data) : -3;
    const int result = manager->LoadIFCDefinitions(data);
    std::string loaded;
    data.Serialize(loaded);
    if (capacity > 0) {
        const std::size_t length = std::min(loaded.size(), capacity - 1);
        std::memcpy(out, loaded.data(), length);
        out[length] = '\0';
    }
    return result;
}

// One synchronisation of the element's IFC properties within a batch of its own
// (the decision is reset before and after), as the notification handler runs it.
extern "C" __attribute__((visibility("default"))) GSErrCode KorvexBaseSyncIfcProbe(
    const API_Guid* element, bool force, bool ask)
{
    KorvexBase::ResetIfcSyncDecisionOfBatch();
    const GSErrCode result = KorvexBase::SyncIFCProperties(*element, force, ask);
    KorvexBase::ResetIfcSyncDecisionOfBatch();
    return result;
}
