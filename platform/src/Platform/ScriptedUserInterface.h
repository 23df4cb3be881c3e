#pragma once
// A user-interface provider that answers from queues and records what was shown:
// the host stand-in and the tests install it in place of the headless one. When a
// queue is empty the answer is that of a cancelled dialog, as the headless
// provider gives; a strict provider (ExpectEveryDialog) also records such a dialog
// as unexpected. Safe to use from several threads.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/PlatformExport.h"
#include "Platform/UserInterface.h"

namespace Platform {

class KXPlatformExport ScriptedUserInterface : public UserInterface {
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

    // Forgets the queued answers and the record.
    void Clear();

protected:
    // Records an unexpected dialog when strict (used by derived providers).
    void NoteUnexpected(const std::string& what);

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
