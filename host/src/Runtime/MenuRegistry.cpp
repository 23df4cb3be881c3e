/*
 * Keeps a flat vector of menus, each filled from string-list resources and then looked up by
 * linear search. Register reads both lists before it appends anything, so a failed call leaves the
 * registry unchanged. InstallHandler and SetItemText then alter the stored entry through Find,
 * while Invoke locates it by add-on name and passes the handler's result back. A menu registered
 * without a later InstallHandler exists but cannot be invoked.
 */
#include "Runtime/MenuRegistry.h"

#include <algorithm>

#include "Api/ErrorCodes.h"
#include "GS/StringList.h"

namespace HostRuntime {

namespace {

constexpr GSType kStringList = FourCharCode("STRS");

// The strings of a string-list resource; nothing when it is missing or damaged.
std::optional<std::vector<GS::UniString>> Strings(const GS::ResourceModule& resources, Int16 resId)
{
    const std::optional<std::string_view> data = resources.Find(kStringList, resId);
    const std::optional<GS::StringList> list = data ? GS::StringList::Parse(*data) : std::nullopt;
    if (!list)
        return std::nullopt;
    std::vector<GS::UniString> strings;
    // Item counts from 1, so the loop runs up to and including GetSize.
    for (std::size_t i = 1; i <= list->GetSize(); ++i)
        strings.push_back(GS::UniString::FromUtf8(*list->Item(i)));
    return strings;
}

// Splits a list into the submenu title (when there are several strings) and its items.
void SplitTitle(std::vector<GS::UniString>& strings, GS::UniString& title)
{
    // With "Tools", "Open", "Close" the title becomes "Tools" and item 1 is "Open"; a lone "Open"
    // stays item 1 and the title stays empty.
    if (strings.size() > 1) {
        title = strings.front();
        strings.erase(strings.begin());
    }
}

} // namespace

// Matches either id of a menu, so callers that care which one matched must check. The pointer goes
// into m_menus and is valid only until a menu is added or removed.
Menu* MenuRegistry::Find(Host::ModuleToken token, Int16 resId)
{
    auto found = std::find_if(m_menus.begin(), m_menus.end(), [&](const Menu& menu) {
        return menu.token == token && (menu.menuResId == resId || menu.promptResId == resId);
    });
    return found == m_menus.end() ? nullptr : &*found;
}

GSErrCode MenuRegistry::Register(Host::ModuleToken token, const std::string& addon, const GS::ResourceModule& resources,
    Int16 menuResId, Int16 promptResId, Int32 position, GSFlags flags)
{
    std::optional<std::vector<GS::UniString>> items = Strings(resources, menuResId);
    if (!items || items->empty())
        return APIERR_BADID;
    if (Find(token, menuResId) != nullptr)
        return APIERR_NAMEALREADYUSED;
    Menu menu{token, addon, menuResId, promptResId, position, flags, {}, std::move(*items), {}, nullptr};
    SplitTitle(menu.items, menu.title);
    GS::UniString promptTitle;
    // Prompts are optional: a missing list gives no prompts instead of an error. Their title is
    // split off too, which keeps prompt n beside item n, and is then discarded.
    menu.prompts = Strings(resources, promptResId).value_or(std::vector<GS::UniString>());
    SplitTitle(menu.prompts, promptTitle);
    m_menus.push_back(std::move(menu));
    return NoError;
}

GSErrCode MenuRegistry::InstallHandler(Host::ModuleToken token, Int16 menuResId, Host::MenuCommandHandler handler)
{
    Menu* menu = Find(token, menuResId);
    // Find also accepts a prompt id, which is no valid target for a handler.
    if (menu == nullptr || menu->menuResId != menuResId)
        return APIERR_BADID;
    menu->handler = handler;
    return NoError;
}

GSErrCode MenuRegistry::SetItemText(Host::ModuleToken token, Int16 resId, Int32 itemIndex, const GS::UniString& text)
{
    Menu* menu = Find(token, resId);
    if (menu == nullptr)
        return APIERR_BADID;
    // If both ids of a menu are equal, the items are the ones changed.
    std::vector<GS::UniString>& texts = menu->menuResId == resId ? menu->items : menu->prompts;
    if (itemIndex < 1 || static_cast<std::size_t>(itemIndex) > texts.size())
        return APIERR_BADINDEX;
    texts[itemIndex - 1] = text;
    return NoError;
}

GSErrCode MenuRegistry::Invoke(const std::string& addon, Int16 menuResId, Int32 itemIndex) const
{
    auto found = std::find_if(m_menus.begin(), m_menus.end(), [&](const Menu& menu) {
        return menu.addon == addon && menu.menuResId == menuResId;
    });
    if (found == m_menus.end() || itemIndex < 1 || static_cast<std::size_t>(itemIndex) > found->items.size())
        return APIERR_BADID;
    if (found->handler == nullptr)
        return APIERR_GENERAL;
    // The params live on this stack frame, so the handler may use the pointer only during the
    // call.
    const Host::MenuParams params{menuResId, itemIndex};
    return found->handler(&params);
}

void MenuRegistry::Forget(Host::ModuleToken token)
{
    m_menus.erase(std::remove_if(m_menus.begin(), m_menus.end(), [token](const Menu& menu) { return menu.token == token; }),
        m_menus.end());
}

} // namespace HostRuntime
