#include "Binding/HostTable.h"

#include <array>
#include <atomic>
#include <cstring>

namespace Binding {

namespace {

// Constant-initialised: host calls from static initialisers find no table
// rather than an unconstructed one.
constinit std::array<void*, Host::FunctionTableSlots> g_table{};
constinit std::atomic<bool> g_present{false};

} // namespace

void HostTable::Receive(void* const* table)
{
    std::memcpy(g_table.data(), table, Host::FunctionTableBytes);
    g_present.store(true);
}

void HostTable::Forget()
{
    g_present.store(false);
    g_table.fill(nullptr);
}

bool HostTable::IsPresent()
{
    return g_present.load();
}

void* HostTable::Slot(std::size_t index)
{
    return IsPresent() && index > 0 && index < g_table.size() ? g_table[index] : nullptr;
}

Host::ModuleToken HostTable::Token()
{
    return IsPresent() ? reinterpret_cast<Host::ModuleToken>(g_table[0]) : 0;
}

} // namespace Binding
