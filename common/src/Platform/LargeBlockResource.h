#pragma once
// A memory resource that hands out large blocks (Platform/LargeBlocks.h), for a
// std::pmr::monotonic_buffer_resource to carve many small objects from: objects
// made one by one over a long time then fill a few mapped blocks (on huge pages
// where the system allows) instead of fresh heap pages, one page fault each
// 4 KB.
#include <memory_resource>

#include "Library/DLLExport.h"
#include "Platform/LargeBlocks.h"

namespace Platform {

class DLLExport LargeBlockResource final : public std::pmr::memory_resource {
private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* block, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

} // namespace Platform
