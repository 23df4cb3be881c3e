#pragma once
// The fuzz targets a replay program holds: each target's entry point under its
// name (the file name of its source in fuzz/).
#include <cstddef>
#include <cstdint>

struct FuzzReplayTarget {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

extern const FuzzReplayTarget kFuzzReplayTargets[];
extern const size_t kFuzzReplayTargetCount;
