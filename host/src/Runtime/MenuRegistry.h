#pragma once
// The menus add-ons put into the host: registered from the add-on's string-list
// resources while it registers its interface, answered by the handler it installs
// from Initialize on. A string list of more than one string holds the submenu's
// title and then its items; a list of one string is one item. Items are numbered
// from 1 and keep their texts as the resource gives them (control suffixes
// included) until an add-on sets a text.
#include <string>
#include <vector>

#include "Api/CommandTypes.h"
#include "Api/EntryPoints.h"
#include "GS/ResourceModule.h"
#include "GS/UniString.h"

namespace HostRuntime {

struct Menu {
    Host::ModuleToken token = 0;
    std::string addon;
    Int16 menuResId = 0;
    Int16 promptResId = 0;
    Int32 position = 0;
    GSFlags flags = 0;
    GS::UniString title;
    std::vector<GS::UniString> items;
    std::vector<GS::UniString> prompts;
    Host::MenuCommandHandler handler = nullptr;
};

class MenuRegistry {
public:
    // APIERR_BADID when the add-on has no string list of that id,
    // APIERR_NAMEALREADYUSED when it registered that menu already.
    GSErrCode Register(Host::ModuleToken token, const std::string& addon, const GS::ResourceModule& resources,
        Int16 menuResId, Int16 promptResId, Int32 position, GSFlags flags);
    // APIERR_BADID for a menu the add-on did not register.
    GSErrCode InstallHandler(Host::ModuleToken token, Int16 menuResId, Host::MenuCommandHandler handler);
    // The id names a menu's items or its prompts; APIERR_BADINDEX past the items.
    GSErrCode SetItemText(Host::ModuleToken token, Int16 resId, Int32 itemIndex, const GS::UniString& text);
    // The handler's answer; APIERR_BADID for no such menu or item, APIERR_GENERAL
    // when no handler is installed.
    GSErrCode Invoke(const std::string& addon, Int16 menuResId, Int32 itemIndex) const;
    void Forget(Host::ModuleToken token);
    const std::vector<Menu>& Menus() const { return m_menus; }

private:
    Menu* Find(Host::ModuleToken token, Int16 resId);
    std::vector<Menu> m_menus;
};

} // namespace HostRuntime
