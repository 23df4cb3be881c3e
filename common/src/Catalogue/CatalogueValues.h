#pragma once
// Small values of the catalogue records: a colour as three doubles from 0 to 1, and
// a 2D point or vector; a colour component as a byte.

struct ColorRGB {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};

// A colour component (0 to 1) times 255, cut toward zero. One outside that range
// is the nearest end (0 or 255), one that is not a number 0: components come from
// files and hosts, and a cast of a value that no integer holds is undefined.
inline int ColorComponentByte(double component)
{
    const double scaled = component * 255.0;
    if (!(scaled > 0.0))
        return 0;
    return scaled >= 255.0 ? 255 : static_cast<int>(scaled);
}

struct Point2D {
    double x = 0.0;
    double y = 0.0;
};
