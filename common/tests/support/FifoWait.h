#pragma once
// Telling, in a test, whether a call that meets a FIFO in a file's place ends by
// itself or waits for the FIFO's other end, without the test waiting for ever.
#include <filesystem>
#include <functional>

namespace korvex::test {

// Runs `call` on a thread of its own; true when it ended within 15 s. A call still
// waiting then is let go by opening both ends of `fifo` once, so the test goes on
// either way.
bool EndsWithoutWaitingOnFifo(const std::filesystem::path& fifo, const std::function<void()>& call);

} // namespace korvex::test
