/*
 * Builds the host's pointers and handles out of MemoryManager blocks. A handle is two blocks: a
 * master block that holds one address, and the data block at that address. Resizing swaps the data
 * block, so the handle stays the same while an address read from it earlier goes stale. The live
 * count rises once both blocks exist and falls on disposal.
 */
#include "GS/Blocks.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Api/ErrorCodes.h"
#include "GS/MemoryManager.h"

namespace GS {

namespace {

// Handles made and not yet disposed of; a plain atomic needs no construction,
// so handles may be made while modules load and disposed of while they unload.
std::atomic<std::size_t> g_liveHandles{0};

} // namespace

GSPtr NewPtr(std::size_t size)
{
    return static_cast<GSPtr>(MemoryManager::Allocate(size, 0, true));
}

GSPtr NewClearPtr(std::size_t size)
{
    return static_cast<GSPtr>(MemoryManager::AllocateCleared(size));
}

std::size_t GetPtrSize(GSConstPtr pointer)
{
    return MemoryManager::SizeOf(pointer);
}

void DisposePtr(GSPtr pointer)
{
    MemoryManager::Free(pointer);
}

GSHandle NewHandle(std::size_t size)
{
    auto handle = static_cast<GSHandle>(MemoryManager::Allocate(sizeof(char*), 0, true));
    if (handle == nullptr)
        return nullptr;
    *handle = NewPtr(size);
    if (*handle == nullptr) {
        // Without a data block the master block goes back too, so a failed call leaves nothing
        // allocated or counted.
        MemoryManager::Free(handle);
        return nullptr;
    }
    ++g_liveHandles;
    return handle;
}

GSHandle NewClearHandle(std::size_t size)
{
    GSHandle handle = NewHandle(size);
    if (handle != nullptr)
        std::memset(*handle, 0, size);
    return handle;
}

GSHandle NewHandleFrom(const void* bytes, std::size_t size)
{
    GSHandle handle = NewHandle(size);
    // With size 0 `bytes` may be null, which memcpy does not permit even for zero bytes.
    if (handle != nullptr && size > 0)
        std::memcpy(*handle, bytes, size);
    return handle;
}

std::size_t GetHandleSize(GSConstHandle handle)
{
    return handle == nullptr ? 0 : GetPtrSize(*handle);
}

GSErrCode SetHandleSize(GSHandle handle, std::size_t size)
{
    if (handle == nullptr)
        return APIERR_BADPARS;
    // The new block is made before the old one is touched, so a failure leaves the handle intact.
    // Going from 4 to 10 bytes copies 4 and leaves 6 zero; going from 10 to 4 copies 4.
    GSPtr resized = NewClearPtr(size);
    if (resized == nullptr)
        return APIERR_MEMFULL;
    std::memcpy(resized, *handle, std::min(size, GetPtrSize(*handle)));
    DisposePtr(*handle);
    *handle = resized;
    return NoError;
}

void DisposeHandle(GSHandle handle)
{
    if (handle == nullptr)
        return;
    // The data block goes first, as its address is stored in the master block.
    DisposePtr(*handle);
    MemoryManager::Free(handle);
    --g_liveHandles;
}

std::size_t LiveHandles()
{
    return g_liveHandles.load();
}

} // namespace GS
