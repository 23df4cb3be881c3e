#pragma once
// A progress window for tests: it keeps every command it ran with the thread it
// ran on, and the position it would show (tenths of a percent). A switch makes
// each command leave a non-zero result, as a failing window does; a hook runs in
// the middle of each command.
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Addon/CProgressWindowBase.h"

namespace korvex::test {

struct RanCommand {
    ProgressWindowHandler::Command command;
    std::thread::id thread;
    int position; // tenths of a percent when the command ran
};

class RecordingProgressWindow : public CProgressWindowBase {
public:
    RecordingProgressWindow(ProgressWindowHandler* handler, void* parentWindow)
        : CProgressWindowBase(parentWindow, handler)
    {
    }

    bool HandleProgressWindowCommand(CProgressWindowBase&, Command command) override
    {
        const int position = static_cast<int>(GetCurrentProgressPercentage() * 10);
        {
            std::lock_guard<std::mutex> lock(m_recordMutex);
            m_commands.push_back({command, std::this_thread::get_id(), position});
            SetResult(m_failWith);
        }
        if (m_whileRunning)
            m_whileRunning();
        if (command == EValueChanged)
            ClearBusy();
        return true;
    }

    void FailWith(int result)
    {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        m_failWith = result;
    }

    // Runs in the middle of every later command; set it before the commands run.
    void WhileRunning(std::function<void()> hook) { m_whileRunning = std::move(hook); }

    std::vector<RanCommand> Commands()
    {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        return m_commands;
    }

    void Forget()
    {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        m_commands.clear();
    }

private:
    std::mutex m_recordMutex;
    std::vector<RanCommand> m_commands;
    int m_failWith = 0;
    std::function<void()> m_whileRunning;
};

} // namespace korvex::test
