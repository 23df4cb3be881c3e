#pragma once
// A table of names indexed by an enumeration's values 0 to N - 1, with lookups in
// both directions; shared by the element and the attribute type names.
#include <array>
#include <cstddef>
#include <string>

#include "Library/utils.h"

template <size_t N>
class TypeNames {
public:
    explicit constexpr TypeNames(const std::array<const char*, N>& names) : m_names(names) {}

    // The name of the value; "error" outside 0 to N - 1.
    const char* ToString(long long value) const
    {
        return value >= 0 && value < static_cast<long long>(N) ? m_names[value] : "error";
    }
    // The value whose name is the lowered text, 0 when none is.
    int FromString(const std::string& name) const
    {
        const std::string lowered = CUtils::ToLowerCase(name);
        for (size_t value = 0; value < N; ++value) {
            if (lowered == m_names[value])
                return static_cast<int>(value);
        }
        return 0;
    }

private:
    std::array<const char*, N> m_names;
};
