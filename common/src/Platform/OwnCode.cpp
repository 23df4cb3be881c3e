/*
 * Keeps a table of the executable address ranges of the own modules and tests addresses against
 * it. RefreshOwnCodeRanges walks the loaded modules with dl_iterate_phdr, CollectModule adds the
 * ranges of those that qualify, and the finished table is published through g_published, which
 * IsOwnCodeAddress reads without a lock. Until the first refresh no address counts as own.
 */
#include "Platform/OwnCode.h"

#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <mutex>
#include <string>

namespace Platform {
namespace {

struct CodeRange {
    uintptr_t begin;
    uintptr_t end;
};

// CollectModule leaves out ranges beyond this many; with a fixed size, filling or reading a table
// allocates nothing.
constexpr int MaxRanges = 64;

struct RangeTable {
    CodeRange ranges[MaxRanges];
    int count = 0;
};

// Two tables: the refresh fills the one not in use and then publishes it, so a
// signal handler reads a complete table (refreshes happen only when modules come
// or go, far too rarely for two of them to pass during one read).
RangeTable g_tables[2];
std::atomic<int> g_published{-1};
std::mutex g_refreshMutex;
unsigned long long g_seenLoads = ~0ull;
unsigned long long g_seenUnloads = ~0ull;

bool NameMarksOwnModule(std::string name)
{
    // Only the file name counts: a folder named korvex does not make the modules in it own.
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name.find("korvex") != std::string::npos;
}

std::string ProgramFile()
{
    char buffer[4096];
    // readlink writes no terminating zero, so the returned length sets the end.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

bool ModuleHoldsAddress(const dl_phdr_info* info, uintptr_t address)
{
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        uintptr_t begin = info->dlpi_addr + header.p_vaddr;
        if (header.p_type == PT_LOAD && address >= begin && address < begin + header.p_memsz)
            return true;
    }
    return false;
}

struct Collector {
    RangeTable* table;
    uintptr_t ownAddress;
    unsigned long long loads = 0;
    unsigned long long unloads = 0;
    bool countsOnly = false;
};

int CollectModule(dl_phdr_info* info, size_t size, void* data)
{
    auto* collector = static_cast<Collector*>(data);
    if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof(info->dlpi_subs)) {
        collector->loads = info->dlpi_adds;
        collector->unloads = info->dlpi_subs;
    }
    // A result other than 0 ends the walk; the counters are the same for each module, so the first
    // one is enough.
    if (collector->countsOnly)
        return 1;
    const char* name = info->dlpi_name;
    // The main program is listed with an empty name, so its file is looked up instead.
    bool own = ModuleHoldsAddress(info, collector->ownAddress)
        || NameMarksOwnModule(name != nullptr && name[0] != '\0' ? std::string(name) : ProgramFile());
    if (!own)
        return 0;
    RangeTable& table = *collector->table;
    for (int i = 0; i < info->dlpi_phnum && table.count < MaxRanges; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0)
            continue;
        uintptr_t begin = info->dlpi_addr + header.p_vaddr;
        table.ranges[table.count++] = CodeRange{begin, begin + header.p_memsz};
    }
    return 0;
}

} // namespace

void RefreshOwnCodeRanges()
{
    std::lock_guard<std::mutex> lock(g_refreshMutex);
    Collector counts{nullptr, 0};
    counts.countsOnly = true;
    dl_iterate_phdr(CollectModule, &counts);
    int published = g_published.load(std::memory_order_acquire);
    if (published >= 0 && counts.loads == g_seenLoads && counts.unloads == g_seenUnloads)
        return;

    // The first refresh (published is -1) fills table 0; after that 1 and 0 take turns.
    int next = published == 0 ? 1 : 0;
    RangeTable& table = g_tables[next];
    table.count = 0;
    Collector collector{&table, reinterpret_cast<uintptr_t>(&RefreshOwnCodeRanges)};
    dl_iterate_phdr(CollectModule, &collector);
    // Taken from the walk that filled the table, so the counters match its contents even when a
    // module came between the two walks.
    g_seenLoads = collector.loads;
    g_seenUnloads = collector.unloads;
    // Release pairs with the acquire in IsOwnCodeAddress: a reader that sees the new index also
    // sees the filled ranges.
    g_published.store(next, std::memory_order_release);
}

bool IsOwnCodeAddress(const void* address)
{
    int published = g_published.load(std::memory_order_acquire);
    if (published < 0)
        return false;
    const RangeTable& table = g_tables[published];
    auto value = reinterpret_cast<uintptr_t>(address);
    for (int i = 0; i < table.count; ++i) {
        if (value >= table.ranges[i].begin && value < table.ranges[i].end)
            return true;
    }
    return false;
}

} // namespace Platform
