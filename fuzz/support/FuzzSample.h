#pragma once
// Checks that cost far more than the input's parsing (a large output written and
// read back) run while fuzzing for a sample of the inputs only, and in a replay
// program (the CI replay of the seeds and crash inputs) for every input.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// Part of libFuzzer's driver: present in a fuzzing program, absent (null) in a
// replay program.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) __attribute__((weak));

// True for every input in a replay; while fuzzing for one input in `oneIn`, chosen
// by the input's bytes, so that a finding reproduces when libFuzzer runs the input
// alone.
inline bool FuzzSampled(const uint8_t* data, size_t size, size_t oneIn)
{
    if (&LLVMFuzzerMutate == nullptr)
        return true;
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data), size)) % oneIn == 0;
}
