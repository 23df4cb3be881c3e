/*
 * Lets a host thread write a response body while a worker waits for that body to end. Writes,
 * flushes and the ending itself pass through the slot's mutex, so whichever side ends the body
 * first leaves the other an empty slot.
 */
#include "Flat/CallbackOutputStream.h"

#include <chrono>

#include "Diagnostics/exceptions.h"
#include "Flat/CompletableBase.h"

namespace Flat {

void StreamSlot::Fill(OutputStream* target)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target.reset(target);
}

void StreamSlot::End()
{
    std::unique_ptr<OutputStream> target;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        target = std::move(m_target);
        // Destroyed under the lock, so that no write runs beside it.
        target.reset();
    }
    m_ended.notify_all();
}

void StreamSlot::AwaitEnd(int limitMs)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Also true for a slot that was never filled, so such a wait returns at once.
        const auto ended = [this]() { return !m_target; };
        if (limitMs <= 0)
            m_ended.wait(lock, ended);
        else if (m_ended.wait_for(lock, std::chrono::milliseconds(limitMs), ended))
            return;
    }
    // Reached after a timeout or an unlimited wait. The block above has let go of the lock by
    // then, which End needs because std::mutex cannot be locked twice by one thread.
    End();
}

CallbackOutputStream::CallbackOutputStream(std::shared_ptr<StreamSlot> slot, int id) : m_slot(std::move(slot)), m_id(id)
{
}

CallbackOutputStream::~CallbackOutputStream()
{
    try {
        m_slot->End();
    } catch (...) {
        // The connection is gone; the body cannot end any better.
    }
    CompletableBase::WithRecord(m_id, [](CompletableBase& record) { record.Release(CompletableBase::StreamHold); });
}

void CallbackOutputStream::Write(const char* data, size_t size)
{
    if (!m_slot->With([data, size](OutputStream& target) { target.Write(data, size); }))
        throw KXIOException("The response body has already ended");
}

void CallbackOutputStream::Close()
{
    // Closes the target but leaves it in the slot, so AwaitEnd goes on waiting until the stream is
    // destroyed.
    m_slot->With([](OutputStream& target) { target.Close(); });
}

void CallbackOutputStream::Flush()
{
    m_slot->With([](OutputStream& target) { target.Flush(); });
}

} // namespace Flat
