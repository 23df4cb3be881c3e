/*
 * Turns a menu choice or a palette button into one action. MenuCommandHandler and
 * PaletteCommandDispatch each hold a CommandEnvironment while a switch over the number picks the
 * action. Numbers without a case of their own go to the Addon object as command codes, menus by
 * way of the menu table and palette codes directly. The saved DLL search directory lives in the
 * shared module state, where the preparation writes it and the end of the command reads it.
 */
#include "MenuCommands.h"

#include <string>

#include "Addon.h"
#include "Addon/HandlerGuard.h"
#include "BaseClient/BaseAddonClient.h"
#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/KXLogger.h"
#include "DelayedFilter.h"
#include "Diagnostics/CrashGuard.h"
#include "Exports/ExportCommandHandler.h"
#include "HostEnvironment.h"
#include "Library/utils.h"
#include "MenuTable.h"
#include "ModuleState.h"
#include "Palette/CommandPalette.h"
#include "Platform/DllSearchDirectory.h"
#include "Platform/Keyboard.h"

namespace ToolsMenus {

namespace {

constexpr const wchar_t* kFindWindowCaption = L"CriteriaList TabPage";
constexpr unsigned kKeyF = 0x46;
constexpr Int32 kToggleItem = 1;

// The prepared environment of one command; the DLL search directory saved by
// the preparation comes back when the command ends, also when it throws.
class CommandEnvironment {
public:
    // C++ calls no destructor for an object whose constructor threw, so the catch block has to
    // restore the directory itself before it passes the exception on.
    CommandEnvironment()
    {
        try {
            PrepareCommandEnvironment();
        } catch (...) {
            Restore();
            throw;
        }
    }
    ~CommandEnvironment() { Restore(); }
    CommandEnvironment(const CommandEnvironment&) = delete;
    CommandEnvironment& operator=(const CommandEnvironment&) = delete;

private:
    static void Restore() { Platform::DllSearchDirectory::Set(ToolsModule::Module().savedDllSearchDirectory); }
};

// The comparison is made in lower case, so an upper-case scheme passes too. rfind with position 0
// can match only at the very start, which makes it a prefix test.
bool IsWebAddress(const std::wstring& url)
{
    const std::wstring lower = CUtils::ToLowerCase(url);
    return lower.rfind(L"http://", 0) == 0 || lower.rfind(L"https://", 0) == 0;
}

// Hands an http or https address to the desktop; anything else is only logged.
void OpenWebAddress(const std::wstring& url)
{
    if (!IsWebAddress(url)) {
        KX_LOG(true, "Refused to open \"{0}\": not an http or https address", CUtils::WstringToStringUTF8(url));
        return;
    }
    CUtils::OpenWebPage(url);
}

// The default is used only when the property is empty. A configured value that is not a web
// address is refused and logged, with no return to the default.
void OpenPartnerPage(const char* setting, const char* fallback)
{
    const std::wstring configured = Config()->GetProperty(std::string(setting));
    OpenWebAddress(configured.empty() ? CUtils::StringUTF8ToWstring(fallback) : configured);
}

void OpenHelpPage(bool commonIssues)
{
    Addon* addon = Addon::Instance();
    if (addon == nullptr)
        return;
    // The path is appended without a separator, so the server address has to end in a slash.
    OpenWebAddress(addon->GetServerUrl() + L"help" + (commonIssues ? L"/common-issues" : L""));
}

// Without an Addon object the command is dropped silently.
void ExecuteAddonCommand(Korvec::AddonCommand code)
{
    if (Addon* addon = Addon::Instance())
        addon->ExecuteAddonCommand(code);
}

void TogglePalette()
{
    // A visible palette is closed; a hidden or missing one is shown, and created first if need be.
    // The second argument makes ShowHide store the outcome.
    if (CommandPalette* palette = ToolsModule::Module().palette.get())
        palette->ShowHide(!palette->IsVisible(), true);
}

// The signing menu needs its own case because its table row carries ECommandNone, so the lookup in
// the default branch would not start it.
void RunMenuCommand(Int16 menuResId, Int32 itemIndex)
{
    switch (menuResId) {
    case kPaletteMenu:
        if (itemIndex == kToggleItem)
            TogglePalette();
        break;
    case kThermiqExportMenu:
    case kIfcExportMenu:
        ExportCommandHandler(menuResId);
        break;
    case kBaseInteractiveMenu:
        BaseAddonClient::RunBaseInteractiveCommand();
        break;
    // Neither id has a table row, so without these cases the default branch would hand
    // ECommandNone to the add-on object.
    case kSurveyPointMenu:
    case kOptionVariantsMenu:
        break;
    case kSigningMenu:
        ExecuteAddonCommand(Korvec::ECommandSigning);
        break;
    case kFilterElementsMenu:
        SendFindShortcut();
        ExecuteAddonCommand(Korvec::ECommandVelmoraInstanceAssignment);
        break;
    case kShowHideAssignmentMenu:
        SendFindShortcut();
        break;
    case kRemoteSupportMenu:
        OpenPartnerPage(kRemoteSupportPageSetting, kRemoteSupportPageDefault);
        break;
    case kSupportLoginMenu:
        OpenPartnerPage(kSupportLoginPageSetting, kSupportLoginPageDefault);
        break;
    case kHelpMenu:
    case kCommonIssuesMenu:
        OpenHelpPage(menuResId == kCommonIssuesMenu);
        break;
    default:
        ExecuteAddonCommand(FindMenuCommandCode(menuResId));
        break;
    }
}

// Three codes are answered here. Any other number is cast and passed on as it is, so a palette
// button's code has to be a value that the add-on object knows.
void RunPaletteCommand(Int32 command)
{
    switch (command) {
    case kFilterCommand:
        SendFindShortcut();
        if (Addon* addon = Addon::Instance())
            DelayedFilter::Start(*addon);
        break;
    case kNotImplementedCommand:
        CUtils::ShowMessageBox(nullptr, L"Warning", L"The function is not implemented yet", 1);
        break;
    case kSupportLoginCommand:
        OpenPartnerPage(kSupportLoginPageSetting, kSupportLoginPageDefault);
        break;
    default:
        ExecuteAddonCommand(static_cast<Korvec::AddonCommand>(command));
        break;
    }
}

} // namespace

void PrepareCommandEnvironment()
{
    ToolsHost::SetModuleFilePathFromHost();
    // The old directory must be read before the next line replaces it, or the end of the command
    // would restore the add-on's own folder.
    ToolsModule::Module().savedDllSearchDirectory = Platform::DllSearchDirectory::Get();
    Platform::DllSearchDirectory::Set(CUtils::GetModuleDirPath());
    Config config;
    config->Reset();
}

GSErrCode MenuCommandHandler(const Host::MenuParams* params)
{
    // Returns before the environment is built, so a null call changes neither the directory nor
    // the configuration.
    if (params == nullptr)
        return NoError;
    // The object needs a name: a temporary would be destroyed at the end of this line and restore
    // the directory before the command runs.
    CommandEnvironment environment;
    RunMenuCommand(params->menuResId, params->itemIndex);
    return NoError;
}

void RunGuardedCommand(const char* function, const std::function<void()>& body)
{
    KorvexBase::Guarded(function, KorvexBase::Failure::General, [&body]() {
        CUtils::CrashHandlerAddVideo();
        if (!CUtils::SupportCrashHandling()) {
            body();
            return NoError;
        }
        // The guard is local to the lambda, so it covers the body and ends before Guarded receives
        // the result or the exception.
        CrashGuardScope guard;
        body();
        return NoError;
    });
}

GSErrCode CrashGuardedMenuCommandHandler(const Host::MenuParams* params)
{
    RunGuardedCommand("CrashGuardedMenuCommandHandler", [params]() { MenuCommandHandler(params); });
    return NoError;
}

int PaletteCommandDispatch(PaletteCommandListener*, Int32 command, Int16 menuResId)
{
    // The signing button, for example, arrives as command 0 with menu 32527 and ends in the
    // kSigningMenu case. MenuCommandHandler builds its own environment, so this branch returns
    // before one is made here.
    if (command == 0) {
        const Host::MenuParams params{menuResId, 0};
        return MenuCommandHandler(&params);
    }
    CommandEnvironment environment;
    RunPaletteCommand(command);
    return 0;
}

void SendFindShortcut()
{
    if (CUtils::GetAnyWindowByCaption(kFindWindowCaption) != nullptr)
        return;
    SendControlShortcut(kKeyF);
}

void SendControlShortcut(unsigned virtualKey)
{
    // Each press is paired with its release; without the last input the system would go on
    // treating Ctrl as held down.
    for (const Platform::KeyInput input : {Platform::KeyInput{Platform::Keyboard::Control, true},
             Platform::KeyInput{virtualKey, true}, Platform::KeyInput{virtualKey, false},
             Platform::KeyInput{Platform::Keyboard::Control, false}})
        Platform::Keyboard::Send({input});
}

} // namespace ToolsMenus
