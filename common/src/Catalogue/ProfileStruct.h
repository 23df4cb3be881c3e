#pragma once
// A profile of the catalogue: its name, index, flags, type bits and vector image.
// The image is shared by every copy of the profile and lives as long as any copy
// (or the reader that made it) holds it, so a copied profile stays usable after
// its source is gone. Strings are UTF-8.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Drawing/CACDocument.h"

struct ProfileStruct {
    // Flags: exactly one of these, or 0.
    static constexpr int32_t kHatchAngle = 1;
    static constexpr int32_t kCore = 2;
    static constexpr int32_t kFinish = 32;
    static constexpr int32_t kHatchFit = 64;

    std::string name;
    int32_t index = 0; // 16-bit
    int32_t flags = 0; // 16-bit
    // Bits 0, 2 and 1 of the catalogue's profile type, in the order in which the
    // host's profile definition takes them.
    bool typeBit0 = false;
    bool typeBit2 = false;
    bool typeBit1 = false;
    // The attributes of the vector image's first element, name to value.
    std::map<std::string, std::string> imageAttributes;
    // The vector image, a drawing document named "VectorImage"; null when none.
    std::shared_ptr<CACDocument> image;
};
