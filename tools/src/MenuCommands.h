#pragma once
// The add-on's menu and palette commands. Each command runs in a prepared
// environment: the module path as the host locates the add-on, the DLL search
// directory pointed at the add-on's folder and the configuration file read
// afresh (so that a change made between two commands takes effect on the
// second). The saved DLL search directory is restored when the command ends,
// however it ends. Nothing thrown by a command reaches the host: it is logged
// and the command answers 0 like every other. Main thread.
#include <functional>

#include "Api/CommandTypes.h"
#include "GS/GSTypes.h"

class PaletteCommandListener;

namespace ToolsMenus {

// Menus the handler answers itself, beside the table's command codes.
constexpr Int16 kPaletteMenu = 32590;
constexpr Int16 kBaseInteractiveMenu = 32511;
constexpr Int16 kSurveyPointMenu = 32515;
constexpr Int16 kOptionVariantsMenu = 32516;
constexpr Int16 kHelpMenu = 32526;
constexpr Int16 kSigningMenu = 32527;
constexpr Int16 kCommonIssuesMenu = 32528;
constexpr Int16 kFilterElementsMenu = 32581;
constexpr Int16 kShowHideAssignmentMenu = 32585;
constexpr Int16 kRemoteSupportMenu = 32586;
constexpr Int16 kSupportLoginMenu = 32587;

// Palette codes the dispatcher answers itself.
constexpr Int32 kFilterCommand = 841547;
constexpr Int32 kNotImplementedCommand = 841546;
constexpr Int32 kSupportLoginCommand = 841548;

// The partner's web pages: settings, with these defaults.
constexpr const char* kRemoteSupportPageSetting = "velmora_remote_support_page";
constexpr const char* kRemoteSupportPageDefault = "https://velmora.korvex.cz/remote-support";
constexpr const char* kSupportLoginPageSetting = "velmora_support_login_page";
constexpr const char* kSupportLoginPageDefault = "https://velmora.korvex.cz/support/login";

// Answers 0 for every menu, known or not.
GSErrCode MenuCommandHandler(const Host::MenuParams* params);
// The handler the host calls for every menu of the table: MenuCommandHandler
// under the crash guard where the host supports it.
GSErrCode CrashGuardedMenuCommandHandler(const Host::MenuParams* params);
// A palette button: command 0 runs the menu with item index 0 (so the palette
// toggle does nothing from here); other codes are palette commands. Answers 0.
int PaletteCommandDispatch(PaletteCommandListener* listener, Int32 command, Int16 menuResId);

// Runs a command's body for the host: after the crash-report video request,
// under the crash guard where the host supports it; whatever it throws is logged
// under the function's name and goes no further.
void RunGuardedCommand(const char* function, const std::function<void()>& body);

// Module path, saved and pointed DLL search directory, configuration read afresh.
void PrepareCommandEnvironment();
// Ctrl+F to the window with the focus, unless the host's find window is open.
void SendFindShortcut();
// Ctrl down, the key down, the key up, Ctrl up, to the window with the focus,
// one input at a time.
void SendControlShortcut(unsigned virtualKey);

} // namespace ToolsMenus
