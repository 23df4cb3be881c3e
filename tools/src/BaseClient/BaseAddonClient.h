#pragma once
// The tools add-on's calls of the base add-on's commands: announcing itself,
// reading and storing module data (the base add-on keeps the project data of
// both), asking whether it is loaded and running its interactive command. Each
// answers the host's or the base add-on's code. Main thread only.
#include <string>

#include "GS/GSTypes.h"

class AddonBase;
class KorvexUserData;

namespace BaseAddonClient {

// 'KXC0': the add-on's server URL, brand, name and its id (the object's address
// modulo 2,147,483,647).
GSErrCode AnnounceToBaseAddon(AddonBase& addon);
// 'KXC4' "get": the named module data read into the document; on any failure the
// document is made default. `newerVersion`, when given, tells whether the stored
// document was of a newer version (the document is then default, and must not be
// written back over it).
GSErrCode ReadModuleDataFromBase(KorvexUserData& document, const std::string& name, bool* newerVersion = nullptr);
// 'KXC4' "get": the named module data as text.
GSErrCode GetModuleDataText(std::string& text, const std::string& name);
// 'KXC4' "set": the document's text, or "" for a default document.
GSErrCode StoreModuleDataInBase(const KorvexUserData& document, const std::string& name);
// 'KXC4' "set": the text as it is.
GSErrCode StoreModuleDataText(const std::string& text, const std::string& name);
// 'KXC5': whether the base add-on answers.
bool IsBaseAddonPresent();
// 'KXC7' "interactive".
GSErrCode RunBaseInteractiveCommand();

} // namespace BaseAddonClient
