#pragma once
// A user-interface provider that answers from queues and records what was shown:
// the host stand-in and the tests install it in place of the headless one. When a
// queue is empty the answer is that of a cancelled dialog, as the headless
// provider gives; a strict provider (ExpectEveryDialog) also records such a dialog
// as unexpected. Every dialog is recorded with the thread that asked for it, so
// that tests see whether the user was asked on the main thread. Progress windows
// are recording ones (ProgressWindowRecorder.h). Safe to use from several threads.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/ListChooser.h"
#include "Platform/PlatformExport.h"
#include "Platform/ProgressWindowRecorder.h"
#include "Platform/UserInterface.h"

namespace Platform {

// What the user does in a list chooser: OK on a row, OK with no row chosen, or
// Cancel.
struct ScriptedListChoice {
    enum Kind { OkOnRow, OkWithoutRow, Cancel };
    Kind kind = Cancel;
    size_t row = 0;

    static ScriptedListChoice OkOn(size_t row) { return {OkOnRow, row}; }
    static ScriptedListChoice OkWithoutSelection() { return {OkWithoutRow, 0}; }
    static ScriptedListChoice Cancelled() { return {Cancel, 0}; }
};

// A dialog shown through a scripted provider and the thread that asked for it.
struct ShownDialog {
    enum Kind { MessageBox, SaveDialog, FolderPicker, ListChooser, LoginWindow, ProgressWindow };
    Kind kind;
    std::thread::id thread;
};

class KXPlatformExport ScriptedUserInterface : public UserInterface,
                                               public ListChooserProvider,
                                               public ProgressWindowProvider {
public:
    DialogAnswer ShowMessage(const MessageBoxRequest& request) override;
    std::optional<std::wstring> ShowSaveDialog(const SaveDialogRequest& request) override;
    std::optional<std::wstring> PickFolder(const FolderPickerRequest& request) override;

    // Answers for the next boxes, dialogs and pickers, first in first out.
    void QueueAnswer(DialogAnswer answer);
    void QueueSavePath(std::optional<std::wstring> path);
    void QueueFolder(std::optional<std::wstring> folder);

    // What was shown so far, in order.
    std::vector<MessageBoxRequest> Messages() const;
    std::vector<SaveDialogRequest> SaveDialogs() const;
    std::vector<FolderPickerRequest> FolderPickers() const;

    // When set, a dialog shown without a queued answer is recorded as unexpected.
    void ExpectEveryDialog(bool strict);
    // The dialogs shown without a queued answer while strict, in order.
    std::vector<std::string> UnexpectedDialogs() const;

    // Every dialog shown so far, in order, with the thread that asked for it.
    std::vector<ShownDialog> Shown() const;

    // Forgets the queued answers and the records.
    void Clear();

    // List choosers: each takes the queued choices, first in first out, until a
    // confirm step closes it or a choice cancels it; one that runs out of choices
    // is cancelled (and recorded as unexpected when strict). The confirm step runs without the provider's lock, so it may
    // show boxes through this provider.
    DialogAnswer ShowListChooser(const ListChooserRequest& request, const ListChooserConfirm& confirm) override;
    void QueueListChoice(ScriptedListChoice choice);
    std::vector<ListChooserRequest> ListChoosers() const;

    // Progress windows record into ProgressWindows().
    std::unique_ptr<Platform::ProgressWindow> CreateProgressWindow(const ProgressWindowRequest& request) override;
    ProgressWindowRecorder& ProgressWindows() { return *m_progressWindows; }

protected:
    // Records an unexpected dialog when strict (used by derived providers).
    void NoteUnexpected(const std::string& what);
    // Records a dialog with the calling thread (used by derived providers).
    void NoteShown(ShownDialog::Kind kind);

private:
    mutable std::mutex m_mutex;
    bool m_strict = false;
    std::vector<std::string> m_unexpected;
    std::deque<DialogAnswer> m_answers;
    std::deque<std::optional<std::wstring>> m_savePaths;
    std::deque<std::optional<std::wstring>> m_folders;
    std::vector<MessageBoxRequest> m_messages;
    std::vector<SaveDialogRequest> m_saveDialogs;
    std::vector<FolderPickerRequest> m_folderPickers;
    std::deque<ScriptedListChoice> m_listChoices;
    std::vector<ListChooserRequest> m_listChoosers;
    std::vector<ShownDialog> m_shown;
    std::shared_ptr<ProgressWindowRecorder> m_progressWindows = std::make_shared<ProgressWindowRecorder>();
};

// Installs a provider for the lifetime of the object and restores the previous
// one afterwards.
class KXPlatformExport ScopedUserInterface {
public:
    explicit ScopedUserInterface(std::shared_ptr<UserInterface> provider);
    ~ScopedUserInterface();
    ScopedUserInterface(const ScopedUserInterface&) = delete;
    ScopedUserInterface& operator=(const ScopedUserInterface&) = delete;

private:
    std::shared_ptr<UserInterface> m_previous;
};

} // namespace Platform
