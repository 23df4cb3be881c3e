#pragma once
// The dockable palette of icon buttons, one per web tool. A click goes through
// the palette's listener to the menu commands' dispatcher. Whether the user
// closed the palette, its persistent GUID (the host keeps the dock placement by
// it) and the layout version live per project in the add-on's own module data,
// in the data entry named by the state name, so that the palette comes back, or
// stays closed, when the project is opened again. The palette object lives from
// Initialize to UnloadAddon; its window comes and goes with the project events,
// the palette menu and the host's messages. One palette at a time; the host's
// modeless-window callback finds it as the current one. Main thread.
#include <string>
#include <vector>

#include "Config/LocalizedStringCode.h"
#include "GS/GSTypes.h"
#include "GS/Guid.h"
#include "UserData/KorvexUserData.h"

class PaletteCommandListener;
class KorvexXMLUniqueProperties;

class CommandPalette {
public:
    static constexpr const char* StateName = "addon_palette";
    static constexpr Int32 LayoutVersion = 3;
    static constexpr short ButtonWidth = 40;
    static constexpr short ButtonHeight = 40;
    // The item that stands for the window's own close box in a click.
    static constexpr short CloseBoxItem = -1;
    // The reference flags the palette registers its modeless window with.
    static constexpr GSFlags ModelessFlags = 503;

    CommandPalette(const char* stateName, PaletteCommandListener* listener, Int32 version);
    // Closes the window when there is one.
    ~CommandPalette();
    CommandPalette(const CommandPalette&) = delete;
    CommandPalette& operator=(const CommandPalette&) = delete;

    // The palette that exists, or null.
    static CommandPalette* Current();

    // Makes the window when there is none (shown unless the project's state says
    // closed, and sized anew when the state's layout version is another); shows
    // an existing one unless closed.
    void Restore();
    // With create and no window, Restore first. Without save, hide or show the
    // window; with save, close a visible window or show a hidden one, and store
    // "closed" as what came of it.
    void ShowHide(bool create, bool save);
    bool IsVisible() const;
    short DialogId() const { return m_dialogId; }

    // The host's messages to the window (by dialog message number) and to the
    // registered modeless window.
    short HandleDialogMessage(short message, short item, void* messageData);
    GSErrCode HandleModelessMessage(Int32 message, void* parameter);

private:
    struct Button {
        short item = 0;
        Int16 menuResId = 0;
        Int32 command = 0;
        LocalizedStringCode tooltip = LocalizedStringCode::STR_MENU_KORVEX;
    };

    void ReadState();
    void WriteState();
    KorvexXMLUniqueProperties StateProperties();
    GS::Guid StoredGuid(KorvexXMLUniqueProperties& properties) const;
    std::string GuidKey() const;
    void CreateWindow(const GS::Guid& guid);
    void AddStandardButtons();
    void AddButton(Int32 command, LocalizedStringCode tooltip, Int32 iconResId, Int16 menuResId);
    void LayoutButtons(short width, short height);
    const Button* FindButton(short item) const;
    void Click(short item);
    void Opened();
    void Closed();
    void ShowOrHide();
    bool IsClosedInState();

    PaletteCommandListener* m_listener;
    short m_dialogId = 0;
    std::string m_stateName;
    Int32 m_version;
    KorvexUserData m_state;
    std::vector<Button> m_buttons;
    short m_buttonWidth = ButtonWidth;
    short m_buttonHeight = ButtonHeight;
    short m_width = 0;
    short m_height = 0;
};
