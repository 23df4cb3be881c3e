#pragma once
// How many items of a host handle its real size holds: walks through host arrays
// stop there whatever a record's count says.
#include <cstddef>

#include "GS/Blocks.h"

template <typename T>
std::size_t HandleItemCount(T** handle)
{
    return handle == nullptr ? 0 : GS::GetHandleSize(reinterpret_cast<GSConstHandle>(handle)) / sizeof(T);
}

// True when the handle holds at least `count` items (a negative count never fits).
template <typename T>
bool HandleHolds(T** handle, long long count)
{
    return count >= 0 && static_cast<std::size_t>(count) <= HandleItemCount(handle);
}
