/*
 * Answers login windows from a queue with its own mutex, and tells the base class that a window
 * was shown and, when the queue was empty, that nobody expected it.
 */
#include "Platform/ScriptedLoginUserInterface.h"

#include "Platform/WideText.h"

namespace Platform {

std::optional<LoginDialogAnswer> ScriptedLoginUserInterface::ShowLoginDialog(const LoginDialogRequest& request)
{
    NoteShown(ShownDialog::LoginWindow);
    std::unique_lock<std::mutex> guard(m_loginMutex);
    m_loginDialogs.push_back(request);
    if (m_logins.empty()) {
        // Released before the base class takes its mutex, so the two locks are never held
        // together.
        guard.unlock();
        NoteUnexpected("Login window \"" + ToUtf8(request.prompt) + "\"");
        return std::nullopt;
    }
    // A queued nullopt is a scripted cancel; unlike an empty queue, it is not noted as unexpected.
    std::optional<LoginDialogAnswer> answer = std::move(m_logins.front());
    m_logins.pop_front();
    return answer;
}

void ScriptedLoginUserInterface::QueueLogin(std::optional<LoginDialogAnswer> answer)
{
    std::lock_guard<std::mutex> guard(m_loginMutex);
    m_logins.push_back(std::move(answer));
}

std::vector<LoginDialogRequest> ScriptedLoginUserInterface::LoginDialogs() const
{
    std::lock_guard<std::mutex> guard(m_loginMutex);
    return m_loginDialogs;
}

} // namespace Platform
