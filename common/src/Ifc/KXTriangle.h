#pragma once
// One triangle of a terrain mesh's triangulation: nineteen 32-bit integers that
// name its vertices by their indices into the mesh's point list.
#include <cstdint>

struct KXTriangleEdge {
    int32_t from = 0;
    int32_t to = 0;
    int32_t extra = -1; // carries no meaning; always -1
};

struct KXTriangle {
    // (a, b), (b, c), (c, a) for the triangle (a, b, c).
    KXTriangleEdge edges[3];
    // The triangle's position i in its list.
    int32_t index = 0;
    // 3i, 3i + 1, 3i + 2.
    int32_t edge_ids[3] = {0, 0, 0};
    // a, b, c, clockwise in plan (x to the right, y up).
    int32_t vertices[3] = {0, 0, 0};
    int32_t flags[3] = {1, 1, 1};
};

static_assert(sizeof(KXTriangle) == 19 * sizeof(int32_t));
