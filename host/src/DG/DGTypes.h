#pragma once
// Coordinates, rectangles and colours of the dialog library. Coordinates are the
// library's 16-bit units; a rectangle spans [left, right) by [top, bottom).
#include <compare>

namespace DG {

struct Point {
    short x = 0;
    short y = 0;
    bool operator==(const Point& other) const = default;
};

struct Rect {
    short left = 0;
    short top = 0;
    short right = 0;
    short bottom = 0;

    short GetWidth() const { return static_cast<short>(right - left); }
    short GetHeight() const { return static_cast<short>(bottom - top); }
    bool operator==(const Rect& other) const = default;
};

struct Color {
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    bool operator==(const Color& other) const = default;
};

// What an item is; a script names items by kind and by their order among the
// items of that kind.
enum class ItemKind { Button, LeftText, MultiLineEdit, TextEdit, PasswordEdit, CheckBox, UserItem, IconButton };

} // namespace DG
