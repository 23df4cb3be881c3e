#pragma once
// The draw attributes that an element sets for itself, or that the document creator
// resolves for it. Every "unset" value is -1 (the empty text for the font).
#include <cstdint>
#include <string>

struct TACDrawAttributes {
    // 0xRRGGBB. In an element's own record 0xFFFFFF means: keep the inherited colour.
    int32_t color = 0;
    double lineWidth = -1.0;
    // Line-type index.
    int16_t lineType = -1;
    double fontSize = -1.0;
    // Written by the document creator, never by readers.
    double scale = 0.0;
    // UTF-8.
    std::string fontFamily;
    // Pen index.
    int32_t pen = -1;
};
