#pragma once
// Message boxes, the yes/no question, the save dialog and the folder picker, shown
// through the installed user-interface provider (Platform/UserInterface.h).
// Reached as CUtils::... (utils.h).
#include <string>

#include "Library/DLLExport.h"

class DLLExport CDialogUtils {
public:
    // An OK box. `type` bit 8 adds the warning icon, bit 2 the information icon;
    // other bits are ignored.
    static void ShowMessageBox(void* owner, std::wstring caption, std::wstring text, int type);
    // A question with Yes and No, the buttons showing the last two texts: 1 for
    // Yes, 2 otherwise (also when it cannot be shown).
    static int ShowYesNoAskMessageBox(void* owner, std::wstring caption, std::wstring text, std::wstring yesText,
        std::wstring noText);
    // The save dialog for a proposed file name; the chosen path, empty when cancelled.
    static std::wstring ShowSaveFileDialog(const std::wstring& fileName);
    // The folder picker, opening at the folder chosen last; true and `folder` set to
    // the chosen folder followed by '/' when the user chose one.
    static bool ShowDirectoryPicker(void* owner, const std::wstring& title, std::wstring& folder);
};
