#pragma once
// One sill or head height of an opening, measured three ways.

struct TOpeningLevels {
    double nominal = 0.0;
    double reveal = 0.0;
    double opposite = 0.0;
};
