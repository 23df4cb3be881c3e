#pragma once
// ASCII-only case mapping of single characters or units: only 'A' to 'Z' and
// 'a' to 'z' change; every other value, including all values above 127, stays.

template <typename Unit>
constexpr Unit AsciiLower(Unit unit)
{
    return (unit >= Unit('A') && unit <= Unit('Z')) ? Unit(unit + ('a' - 'A')) : unit;
}

template <typename Unit>
constexpr Unit AsciiUpper(Unit unit)
{
    return (unit >= Unit('a') && unit <= Unit('z')) ? Unit(unit - ('a' - 'A')) : unit;
}
