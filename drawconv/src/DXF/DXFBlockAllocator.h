#pragma once
// The allocator of the large blocks a read keeps: the file's bytes and the pairs
// of each section, as large blocks (Platform/LargeBlockAllocator.h), so that
// filling a file's worth of pairs costs a few hundred page faults instead of tens
// of thousands.
#include "Platform/LargeBlockAllocator.h"

template <typename T>
using TDXFBlockAllocator = Platform::TLargeBlockAllocator<T>;
