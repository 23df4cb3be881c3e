#pragma once
// Telling, in a test, whether a call that meets a FIFO in a file's place ends by
// itself or waits for the FIFO's other end, without the test waiting for ever.
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace korvex::test {

// Runs `call` on a thread of its own; true when it ended within 15 s. A call still
// waiting then is let go by opening both ends of `fifo` once, so the test goes on
// either way.
bool EndsWithoutWaitingOnFifo(const std::filesystem::path& fifo, const std::function<void()>& call);

// A FIFO that has a reader: from its construction on, a thread reads the FIFO
// until a writer that wrote to it closes its end (or 15 s pass).
class FifoReader {
public:
    explicit FifoReader(const std::filesystem::path& fifo);
    ~FifoReader();
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // What came, once the writer closed its end.
    std::string Take();

private:
    int m_descriptor;
    std::string m_received;
    std::thread m_thread;
};

} // namespace korvex::test
