#pragma once
// The triangles of a terrain mesh's triangulation in compact form: the three
// vertex indices of each, 12 bytes a triangle, in one array (a large block: a
// million points give 24 MB). Every other member of a triangle's KXTriangle record
// follows from its position and its vertices, so the record is made when a
// triangle is read; a list of records would take 76 bytes a triangle, about 150
// bytes a point.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "Ifc/KXTriangle.h"
#include "Platform/LargeBlockAllocator.h"

class KXTriangleList {
public:
    using Corners = std::array<int32_t, 3>;
    using CornerArray = Platform::TLargeBlockVector<Corners>;

    // Reads the triangles in order, each as its KXTriangle record.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = KXTriangle;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = KXTriangle;

        const_iterator(const KXTriangleList& list, size_t position) : m_list(&list), m_position(position) {}
        KXTriangle operator*() const { return (*m_list)[m_position]; }
        const_iterator& operator++()
        {
            ++m_position;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_position;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_position == other.m_position; }

    private:
        const KXTriangleList* m_list;
        size_t m_position;
    };

    size_t size() const { return m_corners.size(); }
    bool empty() const { return m_corners.empty(); }
    // The record of the triangle at `position`: edges (a, b), (b, c), (c, a), its
    // position as index, edge ids 3i to 3i + 2, vertices a, b, c and flags 1.
    KXTriangle operator[](size_t position) const
    {
        const auto [a, b, c] = m_corners[position];
        const auto index = static_cast<int32_t>(position);
        KXTriangle triangle;
        triangle.edges[0] = KXTriangleEdge{a, b, -1};
        triangle.edges[1] = KXTriangleEdge{b, c, -1};
        triangle.edges[2] = KXTriangleEdge{c, a, -1};
        triangle.index = index;
        for (int32_t k = 0; k < 3; ++k)
            triangle.edge_ids[k] = 3 * index + k;
        triangle.vertices[0] = a;
        triangle.vertices[1] = b;
        triangle.vertices[2] = c;
        return triangle;
    }
    const_iterator begin() const { return {*this, 0}; }
    const_iterator end() const { return {*this, size()}; }
    // The records as a list of their own (76 bytes a triangle), for a caller that
    // wants them so.
    operator std::vector<KXTriangle>() const { return {begin(), end()}; }

    // The vertices of every triangle, in order.
    const CornerArray& GetCorners() const { return m_corners; }

    void Reserve(size_t count) { m_corners.reserve(count); }
    void Add(int32_t a, int32_t b, int32_t c) { m_corners.push_back({a, b, c}); }
    void Clear() { m_corners = {}; }

private:
    CornerArray m_corners;
};
