#pragma once
// The size of one side of a door or window reveal.

struct TSizePair {
    double height = 0.0;
    double width = 0.0;
};
