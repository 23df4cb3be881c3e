/*
 * Answers dialogs from queues filled beforehand: a call records its request and thread, takes the
 * front of its queue and, when there was nothing to take, notes the dialog as unexpected and
 * answers as if it was cancelled. A list chooser may use up several queued choices in one call.
 * The queues, the records and the strict flag share m_mutex, which is not recursive, so it is
 * released before NoteUnexpected, which locks it again. Progress windows are passed on to a
 * recorder that has its own lock.
 */
#include "Platform/ScriptedUserInterface.h"

#include "Platform/WideText.h"

namespace Platform {

namespace {

// The caller must hold the lock of the queue. For queues whose elements are themselves optional
// the result has two levels: an empty outer value means nothing was queued, an outer value holding
// nullopt means a cancel was queued.
template <typename T>
std::optional<T> TakeFront(std::deque<T>& queue)
{
    if (queue.empty())
        return std::nullopt;
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
}

} // namespace

DialogAnswer ScriptedUserInterface::ShowMessage(const MessageBoxRequest& request)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Recording and taking the answer happen under one lock, so that with several threads the
    // order of the records matches the order in which answers were handed out.
    m_shown.push_back({ShownDialog::MessageBox, std::this_thread::get_id()});
    m_messages.push_back(request);
    std::optional<DialogAnswer> answer = TakeFront(m_answers);
    lock.unlock();
    if (!answer)
        NoteUnexpected("Message box \"" + ToUtf8(request.caption) + "\": " + ToUtf8(request.text));
    // The fallback depends on the buttons: an unanswered Yes/No box gives No, an OK-only box gives
    // Ok.
    return answer.value_or(CancelledAnswer(request.buttons));
}

std::optional<std::wstring> ScriptedUserInterface::ShowSaveDialog(const SaveDialogRequest& request)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_shown.push_back({ShownDialog::SaveDialog, std::this_thread::get_id()});
    m_saveDialogs.push_back(request);
    std::optional<std::optional<std::wstring>> answer = TakeFront(m_savePaths);
    lock.unlock();
    if (!answer)
        NoteUnexpected("Save dialog for \"" + ToUtf8(request.proposedName) + "\"");
    // Folds both levels into one: a queued cancel and an empty queue look the same to the caller,
    // and only the empty queue was noted above.
    return answer.value_or(std::nullopt);
}

std::optional<std::wstring> ScriptedUserInterface::PickFolder(const FolderPickerRequest& request)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_shown.push_back({ShownDialog::FolderPicker, std::this_thread::get_id()});
    m_folderPickers.push_back(request);
    std::optional<std::optional<std::wstring>> answer = TakeFront(m_folders);
    lock.unlock();
    if (!answer)
        NoteUnexpected("Folder picker \"" + ToUtf8(request.title) + "\"");
    return answer.value_or(std::nullopt);
}

void ScriptedUserInterface::ExpectEveryDialog(bool strict)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strict = strict;
}

std::vector<std::string> ScriptedUserInterface::UnexpectedDialogs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unexpected;
}

void ScriptedUserInterface::NoteUnexpected(const std::string& what)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Dialogs that pass here while the flag is off are not kept, so turning it on later does not
    // bring them back.
    if (m_strict)
        m_unexpected.push_back(what + " was not expected; it was cancelled");
}

void ScriptedUserInterface::NoteShown(ShownDialog::Kind kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown.push_back({kind, std::this_thread::get_id()});
}

std::vector<ShownDialog> ScriptedUserInterface::Shown() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

std::unique_ptr<ProgressWindow> ScriptedUserInterface::CreateProgressWindow(const ProgressWindowRequest& request)
{
    // Noted before the recorder is asked, so a window whose creation is refused still appears in
    // Shown().
    NoteShown(ShownDialog::ProgressWindow);
    return m_progressWindows->Create(request);
}

void ScriptedUserInterface::QueueAnswer(DialogAnswer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back(answer);
}

void ScriptedUserInterface::QueueSavePath(std::optional<std::wstring> path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_savePaths.push_back(std::move(path));
}

void ScriptedUserInterface::QueueFolder(std::optional<std::wstring> folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_folders.push_back(std::move(folder));
}

std::vector<MessageBoxRequest> ScriptedUserInterface::Messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

std::vector<SaveDialogRequest> ScriptedUserInterface::SaveDialogs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_saveDialogs;
}

std::vector<FolderPickerRequest> ScriptedUserInterface::FolderPickers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_folderPickers;
}

void ScriptedUserInterface::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.clear();
    m_savePaths.clear();
    m_folders.clear();
    m_messages.clear();
    m_saveDialogs.clear();
    m_folderPickers.clear();
    m_listChoices.clear();
    m_listChoosers.clear();
    m_unexpected.clear();
    m_shown.clear();
    // Takes the recorder's mutex while m_mutex is held. The recorder does not call back into this
    // class, so the two are not taken in the opposite order. The strict flag stays as it was.
    m_progressWindows->Clear();
}

DialogAnswer ScriptedUserInterface::ShowListChooser(const ListChooserRequest& request, const ListChooserConfirm& confirm)
{
    {
        // Recorded once for each call, however many choices the loop below uses up.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown.push_back({ShownDialog::ListChooser, std::this_thread::get_id()});
        m_listChoosers.push_back(request);
    }
    // With OkOn(2) and OkOn(0) queued, row 2 is confirmed first; if that step does not close the
    // chooser, the next round tries row 0, and a third round would find the queue empty and
    // cancel.
    while (true) {
        std::optional<ScriptedListChoice> choice;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            choice = TakeFront(m_listChoices);
        }
        if (!choice)
            NoteUnexpected("List chooser \"" + ToUtf8(request.prompt) + "\"");
        if (!choice || choice->kind == ScriptedListChoice::Cancel)
            return DialogAnswer::Cancel;
        // OK without a row reaches the confirm step as nullopt, so that it is not mistaken for row
        // 0, which the choice also carries.
        const std::optional<size_t> row =
            choice->kind == ScriptedListChoice::OkOnRow ? std::optional<size_t>(choice->row) : std::nullopt;
        if (confirm(row) == ListChooserStep::Close)
            return DialogAnswer::Ok;
    }
}

void ScriptedUserInterface::QueueListChoice(ScriptedListChoice choice)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listChoices.push_back(choice);
}

std::vector<ListChooserRequest> ScriptedUserInterface::ListChoosers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listChoosers;
}

// Scopes must end in the reverse order of their start. If A starts before B but ends first, the
// provider from before A returns while B still lives, and the end of B then installs A's provider
// again.
ScopedUserInterface::ScopedUserInterface(std::shared_ptr<UserInterface> provider)
    : m_previous(SetUserInterface(std::move(provider)))
{
}

ScopedUserInterface::~ScopedUserInterface()
{
    SetUserInterface(std::move(m_previous));
}

} // namespace Platform
