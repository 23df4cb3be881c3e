/*
 * Rations the memory of request bodies through a line of tickets. Reserve takes a ticket, waits on
 * m_changed until it stands at the front and its bytes fit, then returns a Reservation that gives
 * them back on release or destruction. m_mutex guards m_reserved and m_line; changes are broadcast
 * because just the front ticket can go ahead, and a single wake-up might reach another waiter.
 */
#include "Network/BodyBudget.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "MTUtils/LockedSection.h"
#include "MTUtils/StopException.h"
#include "MTUtils/StopRequest.h"

namespace {

// The setting "http_body_budget_mb"; the default when it is missing, not a
// number or not positive, or when there is no configuration.
long long CapacitySetting()
{
    try {
        Config config;
        const int megabytes = config().GetIntProperty("http_body_budget_mb", 0);
        // Widened before multiplying: 4096 MB is 4294967296 bytes, too many for a 32-bit int.
        return megabytes > 0 ? static_cast<long long>(megabytes) * 1024 * 1024 : BodyBudget::DefaultCapacity;
    } catch (const std::exception&) {
        return BodyBudget::DefaultCapacity;
    }
}

} // namespace

// ---- Reservation ----

BodyBudget::Reservation::~Reservation()
{
    Release();
}

// The source is left empty, so the bytes are given back once, by the new holder.
BodyBudget::Reservation::Reservation(Reservation&& other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr))
    , m_bytes(std::exchange(other.m_bytes, 0))
{
}

BodyBudget::Reservation& BodyBudget::Reservation::operator=(Reservation&& other) noexcept
{
    if (this != &other) {
        Release();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

void BodyBudget::Reservation::Release()
{
    if (m_budget != nullptr)
        m_budget->Release(m_bytes);
    m_budget = nullptr;
    m_bytes = 0;
}

// ---- BodyBudget ----

BodyBudget::BodyBudget(long long capacityBytes) : m_capacity(capacityBytes) {}

BodyBudget& BodyBudget::Shared()
{
    // The setting is read on the first call; later changes to it do not alter the capacity.
    static BodyBudget budget(CapacitySetting());
    return budget;
}

BodyBudget::Reservation BodyBudget::Reserve(long long bytes)
{
    // Checked before a ticket is taken: a request that can never fit would hold up the line behind
    // it.
    if (bytes < 0 || bytes > m_capacity)
        throw std::invalid_argument("A body's room must be within the budget's capacity");
    MTUtils::LockedSection lock(m_mutex);
    // With a capacity of 512 and 300 held, a request for 256 waits, and a later one for 100 waits
    // behind it although it would fit.
    const unsigned long long ticket = m_nextTicket++;
    m_line.push_back(ticket);
    // The stop ends the wait between two looks; the wait does not otherwise end
    // before earlier reservations are released.
    while (m_line.front() != ticket || m_reserved + bytes > m_capacity) {
        if (MTUtils::StopRequest::IsRaisedForCurrentThread()) {
            // A ticket left behind would reach the front and block every later reservation.
            LeaveLine(ticket);
            throw MTUtils::StopException("Stopped while a request body waited for room");
        }
        m_changed.Wait(m_mutex, StopCheckMs);
    }
    m_line.pop_front();
    m_reserved += bytes;
    // The next in line may fit as well.
    m_changed.Broadcast();
    return Reservation(*this, bytes);
}

void BodyBudget::LeaveLine(unsigned long long ticket)
{
    m_line.erase(std::find(m_line.begin(), m_line.end(), ticket));
    m_changed.Broadcast();
}

void BodyBudget::Release(long long bytes)
{
    MTUtils::LockedSection lock(m_mutex);
    m_reserved -= bytes;
    m_changed.Broadcast();
}

long long BodyBudget::GetReserved()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_reserved;
}

size_t BodyBudget::GetWaiting()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_line.size();
}
