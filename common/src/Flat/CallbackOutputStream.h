#pragma once
// The body stream of a delayed answer, as the host holds it: writes pass to the
// request's chunked body stream; destroying it ends the body and drops the
// record's stream hold.
//
// The body stream lives in a slot shared with the worker that answers the
// request: a worker that stops waiting for the host (time limit, cancellation)
// ends the body itself and empties the slot, after which writes are refused and
// only closing the stream does anything.
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Diagnostics/KXHookedObject.h"
#include "Streams/OutputStream.h"

namespace Flat {

class StreamSlot {
public:
    // Takes the stream over; null leaves the slot empty.
    void Fill(OutputStream* target);
    // Runs the action on the stream; false when the slot is empty.
    template <typename Action>
    bool With(Action&& action)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_target)
            return false;
        action(*m_target);
        return true;
    }
    // Ends the body (destroys the stream); harmless when empty.
    void End();
    // Waits until the slot is empty, up to the limit (0: without limit), then
    // ends the body when it is still open.
    void AwaitEnd(int limitMs);

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::unique_ptr<OutputStream> m_target;
};

class CallbackOutputStream final : public OutputStream, public KXHookedObject {
public:
    CallbackOutputStream(std::shared_ptr<StreamSlot> slot, int id);
    ~CallbackOutputStream() override;

    // Throw KXIOException once the body has ended.
    void Write(const char* data, size_t size) override;
    void Close() override;
    void Flush() override;

private:
    std::shared_ptr<StreamSlot> m_slot;
    int m_id;
};

} // namespace Flat
