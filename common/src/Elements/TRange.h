#pragma once
// A range of doubles: minimum, then maximum.

struct TRange {
    // Stores both ends, the smaller one as the minimum.
    void Set(double a, double b)
    {
        min = a > b ? b : a;
        max = a > b ? a : b;
    }
    // Sets both ends to the value.
    TRange& operator=(double value)
    {
        min = max = value;
        return *this;
    }

    double min = 0.0;
    double max = 0.0;
};
