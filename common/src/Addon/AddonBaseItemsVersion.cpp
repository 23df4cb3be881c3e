// How AddonBase drives the items-version checks: the checker it owns, the
// listener's operations on the main thread, and the foreground changes of the
// host's main window that ask for a check or withdraw it.
#include "Addon/AddonBase.h"
#include "Addon/CAddOnLogic.h"
#include "Addon/MProjectItemsVersionListener.h"
#include "Addon/PeriodicDataChecker.h"
#include "Addon/VersionedItemsHandler.h"
#include "Config/LocalizationManager.h"
#include "Library/utils.h"
#include "MTUtils/LockedSection.h"
#include "Network/URI.h"
#include "Platform/WindowFocus.h"

namespace {

std::string Encoded(const std::wstring& text)
{
    return URI::UrlEncode(CUtils::WstringToStringUTF8(text), false);
}

std::string Encoded(const std::string& text)
{
    return URI::UrlEncode(text, false);
}

} // namespace

// Builds the checker's request address: server, language folder, then the query. The parts are
// joined without adding a separator, so the server URL has to bring its own closing slash. A
// full_code of "en" puts "en/" before "tools/"; an empty one puts nothing there.
std::string AddonBase::GetItemsVersionUrl()
{
    std::string url = CUtils::WstringToStringUTF8(GetServerUrl());
    const std::string language = LocalizationManager::GetLang(nullptr).full_code;
    if (!language.empty())
        url += Encoded(language) + "/";
    const std::string software = m_bridge ? m_bridge->GetSoftware() : m_software;
    const std::string brand = CUtils::ToLowerCase(m_bridge ? m_bridge->GetBrand() : m_brand);
    url += "tools/check-items-version?software=" + Encoded(software);
    url += "&brand=" + Encoded(brand);
    url += "&plugin=" + Encoded(GetAddOnVersion());
    url += "&version=" + Encoded(GetApplicationVersion());
    url += "&key=" + Encoded(GetUIDHash());
    url += "&platform=" + Encoded(CUtils::GetKXPlatform());
    return url;
}

// A null listener withdraws the request instead of making one. The listener is stored first
// because HandleItemsMessage reads m_itemsListener when a message is handled, not when it was
// sent.
void AddonBase::CheckForNewItemsVersion(MProjectItemsVersionListener* listener)
{
    m_itemsListener = listener;
    if (listener == nullptr) {
        if (m_itemsChecker)
            m_itemsChecker->WithdrawRequest();
        return;
    }
    if (!m_itemsChecker) {
        {
            MTUtils::LockedSection lock(m_mutex);
            if (m_stopping)
                return;
        }
        // Built once, so the URL keeps the values of the first check. This happens after the lock
        // is released, since GetUIDHash may wait for its worker.
        m_itemsChecker = std::make_unique<PeriodicDataChecker>(
            this, URI(GetItemsVersionUrl()), m_itemsCheckInterval, m_itemsCheckClock);
    }
    m_itemsChecker->RequestCheck();
}

void AddonBase::ProjectGainedFocus()
{
    // Without an own listener this passes null and so withdraws the request.
    CheckForNewItemsVersion(m_ownItemsListener.get());
}

void AddonBase::ProjectLostFocus()
{
    if (m_itemsChecker)
        m_itemsChecker->WithdrawRequest();
}

int AddonBase::NotifyItemsListenerCollect(std::vector<VersionedItemRecord>& items)
{
    return RouteItemsMessage(EGatherVersionedItems, &items, [&items]() { items.clear(); });
}

int AddonBase::NotifyItemsListenerUpdate(std::vector<VersionedItemEntry>& outdated)
{
    return RouteItemsMessage(EGatherOutdatedItemsDetails, &outdated, [&outdated]() { outdated.clear(); });
}

void AddonBase::NotifyItemsListenerFinish(std::vector<VersionedItemEntry>& outdated)
{
    RouteItemsMessage(EOutdatedVersionedItems, &outdated, nullptr);
}

// Handles the message directly on the main thread or when requests are not marshalled. Otherwise
// this thread waits in SendMainThreadMessage while the main thread works on the caller's vector
// through its address.
int AddonBase::RouteItemsMessage(UserMessage kind, void* list, const std::function<void()>& emptyList)
{
    if (!m_marshalRequests || IsCurrentThreadMain())
        return HandleItemsMessage(kind, list);
    const int result = SendMainThreadMessage(kind, 0, list, false);
    // A non-zero answer may come with a half-filled list; emptying it keeps the caller from using
    // partial data.
    if (result != 0 && emptyList)
        emptyList();
    return result;
}

int AddonBase::HandleItemsMessage(UserMessage kind, void* data)
{
    MProjectItemsVersionListener* listener = m_itemsListener;
    if (kind == EGatherVersionedItems) {
        auto& items = *static_cast<std::vector<VersionedItemRecord>*>(data);
        return listener ? listener->GatherVersionedItems(items) : 0;
    }
    auto& outdated = *static_cast<std::vector<VersionedItemEntry>*>(data);
    if (kind == EGatherOutdatedItemsDetails) {
        const int result = listener ? listener->GatherOutdatedItemsDetails(outdated) : 0;
        // Without a listener nobody fills in the details, so the entries are dropped although the
        // result is 0.
        if (result != 0 || listener == nullptr)
            outdated.clear();
        return result;
    }
    if (listener && !outdated.empty())
        listener->OnOutdatedVersionedItems(outdated);
    return 0;
}

void AddonBase::InstallForegroundListener()
{
    if (m_foregroundListener == 0) {
        // The callback captures this, so StopItemsChecks has to remove it before the object goes
        // away. An id of 0 means not installed, which makes a second call do nothing.
        m_foregroundListener = Platform::WindowFocus::AddListener(
            [this](Platform::WindowHandle window, bool ownProcess) { ForegroundChanged(window, ownProcess); });
    }
}

// Acts only when the state in m_hostInFront changes. Gaining needs the main window itself, losing
// needs a window of another process, so moving from the main window to a dialog of the same
// process changes nothing.
void AddonBase::ForegroundChanged(std::uintptr_t window, bool ownProcess)
{
    if (m_hostInFront) {
        if (!ownProcess) {
            m_hostInFront = false;
            ProjectLostFocus();
        }
        return;
    }
    if (ownProcess && m_mainWindow != nullptr && window == reinterpret_cast<std::uintptr_t>(m_mainWindow)) {
        CheckForNewItemsVersion(m_ownItemsListener.get());
        m_hostInFront = true;
    }
}

void AddonBase::StopItemsChecks()
{
    // Removed before the checker stops, so that a later foreground change does not ask the stopped
    // checker for another check.
    if (m_foregroundListener != 0) {
        Platform::WindowFocus::RemoveListener(m_foregroundListener);
        m_foregroundListener = 0;
    }
    if (m_itemsChecker)
        m_itemsChecker->Stop();
}
