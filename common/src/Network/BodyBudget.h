#pragma once
// The room that request bodies held in memory share. Before a body is read, its
// whole room is reserved: its Content-Length, or the per-body cap for a chunked
// body, whose size is not known. Reservations are granted in order of arrival, so
// that no large body waits for ever behind smaller ones, and whole, so that
// bodies already being read never wait for each other. A body waits for room
// until earlier reservations are released; the wait ends at its thread's stop
// (MTUtils::StopException). A reservation is released when its holder lets go
// of it, with the body it stands for.
//
// Each copy of the library has one budget (Shared): the servers of that copy
// share it. Only the tools add-on's copy serves the web API.
#include <cstddef>
#include <deque>

#include "Library/DLLExport.h"
#include "MTUtils/CondVar.h"
#include "MTUtils/Mutex.h"

class DLLExport BodyBudget {
public:
    // Without the setting "http_body_budget_mb": two bodies of the largest size
    // the server takes by default (256 MB) fit at once, so that a few large
    // uploads, and whatever else the host holds meanwhile, stay far below a
    // machine's memory.
    static constexpr long long DefaultCapacity = 512LL * 1024 * 1024;
    // How often a wait for room looks whether its thread's stop was raised.
    static constexpr int StopCheckMs = 50;

    // Room held for one body; moved, not copied; released when destroyed.
    class DLLExport Reservation {
    public:
        Reservation() = default;
        ~Reservation();
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;

        long long Bytes() const { return m_bytes; }

    private:
        friend class BodyBudget;
        Reservation(BodyBudget& budget, long long bytes) : m_budget(&budget), m_bytes(bytes) {}
        void Release();

        BodyBudget* m_budget = nullptr;
        long long m_bytes = 0;
    };

    explicit BodyBudget(long long capacityBytes);
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    // This copy of the library's budget, made on first use with the capacity of
    // the setting "http_body_budget_mb" (DefaultCapacity without it).
    static BodyBudget& Shared();

    long long GetCapacity() const { return m_capacity; }
    // Waits, behind every reservation asked for before, until `bytes` fit beside
    // those held, and holds them. `bytes` above the capacity never fit: the
    // caller refuses such a body before (std::invalid_argument). A raised stop
    // of the calling thread ends the wait with MTUtils::StopException.
    Reservation Reserve(long long bytes);
    // Bytes held by reservations now.
    long long GetReserved();
    // Reservations waiting for room now.
    size_t GetWaiting();

private:
    void Release(long long bytes);
    // Takes the ticket out of the line, wherever it stands in it.
    void LeaveLine(unsigned long long ticket);

    const long long m_capacity;
    MTUtils::Mutex m_mutex;
    MTUtils::CondVar m_changed;
    long long m_reserved = 0;
    // The tickets of the waiting reservations, in order of arrival.
    std::deque<unsigned long long> m_line;
    unsigned long long m_nextTicket = 0;
};
