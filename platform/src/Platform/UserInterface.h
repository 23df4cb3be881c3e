#pragma once
// The user-interface provider: message boxes, questions, the save dialog and the
// folder picker. Everything the process shows to the user goes through the one
// provider installed here, whichever copy of the common library asks: the provider
// lives once per process, in libKorvex_Platform.so.
//
// The default provider is headless: it writes what would be shown to standard
// error and to the installed report log (within the dialog lines' budget, see
// ReportDialog), and answers at once as a cancelled dialog would (No, Cancel, no
// path, no folder). The host stand-in and the tests install a
// scripted provider (ScriptedUserInterface.h) that answers from a queue and
// records what was shown.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/PlatformExport.h"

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
    // Texts of the Yes and No buttons; empty for the provider's own.
    std::wstring yesText{};
    std::wstring noText{};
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

class KXPlatformExport UserInterface {
public:
    virtual ~UserInterface();

    // Shows a modal box and answers the button chosen.
    virtual DialogAnswer ShowMessage(const MessageBoxRequest& request) = 0;
    // Answers the chosen file-system path; nothing when cancelled or failed.
    virtual std::optional<std::wstring> ShowSaveDialog(const SaveDialogRequest& request) = 0;
    // Answers the chosen folder (without trailing separator); nothing when cancelled.
    virtual std::optional<std::wstring> PickFolder(const FolderPickerRequest& request) = 0;
};

// The answer of a box that was closed without a choice: Ok for an OK-only box,
// Cancel for OK/Cancel, No for Yes/No.
KXPlatformExport DialogAnswer CancelledAnswer(DialogButtons buttons);

// The headless provider: logs the request (and writes it to standard error) and
// answers as a cancelled dialog (CancelledAnswer; nothing for the save dialog and
// the folder picker).
class KXPlatformExport HeadlessUserInterface : public UserInterface {
public:
    DialogAnswer ShowMessage(const MessageBoxRequest& request) override;
    std::optional<std::wstring> ShowSaveDialog(const SaveDialogRequest& request) override;
    std::optional<std::wstring> PickFolder(const FolderPickerRequest& request) override;
};

// The provider in use (the headless one unless another was installed). The
// returned pointer stays valid while the caller holds it, even if another
// provider is installed meanwhile.
KXPlatformExport std::shared_ptr<UserInterface> CurrentUserInterface();

// Installs a provider for the whole process and returns the previous one; null
// restores the headless provider. Safe to call from any thread.
KXPlatformExport std::shared_ptr<UserInterface> SetUserInterface(std::shared_ptr<UserInterface> provider);

// Where the headless provider (and the login window when no provider can show
// it) reports what it would have shown, besides standard error: the reporting
// function's name and one line of text. A host installs its log here; a library
// that finds none installed may install its own.
using ReportLog = void (*)(const char* function, const std::string& line);

// Installs the report log for the whole process; null leaves standard error only.
KXPlatformExport void SetReportLog(ReportLog log);
// Installs the report log only when none is installed; true when it was installed.
KXPlatformExport bool SetReportLogIfUnset(ReportLog log);
// Removes the report log when it is the given one (a library that goes away).
KXPlatformExport void ClearReportLog(ReportLog log);
// Writes the line to standard error and to the report log. A report made while the
// report log itself is reporting on this thread goes to standard error only.
KXPlatformExport void Report(const char* function, const std::string& line);

// Whoever can make the add-ons show a dialog (a page of the web interface) can
// have lines about dialogs written at will: what a headless provider would have
// shown, a dialog that no script answered. Such a line is cut to
// MaxDialogLineLength characters, and at most DialogLinesPerMinute of them are
// written a minute (the process's budget); the first line after some were left
// out is preceded by one that tells how many.
inline constexpr std::size_t MaxDialogLineLength = 200;
inline constexpr int DialogLinesPerMinute = 30;
// Writes a line about a dialog as Report does, within the dialog lines' budget.
KXPlatformExport void ReportDialog(const char* function, const std::string& line);
// The UTF-8 line as the log shows it: whole when it has at most `length`
// characters, else its first `length` characters followed by "... (<n> characters)".
KXPlatformExport std::string CutLine(const std::string& line, std::size_t length);

} // namespace Platform
