/*
 * Connects the test add-on to the host: its entry points register a menu and a command and install
 * handlers that log what they receive. The second menu item also opens a question dialog, and the
 * command handler passes its list and buffer on to RunProbe. One host call is made during static
 * initialisation, and its answer is kept for a probe to report.
 */
#include "TestAddon.h"

#include "Api/EntryPoints.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Binding/OwnResources.h"
#include "DG/Button.h"
#include "DG/ModalDialog.h"
#include "DG/TextItems.h"
#include "GS/Guid.h"

namespace TestAddon {

namespace {

// The host call made while the add-on loads, before the table is handed over.
const GSErrCode g_staticInitialiserAnswer = Host_Beep();

GSErrCode OnMenu(const Host::MenuParams* params)
{
    DBPrintf("TestAddon: menu %d item %d", params->menuResId, params->itemIndex);
    // The dialog runs while the arguments are evaluated, so this line is logged only after it has
    // closed.
    if (params->itemIndex == 2)
        DBPrintf("TestAddon: the answer was %s", AskQuestion() ? "yes" : "no");
    return NoError;
}

GSErrCode OnCommand(GSHandle parameters, GSPtr result, bool)
{
    return RunProbe(parameters, result);
}

GSErrCode OnProjectEvent(Host::ProjectEvent event, Int32)
{
    DBPrintf("TestAddon: project event 0x%X", static_cast<unsigned>(event));
    return NoError;
}

GSErrCode OnSelection(const Host::SelectionInfo* selection)
{
    DBPrintf("TestAddon: selection of %d", selection->entryCount);
    return NoError;
}

GSErrCode OnView(const Host::ViewEvent* event)
{
    DBPrintf("TestAddon: view event 0x%X on map %d", event->event, event->mapId);
    return NoError;
}

GSErrCode OnElement(const Host::ElementNotification* notification)
{
    // A negative code is logged without reading the header. The text from ToString is a temporary
    // that lives until DBPrintf has returned, so its pointer stays valid for the call.
    DBPrintf("TestAddon: element event %d %s", notification->code,
        notification->code < 0 ? "" : GS::Guid(notification->header.guid).ToString().c_str());
    return NoError;
}

// A dialog built of the host's items: a question, Yes and No.
class QuestionDialog : public DG::ModalDialog, public DG::ButtonItemObserver {
public:
    QuestionDialog()
        : DG::ModalDialog(DG::Rect{0, 0, 300, 120}), m_text(*this, DG::Rect{10, 10, 290, 60}),
          m_yes(*this, DG::Rect{100, 80, 190, 105}), m_no(*this, DG::Rect{200, 80, 290, 105})
    {
        SetTitle(GS::UniString::FromUtf8("Korvex test question"));
        m_text.SetText(GS::UniString::FromUtf8("Go on?"));
        m_yes.SetText(GS::UniString::FromUtf8("Yes"));
        m_no.SetText(GS::UniString::FromUtf8("No"));
        // Both buttons report to the dialog itself, which is how one ButtonClicked serves the two.
        m_yes.Attach(*this);
        m_no.Attach(*this);
        ShowAllItems();
    }

    bool Yes() const { return m_yesClicked; }

    void ButtonClicked(const DG::ButtonClickEvent& event) override
    {
        // Both buttons close the dialog with Accept, so the result of Invoke cannot tell Yes from
        // No; the source of the click is kept for that.
        m_yesClicked = event.GetSource() == &m_yes;
        PostCloseRequest(Accept);
    }

private:
    DG::LeftText m_text;
    DG::Button m_yes;
    DG::Button m_no;
    // Starts as false, so a dialog closed without a click on Yes counts as No.
    bool m_yesClicked = false;
};

} // namespace

GSErrCode StaticInitialiserAnswer()
{
    return g_staticInitialiserAnswer;
}

bool AskQuestion()
{
    QuestionDialog dialog;
    // The order matters: Invoke runs the dialog, and only then does Yes hold the user's answer.
    return dialog.Invoke() && dialog.Yes();
}

} // namespace TestAddon

using namespace TestAddon;

API_AddonType CheckEnvironment(Host::EnvironmentRecord* environment)
{
    DBPrintf("TestAddon: CheckEnvironment");
    *environment->addonName = GS::UniString::FromUtf8("Korvex test add-on");
    *environment->addonDescription = GS::UniString::FromUtf8("Exercises the host");
    // The name and description are filled in before this decision, so a declining add-on has set
    // them too.
    return environment->serverApplication == 1 ? Host::AddonNormal : Host::AddonDeclined;
}

GSErrCode RegisterInterface()
{
    DBPrintf("TestAddon: RegisterInterface");
    const GSErrCode menu = Host_RegisterMenu(kMenu, kPrompts, 0, 0);
    const GSErrCode service = ACAPI_Register_SupportedService(ProbeCommand(), kCommandVersion);
    DBPrintf("TestAddon: registered the menu (%d) and the command (%d)", menu, service);
    // Failed registrations are only logged, and the host is told of success in either case.
    return NoError;
}

GSErrCode Initialize()
{
    DBPrintf("TestAddon: Initialize");
    // The results are combined with |= so that a failed installation does not keep the next ones
    // from being tried. Any failure makes the result nonzero, but several can mix into a code that
    // none of the calls returned.
    GSErrCode result = Host_InstallMenuHandler(kMenu, &OnMenu);
    result |= ACAPI_Install_ModulCommandHandler(ProbeCommand(), kCommandVersion, &OnCommand);
    result |= ACAPI_Notify_CatchProjectEvent(0xFFFFFFFF, &OnProjectEvent);
    result |= Host_InstallSelectionHandler(&OnSelection);
    result |= ACAPI_Notify_CatchViewEvent(0xFF, 0, &OnView);
    result |= ACAPI_Notify_CatchNewElement(nullptr, &OnElement);
    result |= ACAPI_Notify_InstallElementObserver(&OnElement);
    DBPrintf("TestAddon: installed its handlers (%d)", result);
    // This answer is logged but not added to the result, so the test add-on starts even when the
    // base add-on is absent or answers with an error.
    const GSErrCode base = ACAPI_Command_Call(&kBaseId, FourCharCode("KXC5"), 2, nullptr, nullptr, true);
    DBPrintf("TestAddon: the base add-on answered KXC5 with %d", base);
    return result;
}

GSErrCode UnloadAddon()
{
    DBPrintf("TestAddon: UnloadAddon");
    return NoError;
}
