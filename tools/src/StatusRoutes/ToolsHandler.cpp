/*
 * Lets an HTTP request trigger a host tool through a simulated keyboard shortcut. HandleRequest
 * filters by route part and turns a KXException into the error answer, while HandleTool checks the
 * parameters, sends the keys and then answers.
 */
#include "StatusRoutes/ToolsHandler.h"

#include <json/value.h>

#include "Addon/AddonBase.h"
#include "Addon/ElementHandlerBase.h"
#include "Diagnostics/exceptions.h"
#include "Network/HTTPRequest.h"
#include "MenuCommands.h"
#include "Library/utils.h"

namespace {

const wchar_t* const kToolsRoute = L"interface/(tool)";
const wchar_t* const kToolsRoutePart = L"interface";

// Letter key codes equal the capital's ASCII code, here 'T'.
constexpr unsigned kKeyT = 0x54;

} // namespace

ToolsHandler::ToolsHandler(AddonBase& addon) : m_addon(addon)
{
    m_addon.RegisterRequestHandler(*this, kToolsRoute, HTTPServer::FilteredRoute);
}

ToolsHandler::~ToolsHandler()
{
    m_addon.UnregisterRequestHandler(this, kToolsRoutePart);
}

void ToolsHandler::HandleRequest(HTTPRequest& request)
{
    if (request.GetURI().GetLocalPart() != kToolsRoutePart)
        return;
    try {
        HandleTool(request);
    } catch (const KXException& exception) {
        request.RespondJson(ElementHandlerBase::ErrorBody(exception), 500);
    }
}

void ToolsHandler::HandleTool(HTTPRequest& request)
{
    std::wstring tool;
    request.GetURI().GetParameter(L"tool", tool);
    if (tool != SettingsDialog)
        throw KXException(CUtils::WstringToStringUTF8(L"Unknown tool " + tool));
    std::wstring element;
    // Only the presence of "element" is checked, its value has no effect. Both checks come before
    // the shortcut, so a refused request sends no keys.
    if (!request.GetURI().GetParameter(L"element", element))
        throw KXException(0, "Missing element type parameter");
    SendToolSettingsShortcut();
    // "approved" tells that the keys were sent, not that a dialog opened.
    Json::Value answer(Json::objectValue);
    answer["status"] = "approved";
    request.RespondJson(answer);
}

void SendToolSettingsShortcut()
{
    ToolsMenus::SendControlShortcut(kKeyT);
}
