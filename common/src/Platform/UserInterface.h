#pragma once
// The user-interface provider: message boxes, questions, the save dialog and the
// folder picker. Everything the library shows to the user goes through the one
// provider installed here.
//
// The default provider is headless: it writes what would be shown to the log and
// to standard error and answers at once as a cancelled dialog would (No, Cancel,
// no path, no folder). The host stand-in and the tests install a scripted provider
// (ScriptedUserInterface.h) that answers from a queue and records what was shown.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DLLExport.h"

namespace Platform {

// Icons a message box can carry. A set of bits: a box may name more than one.
enum DialogIcon : unsigned {
    DialogIconNone = 0,
    DialogIconError = 1u << 0,
    DialogIconQuestion = 1u << 1,
    DialogIconWarning = 1u << 2,
    DialogIconInformation = 1u << 3,
};

enum class DialogButtons {
    Ok,
    OkCancel,
    YesNo,
};

enum class DialogAnswer {
    None, // the box could not be shown or was closed without a choice
    Ok,
    Cancel,
    Yes,
    No,
};

struct MessageBoxRequest {
    void* owner = nullptr; // the owner window; null for none
    std::wstring caption;
    std::wstring text;
    DialogButtons buttons = DialogButtons::Ok;
    unsigned icons = DialogIconNone; // DialogIcon bits
    // Which button is preselected; None preselects the first one.
    DialogAnswer defaultAnswer = DialogAnswer::None;
};

struct FileTypeFilter {
    std::wstring displayName; // e.g. "Pdf Document (*.pdf)"
    std::wstring pattern;     // e.g. "*.pdf"
};

struct SaveDialogRequest {
    void* owner = nullptr;
    std::wstring proposedName;          // the file name offered to the user
    std::wstring defaultExtension;      // without the dot; "*" for any
    std::vector<FileTypeFilter> fileTypes;
    int selectedFileType = 0;           // index into fileTypes
};

struct FolderPickerRequest {
    void* owner = nullptr;
    std::wstring title;
    std::wstring initialFolder; // where the picker opens; empty for its own choice
};

class DLLExport UserInterface {
public:
    virtual ~UserInterface() = default;

    // Shows a modal box and answers the button chosen.
    virtual DialogAnswer ShowMessage(const MessageBoxRequest& request) = 0;
    // Answers the chosen file-system path; nothing when cancelled or failed.
    virtual std::optional<std::wstring> ShowSaveDialog(const SaveDialogRequest& request) = 0;
    // Answers the chosen folder (without trailing separator); nothing when cancelled.
    virtual std::optional<std::wstring> PickFolder(const FolderPickerRequest& request) = 0;
};

// The answer of a box that was closed without a choice: Ok for an OK-only box,
// Cancel for OK/Cancel, No for Yes/No.
DLLExport DialogAnswer CancelledAnswer(DialogButtons buttons);

// The headless provider: logs the request (and writes it to standard error) and
// answers as a cancelled dialog (CancelledAnswer; nothing for the save dialog and
// the folder picker).
class DLLExport HeadlessUserInterface : public UserInterface {
public:
    DialogAnswer ShowMessage(const MessageBoxRequest& request) override;
    std::optional<std::wstring> ShowSaveDialog(const SaveDialogRequest& request) override;
    std::optional<std::wstring> PickFolder(const FolderPickerRequest& request) override;
};

// The provider in use (the headless one unless another was installed). The
// returned pointer stays valid while the caller holds it, even if another
// provider is installed meanwhile.
DLLExport std::shared_ptr<UserInterface> CurrentUserInterface();

// Installs a provider for the whole process and returns the previous one; null
// restores the headless provider. Safe to call from any thread.
DLLExport std::shared_ptr<UserInterface> SetUserInterface(std::shared_ptr<UserInterface> provider);

} // namespace Platform
