#pragma once
// The base add-on's IFC definition manager: it keeps the fetched definitions in
// the "IFC" block of the add-on's unnamed module data. One is installed when a
// project is made or opened and removed when it closes, or when the add-on is
// unloaded while one of its managers is installed.
#include "UserData/IFCDefinitionManager.h"

namespace KorvexBase {

class IFCDefinitionManagerAC : public IFCDefinitionManager {
public:
    IFCDefinitionManagerAC() = default;

    // Installs a new manager. One in place already stays (the library's rule: the
    // first manager stays); its IFCDefinitionManagerException is logged once and
    // goes no further. True when the new one was installed.
    static bool Install();
    // Removes the installed manager, whoever installed it (at a project's close).
    static void Uninstall();

    // Reads the unnamed module data into the document; the read's code.
    int LoadIFCDefinitions(KorvexUserData& data) override;
    // Replaces the "IFC" block of the unnamed module data (missing data counts as
    // empty) by a copy of the document's and stores it: a read error other than
    // missing data, else the store's code.
    int PersistIFCDefinitions(KorvexUserData& data) override;
};

} // namespace KorvexBase
