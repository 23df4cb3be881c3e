#include "support/FifoWait.h"

#include <fcntl.h>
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
    done.get();
    return ended;
}

} // namespace korvex::test
