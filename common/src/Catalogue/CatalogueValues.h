#pragma once
// Small values of the catalogue records: a colour as three doubles from 0 to 1, and
// a 2D point or vector.

struct ColorRGB {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};

struct Point2D {
    double x = 0.0;
    double y = 0.0;
};
