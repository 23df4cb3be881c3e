#pragma once
// The host's GUID record: 16 bytes in the memory layout of a Windows GUID (a
// 32-bit, two 16-bit fields in the machine's byte order, then 8 bytes). Add-ons
// pack these 16 bytes into command parameters as they lie in memory.
#include <compare>

#include "GS/GSTypes.h"

struct API_Guid {
    UInt32 time_low = 0;
    UInt16 time_mid = 0;
    UInt16 time_hi_and_version = 0;
    UInt8 clock_and_node[8] = {};

    bool operator==(const API_Guid& other) const = default;
    auto operator<=>(const API_Guid& other) const = default;
};

static_assert(sizeof(API_Guid) == 16, "the host's GUID record is 16 bytes");
