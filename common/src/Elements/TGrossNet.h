#pragma once
// A gross and a net value, held in the memory order net, gross.
#include <utility>

struct TGrossNet {
    // Takes the gross value first.
    void Set(double grossValue, double netValue)
    {
        gross = grossValue;
        net = netValue;
    }
    // Exchanges both values with the other pair.
    void Swap(TGrossNet& other)
    {
        std::swap(net, other.net);
        std::swap(gross, other.gross);
    }

    double net = 0.0;
    double gross = 0.0;
};
