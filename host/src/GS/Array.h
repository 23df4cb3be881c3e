/*
 * Puts the host's method names over a std::vector, which alone holds the elements and decides
 * growth, cost and element lifetime. Indices reach the vector unchecked. A call that adds or
 * removes elements may leave earlier references and iterators dangling.
 */
#pragma once
// The host's growable array. Sizes are counted in elements; indices start at 0.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace GS {

template <typename T>
class Array {
public:
    Array() = default;
    Array(std::initializer_list<T> items) : m_items(items) {}

    void Push(const T& item) { m_items.push_back(item); }
    void Push(T&& item) { m_items.push_back(std::move(item)); }
    // `index` may equal GetSize(), which appends; the elements from `index` on move up by one.
    void Insert(std::size_t index, const T& item) { m_items.insert(m_items.begin() + index, item); }
    // `index` must be below GetSize(); the end position is not allowed here.
    void Delete(std::size_t index) { m_items.erase(m_items.begin() + index); }
    void Clear() { m_items.clear(); }

    std::size_t GetSize() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }
    bool Contains(const T& item) const { return std::find(m_items.begin(), m_items.end(), item) != m_items.end(); }

    T& operator[](std::size_t index) { return m_items[index]; }
    const T& operator[](std::size_t index) const { return m_items[index]; }
    // Needs a non-empty array.
    T& GetLast() { return m_items.back(); }

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    bool operator==(const Array& other) const = default;

private:
    std::vector<T> m_items;
};

} // namespace GS
