#pragma once
// Plain points as geometry files store them: doubles, no padding, so that
// arrays of them are read straight from a little-endian file.
#include <bit>
#include <type_traits>

namespace Vyk {

template <typename T = double>
struct vertex
{
    T x{};
    T y{};
};

template <typename T = double, typename Z = double>
struct vertex3d : vertex<T>
{
    Z z{};
};

static_assert(std::endian::native == std::endian::little, "vertices are read straight from little-endian files");
// A vertex3d that extends vertex is not standard layout, so only size and copyability are pinned.
static_assert(sizeof(vertex<double>) == 16 && std::is_trivially_copyable_v<vertex<double>>);
static_assert(sizeof(vertex3d<double, double>) == 24 && std::is_trivially_copyable_v<vertex3d<double, double>>);

} // namespace Vyk
