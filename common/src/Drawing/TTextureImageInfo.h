#pragma once
// One placed picture, which the document creator collects for the host side.
#include <string>

struct TTextureImageInfo {
    double centerX = 0.0;
    double centerY = 0.0;
    double cornerX = 0.0;
    double cornerY = 0.0;
    double originX = 0.0;
    double originY = 0.0;
    double width = 0.0;
    double height = 0.0;
    double angle = 0.0;
    std::wstring path;
};
