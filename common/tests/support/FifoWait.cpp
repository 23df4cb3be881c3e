/*
 * Bounds waits on a FIFO to 15 seconds. One function runs a call on its own thread and frees it if
 * it hangs; the reader class drains a FIFO on a background thread and hands over the bytes after
 * joining it.
 */
#include "support/FifoWait.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

namespace korvex::test {

bool EndsWithoutWaitingOnFifo(const std::filesystem::path& fifo, const std::function<void()>& call)
{
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread caller(std::move(task));
    const bool ended = done.wait_for(std::chrono::seconds(15)) == std::future_status::ready;
    if (!ended) {
        // The reader's end first: a writer's open without a reader would fail.
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        close(writer);
        close(reader);
    }
    caller.join();
    // Rethrows in the test whatever the call threw; joining first means no running thread is left
    // behind then.
    done.get();
    return ended;
}

FifoReader::FifoReader(const std::filesystem::path& fifo)
    : m_descriptor(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
{
    // Started in the body, once all members exist, since the thread uses them.
    m_thread = std::thread([this] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        char buffer[65536];
        while (m_descriptor >= 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd entry{m_descriptor, POLLIN, 0};
            // Waits at most 100 ms, so the deadline is checked regularly even if nothing arrives.
            poll(&entry, 1, 100);
            const ssize_t count = read(m_descriptor, buffer, sizeof buffer);
            if (count > 0)
                m_received.append(buffer, static_cast<size_t>(count));
            else if (count == 0 && !m_received.empty())
                break; // the writer closed its end
            else if (count == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10)); // no writer yet
        }
    });
}

FifoReader::~FifoReader()
{
    if (m_thread.joinable())
        m_thread.join();
    if (m_descriptor >= 0)
        close(m_descriptor);
}

std::string FifoReader::Take()
{
    if (m_thread.joinable())
        m_thread.join();
    // Read only after the join, so no lock is needed.
    return m_received;
}

} // namespace korvex::test
