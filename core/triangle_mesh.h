#pragma once
// A triangulated surface: vertices and triangles given by three vertex indices.
// The indices are not checked against the vertices; who indexes with them checks.
#include "core/vertex.h"

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace Vyk::cg {

template <typename V = vertex3d<double, double>, typename I = std::uint32_t>
struct triangle_mesh
{
    using vertex_type = V;
    using index_type = I;
    using triangle = std::array<I, 3>;

    std::vector<V> vertices;
    std::vector<triangle> triangles;
};

static_assert(sizeof(triangle_mesh<>::triangle) == 12 && std::is_trivially_copyable_v<triangle_mesh<>::triangle>);

} // namespace Vyk::cg
