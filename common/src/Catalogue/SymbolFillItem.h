#pragma once
// An item of a symbol fill: a line or an arc, told apart by its kind. A fill holds
// its items by pointer and deletes them through this base.
#include <cstdint>

struct SymbolFillItem {
    static constexpr int32_t kArc = 0;
    static constexpr int32_t kLine = 1;

    explicit SymbolFillItem(int32_t kind) : kind(kind) {}
    virtual ~SymbolFillItem() = default;

    int32_t kind;
};
