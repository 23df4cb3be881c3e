#pragma once
// The operating system's cryptographically secure random source. Everything that
// serves as a secret (tokens, salts, keys, ids) takes its bytes from here.
#include <cstddef>
#include <cstdint>
#include <span>

#include "Library/DLLExport.h"

namespace Platform {

// Fills the buffer completely; throws std::runtime_error when the source fails.
DLLExport void SecureRandomBytes(void* buffer, size_t size);

// A uniformly distributed value in [0, bound) (bound > 0), without modulo bias.
DLLExport uint32_t SecureRandomBelow(uint32_t bound);

// Fills `values` with such values, drawn from the source in one call (plus one per
// value drawn again): a text of random characters costs one system call, not one
// per character.
DLLExport void SecureRandomBelow(uint32_t bound, std::span<uint32_t> values);

} // namespace Platform
