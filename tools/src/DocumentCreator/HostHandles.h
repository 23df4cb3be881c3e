#pragma once
// Typed host handles for memos: zero-filled, of a number of items.
#include <cstddef>

#include "GS/Blocks.h"

template <typename T>
T** NewItemsHandle(std::size_t count)
{
    return reinterpret_cast<T**>(GS::NewClearHandle(count * sizeof(T)));
}

// Releases the memo's handles when the scope ends.
struct API_ElementMemo;
class ScopedMemo {
public:
    explicit ScopedMemo(API_ElementMemo& memo) : m_memo(memo) {}
    ~ScopedMemo();
    ScopedMemo(const ScopedMemo&) = delete;
    ScopedMemo& operator=(const ScopedMemo&) = delete;

private:
    API_ElementMemo& m_memo;
};
