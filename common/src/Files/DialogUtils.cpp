/*
 * Turns each dialog call into a request structure and hands it to the current user interface, so
 * no window is created here. Answers come back as plain values: 1 or 2 for a question, an empty
 * path for a cancelled save, false for a cancelled folder choice. Folder pickers share one
 * remembered folder, which is read before the dialog opens and written after a choice, both times
 * under the same mutex.
 */
#include "Files/DialogUtils.h"

#include <mutex>

#include "Files/PathUtils.h"
#include "Platform/UserInterface.h"

namespace {

const int kWarningFlag = 8;
const int kInformationFlag = 2;

// The folder chosen last in the folder picker; the picker opens there next time.
std::mutex& PickerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Returns the shared string itself, so PickerMutex() must be held for as long as the reference is
// in use.
std::wstring& RememberedFolder()
{
    static std::wstring folder;
    return folder;
}

} // namespace

void CDialogUtils::ShowMessageBox(void* owner, std::wstring caption, std::wstring text, int type)
{
    Platform::MessageBoxRequest request;
    request.owner = owner;
    request.caption = std::move(caption);
    request.text = std::move(text);
    request.buttons = Platform::DialogButtons::Ok;
    if (type & kWarningFlag)
        request.icons |= Platform::DialogIconWarning;
    if (type & kInformationFlag)
        request.icons |= Platform::DialogIconInformation;
    Platform::CurrentUserInterface()->ShowMessage(request);
}

int CDialogUtils::ShowYesNoAskMessageBox(void* owner, std::wstring caption, std::wstring text, std::wstring yesText,
    std::wstring noText)
{
    Platform::MessageBoxRequest request;
    request.owner = owner;
    request.caption = std::move(caption);
    request.text = std::move(text);
    request.buttons = Platform::DialogButtons::YesNo;
    request.icons = Platform::DialogIconQuestion;
    request.yesText = std::move(yesText);
    request.noText = std::move(noText);
    return Platform::CurrentUserInterface()->ShowMessage(request) == Platform::DialogAnswer::Yes ? 1 : 2;
}

// The proposed name supplies the first file type: for "plan.pdf" the dialog offers "Pdf Document
// (*.pdf)" with the pattern "*.pdf", then all documents. Only a first letter from a to z is
// raised, so "3ds" stays as it is.
std::wstring CDialogUtils::ShowSaveFileDialog(const std::wstring& fileName)
{
    std::wstring extension = CPathUtils::GetFileExtensionWithDot(fileName);
    if (!extension.empty())
        extension.erase(0, 1);
    const std::wstring shown = extension.empty() ? L"*" : extension;
    std::wstring displayName = extension + L" Document (*." + shown + L")";
    if (!extension.empty() && displayName.front() >= L'a' && displayName.front() <= L'z')
        displayName.front() = static_cast<wchar_t>(displayName.front() - L'a' + L'A');

    Platform::SaveDialogRequest request;
    request.proposedName = fileName;
    request.defaultExtension = shown;
    request.fileTypes = {{displayName, L"*." + shown}, {L"All Documents (*.*)", L"*.*"}};
    request.selectedFileType = 0;
    return Platform::CurrentUserInterface()->ShowSaveDialog(request).value_or(std::wstring());
}

bool CDialogUtils::ShowDirectoryPicker(void* owner, const std::wstring& title, std::wstring& folder)
{
    Platform::FolderPickerRequest request;
    request.owner = owner;
    request.title = title;
    {
        // The lock ends before the dialog opens; held across PickFolder, it would make a second
        // thread's picker wait until the user closed this one.
        std::lock_guard<std::mutex> lock(PickerMutex());
        request.initialFolder = RememberedFolder();
    }
    const std::optional<std::wstring> chosen = Platform::CurrentUserInterface()->PickFolder(request);
    if (!chosen)
        return false;
    {
        std::lock_guard<std::mutex> lock(PickerMutex());
        RememberedFolder() = *chosen;
    }
    folder = *chosen + CPathUtils::GetPathSeparatorW();
    return true;
}
