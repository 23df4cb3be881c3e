#pragma once
// One entry of a sandwich list of the material database. Strings are UTF-8.
#include <cstdint>
#include <string>

struct CompositeStructWrapper {
    int32_t id = 0;
    std::string korvexId;
    std::string name;
};
