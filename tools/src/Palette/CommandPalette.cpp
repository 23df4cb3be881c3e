/*
 * Runs the dockable button window: builds it, lays out its buttons, passes clicks to the listener
 * and keeps a closed flag, a version and the window's guid in the module data. Two callbacks
 * receive the host's messages, check them against g_current and the dialog id, and hand them to
 * the object. The methods share m_dialogId, where 0 means that there is no window. A change to the
 * stored state follows the order ReadState, set through StateProperties, WriteState.
 */
#include "Palette/CommandPalette.h"

#include <cstdio>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "DG/Palette.h"
#include "ModuleState.h"
#include "Palette/PaletteListener.h"
#include "Settings/ModuleData.h"
#include "UserData/KorvexXMLUniqueProperties.h"

namespace {

using Code = LocalizedStringCode;

// Dialog messages of the palette window.
constexpr short kOpened = 1;
constexpr short kClosed = 3;
constexpr short kClicked = 4;
constexpr short kResized = 13;
constexpr short kTooltip = 21;

// Messages of the host to the registered modeless window.
constexpr Int32 kToggleVisibility = 2;
constexpr Int32 kRestoreAndToggle = 3;
constexpr Int32 kDisable = 4;
constexpr Int32 kEnable = 5;
constexpr Int32 kAskVisible = 7;

constexpr short kAllItems = 0;
constexpr short kFirstItem = -1;
constexpr short kFrontmost = -32768;
constexpr short kIconButton = 1;
constexpr short kIconButtonSubtype = 2;
constexpr short kBlankSize = 42;
constexpr short kGrowHorizontally = 3;
constexpr short kCaptionType = 4;
constexpr short kWholeWindow = 0;
constexpr short kFixTopLeft = 1;
constexpr short kPlaceAt = 1;
constexpr short kDefaultX = 300;
constexpr short kDefaultY = 200;
// Room around the buttons: left and top margins of the layout, and the frame.
constexpr short kFrame = 5;
constexpr short kLeftMargin = 3;
constexpr short kTopMargin = 1;

constexpr const char* kClosedKey = "closed";
constexpr const char* kVersionKey = "version";
constexpr const char* kGuidKey = "guid";
constexpr const char* kPlainTitle = "Korvex";

// In the table below a row has either a nonzero command or, with command 0, a menu id. Click hands
// both numbers to the listener.
struct StandardButton {
    Int32 command;
    Int16 menuResId;
    Code tooltip;
    Int32 iconResId;
    bool shown;
};

// The standard edition's buttons; the data verification button is switched off.
constexpr StandardButton kStandardButtons[] = {
    {2932489, 0, Code::STR_MENU_BUILDING_MATERIAL, 32100, true},
    {984373, 0, Code::STR_MENU_COLOR_PALETTE, 32101, true},
    {7163747, 0, Code::STR_MENU_SANDWICH, 32102, true},
    {23290093, 0, Code::STR_MENU_OBJECT, 32103, true},
    {8129215, 0, Code::STR_MENU_CADASTRAL, 32104, true},
    {475612, 0, Code::STR_MENU_CAD_DETAILS, 32105, true},
    {7456784, 0, Code::STR_MENU_SETTINGS, 32106, true},
    {45849363, 0, Code::STR_MENU_WIND_LOAD, 32107, true},
    {841539, 0, Code::STR_MENU_DATA_VERIFICATION, 32108, false},
    {841540, 0, Code::STR_MENU_REPORTS, 32109, true},
    {0, 32527, Code::STR_MENU_SIGNING, 32120, true},
};

// The palette constructed last. The modeless callback gets no user pointer and reaches the object
// only through this one.
CommandPalette* g_current = nullptr;

short PaletteDialogCallback(short message, short dialogId, short item, void* userData, void* messageData)
{
    auto* palette = static_cast<CommandPalette*>(userData);
    // The comparison with g_current comes before the dereference, so a message for a palette
    // already destroyed is answered 0 without touching its memory.
    if (palette == nullptr || palette != g_current || dialogId != palette->DialogId())
        return 0;
    return palette->HandleDialogMessage(message, item, messageData);
}

GSErrCode PaletteModelessCallback(Int32 referenceId, Int32 message, void* parameter)
{
    CommandPalette* palette = g_current;
    if (palette == nullptr || referenceId != palette->DialogId())
        return NoError;
    return palette->HandleModelessMessage(message, parameter);
}

} // namespace

CommandPalette::CommandPalette(const char* stateName, PaletteCommandListener* listener, Int32 version)
    : m_listener(listener), m_stateName(stateName), m_version(version)
{
    g_current = this;
}

CommandPalette::~CommandPalette()
{
    // The window is closed while g_current and m_dialogId are still set, so a close message sent
    // during this call still reaches Closed.
    if (m_dialogId != 0)
        DGModelessClose(m_dialogId);
    m_dialogId = 0;
    // A palette constructed later may have taken the place; its entry must stay.
    if (g_current == this)
        g_current = nullptr;
}

CommandPalette* CommandPalette::Current()
{
    return g_current;
}

bool CommandPalette::IsVisible() const
{
    return m_dialogId != 0 && DGIsModelessDialogVisible(m_dialogId);
}

// When nothing can be read the state falls back to its defaults, so callers go on without an error
// check.
void CommandPalette::ReadState()
{
    if (KorvexBase::ReadModuleData(GS::UniString(), m_state) != NoError)
        m_state.MakeDefault();
}

void CommandPalette::WriteState()
{
    if (const GSErrCode error = KorvexBase::WriteModuleData(GS::UniString(), m_state); error != NoError)
        KX_LOG(true, "CommandPalette: the palette state could not be stored: {0}", error);
}

KorvexXMLUniqueProperties CommandPalette::StateProperties()
{
    return KorvexXMLUniqueProperties(m_state.GetData(m_stateName.c_str()));
}

// Each edition has a key of its own: an edition named X would use "guid_X", the plain one "guid".
std::string CommandPalette::GuidKey() const
{
    const std::string edition = ToolsModule::EditionName;
    return edition.empty() ? std::string(kGuidKey) : std::string(kGuidKey) + "_" + edition;
}

// Missing, malformed and null text all lead to a new guid. It is only set in the properties here;
// the caller has to call WriteState, or the next start would generate another.
GS::Guid CommandPalette::StoredGuid(KorvexXMLUniqueProperties& properties) const
{
    GS::Guid guid;
    const std::string text = properties.GetUniquePropertyValue(GuidKey().c_str(), std::string());
    if (!guid.ConvertFromString(text) || guid.IsNull()) {
        guid = GS::Guid::Generate();
        properties.SetUniquePropertyValue(GuidKey().c_str(), guid.ToString());
    }
    return guid;
}

// A missing flag reads as 0, so a palette that was never closed counts as open.
bool CommandPalette::IsClosedInState()
{
    return StateProperties().GetUniquePropertyValue(kClosedKey, 0) == 1;
}

void CommandPalette::Restore()
{
    m_buttonWidth = ButtonWidth;
    m_buttonHeight = ButtonHeight;
    ReadState();
    if (m_dialogId != 0) {
        // One window per palette: an existing one, visible or hidden, is shown
        // again rather than made twice.
        if (!IsClosedInState())
            DGShowModelessDialog(m_dialogId, kFrontmost);
        return;
    }
    KorvexXMLUniqueProperties properties = StateProperties();
    // Read before the next line overwrites it, because the end of the method compares it to decide
    // on the size.
    const int storedVersion = properties.GetUniquePropertyValue(kVersionKey, 0);
    properties.SetUniquePropertyValue(kVersionKey, static_cast<int>(m_version));
    const GS::Guid guid = StoredGuid(properties);
    WriteState();
    CreateWindow(guid);
    DGBeginProcessEvents(m_dialogId);
    if (IsClosedInState() || m_dialogId == 0)
        return;
    DGShowModelessDialog(m_dialogId, kFrontmost);
    // With no stored version the value is 0, so a first run with a nonzero m_version also sets the
    // computed size again after showing.
    if (storedVersion != m_version)
        DGSetDialogSize(m_dialogId, kWholeWindow, m_width, m_height, kFixTopLeft, true);
}

void CommandPalette::CreateWindow(const GS::Guid& guid)
{
    m_height = static_cast<short>(m_buttonHeight + kFrame);
    m_dialogId = DGCreateBlankDockablePalette(kBlankSize, kBlankSize, kGrowHorizontally, kCaptionType, 0, 0,
        &PaletteDialogCallback, this, guid.ToAPIGuid());
    // Item numbers belong to one window, so the old list is dropped even when creating the new
    // window failed.
    m_buttons.clear();
    if (m_dialogId == 0)
        return;
    const std::string edition = ToolsModule::EditionName;
    DGSetDialogTitle(m_dialogId, GS::UniString::FromUtf8(edition.empty() ? kPlainTitle : edition));
    AddStandardButtons();
    // Needs the buttons to be added already, since it counts them. Ten of the eleven table rows
    // are shown, so a button width of 30, say, gives 10 * 30 + 5 = 305.
    m_width = static_cast<short>(m_buttons.size() * m_buttonWidth + kFrame);
    DGSetDialogMinSize(m_dialogId, m_width, m_height);
    DGSetDialogSize(m_dialogId, kWholeWindow, m_width, m_height, kFixTopLeft, false);
    DGSetDialogPosition(m_dialogId, kWholeWindow, kPlaceAt, kDefaultX, kDefaultY);
    LayoutButtons(m_buttonWidth, m_buttonHeight);
    DGShowItem(m_dialogId, kAllItems);
}

void CommandPalette::AddStandardButtons()
{
    for (const StandardButton& button : kStandardButtons)
        if (button.shown)
            AddButton(button.command, button.tooltip, button.iconResId, button.menuResId);
}

void CommandPalette::AddButton(Int32 command, LocalizedStringCode tooltip, Int32 iconResId, Int16 menuResId)
{
    // The item starts at 0, 0 and gets its place in LayoutButtons. The number returned by the host
    // is what FindButton later matches clicks and tooltips against.
    const short item = DGAppendDialogItem(m_dialogId, kIconButton, kIconButtonSubtype, 0, 0, m_buttonWidth,
        m_buttonHeight);
    DGSetItemImage(m_dialogId, item, iconResId);
    m_buttons.push_back(Button{item, menuResId, command, tooltip});
}

void CommandPalette::LayoutButtons(short width, short height)
{
    short clientWidth = 0;
    short clientHeight = 0;
    DGGetDialogSize(m_dialogId, kWholeWindow, &clientWidth, &clientHeight);
    DGBeginMoveGrowItems(m_dialogId);
    int x = kLeftMargin;
    int y = kTopMargin;
    for (const Button& button : m_buttons) {
        DG::MoveItemTo(m_dialogId, button.item, static_cast<short>(x), static_cast<short>(y));
        x += width;
        // Starts a new row when the next button would not fit and the window is higher than two
        // rows. With 30 by 30 buttons in a 100 by 70 window, x is 93 after the third button; 123
        // exceeds 100 and 60 is below 70, so the fourth goes to 3, 31. In a window 35 high the
        // buttons stay in one row, even past the right edge.
        if (clientWidth < x + width && 2 * height < clientHeight) {
            x = kLeftMargin;
            y += height;
        }
    }
    DGEndMoveGrowItems(m_dialogId);
}

// The pointer refers into m_buttons and holds only until the list changes; null means that the
// item is not one of the buttons.
const CommandPalette::Button* CommandPalette::FindButton(short item) const
{
    for (const Button& button : m_buttons)
        if (button.item == item)
            return &button;
    return nullptr;
}

// Changes only the visibility: the window keeps its id and the closed flag is not written, unlike
// ShowHide with `save`.
void CommandPalette::ShowOrHide()
{
    if (IsVisible())
        DGHideModelessDialog(m_dialogId);
    else
        DGShowModelessDialog(m_dialogId, kFrontmost);
}

void CommandPalette::ShowHide(bool create, bool save)
{
    // Has to be worked out before Restore, which sets m_dialogId.
    const bool made = create && m_dialogId == 0;
    if (made)
        Restore();
    // Reached without a window when none was asked for or when creating it failed; the stored
    // state then stays as it is.
    if (m_dialogId == 0)
        return;
    if (!save) {
        ShowOrHide();
        return;
    }
    // A window made just now stays as Restore left it, shown unless the state
    // said closed: closing it at once would undo the toggle that asked for it.
    if (IsVisible() && !made) {
        DGModelessClose(m_dialogId);
        // Clearing the id makes IsVisible answer false below and lets the next toggle create a new
        // window.
        m_dialogId = 0;
    } else {
        // Also runs for a window made just now: if the stored flag kept it hidden, it is shown
        // here.
        DGShowModelessDialog(m_dialogId, kFrontmost);
    }
    // The state is read again so that the write below changes the flag on top of what is stored
    // now. The flag follows the actual outcome: 1 after a close, 0 when the window is visible.
    ReadState();
    StateProperties().SetUniquePropertyValue(kClosedKey, IsVisible() ? 0 : 1);
    WriteState();
}

void CommandPalette::Click(short item)
{
    // The close box takes the saving path, so a visible palette is closed, its flag becomes 1 and
    // the next Restore leaves it hidden.
    if (item == CloseBoxItem) {
        ShowHide(false, true);
        return;
    }
    if (const Button* button = FindButton(item); button != nullptr && m_listener != nullptr)
        m_listener->Command(button->command, button->menuResId);
}

void CommandPalette::Opened()
{
    DGSetFocus(m_dialogId, kFirstItem);
    // Registers under the dialog id, which is the reference id that PaletteModelessCallback
    // compares. A failure is only printed; the dialog callback does not depend on it.
    if (ACAPI_RegisterModelessWindow(m_dialogId, &PaletteModelessCallback, ModelessFlags, API_Guid{}) != NoError)
        std::fputs("Test:: ACAPI_RegisterModelessWindow failed\n", stderr);
}

void CommandPalette::Closed()
{
    // The host needs the id, so the window is unregistered before it is cleared. From then on the
    // object counts as having no window and Restore may create another.
    Host_UnregisterModelessWindow(m_dialogId);
    m_dialogId = 0;
}

short CommandPalette::HandleDialogMessage(short message, short item, void* messageData)
{
    switch (message) {
    case kOpened:
        Opened();
        return 0;
    case kClosed:
        Closed();
        return 0;
    case kClicked:
        Click(item);
        return 0;
    case kResized:
        // A new window size can change how many buttons fit in a row, so all of them are placed
        // again.
        LayoutButtons(m_buttonWidth, m_buttonHeight);
        return 0;
    case kTooltip: {
        auto* tooltip = static_cast<DG::TooltipData*>(messageData);
        const Button* button = FindButton(item);
        if (tooltip == nullptr || tooltip->kind != 0 || button == nullptr)
            return 0;
        tooltip->text = GS::UniString::FromWide(LocalizationManager::GetW(button->tooltip));
        // 1 is returned only when the text was filled in; the other paths return 0.
        return 1;
    }
    default:
        return 0;
    }
}

GSErrCode CommandPalette::HandleModelessMessage(Int32 message, void* parameter)
{
    switch (message) {
    case kRestoreAndToggle:
        if (m_dialogId == 0)
            Restore();
        [[fallthrough]];
    case kToggleVisibility:
        // Covers both toggle messages. The new visibility is not written to the closed flag, so
        // the stored choice of the user stays as it was.
        if (m_dialogId != 0)
            ShowOrHide();
        break;
    case kDisable:
        DGDisableItem(m_dialogId, kAllItems);
        break;
    case kEnable:
        DGEnableItem(m_dialogId, kAllItems);
        break;
    case kAskVisible:
        // The parameter is the place for the answer, a bool; without one the question is passed
        // over.
        if (parameter != nullptr)
            *static_cast<bool*>(parameter) = IsVisible();
        break;
    default:
        break;
    }
    return NoError;
}
