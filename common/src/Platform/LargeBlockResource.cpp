#include "Platform/LargeBlockResource.h"

#include <new>

namespace Platform {

void* LargeBlockResource::do_allocate(size_t bytes, size_t alignment)
{
    // A mapped block starts on a 2 MB boundary; a heap block is aligned for any type.
    if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__ && bytes < kLargeBlockMapped)
        throw std::bad_alloc();
    return AllocateLargeBlock(bytes);
}

void LargeBlockResource::do_deallocate(void* block, size_t bytes, size_t)
{
    FreeLargeBlock(block, bytes);
}

} // namespace Platform
