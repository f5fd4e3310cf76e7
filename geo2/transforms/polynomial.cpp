/*
 * Relates polynomial degrees to coefficient counts and positions for each family, and turns a
 * degree known only at run time into a class with that degree fixed at compile time. The factories
 * return null when the degree or the coefficient arrays do not fit, so callers must test the
 * result.
 */
#include "geo2/transforms/polynomial.h"

#include <cmath>
#include <type_traits>

namespace Vyk::geo2 {

// For degree 3 the general family needs 4 * 5 / 2 = 10 coefficients, ireland 4 * 4 = 16 and
// complex 2 * 3 = 6.
std::int32_t polynomial_coefficient_count(std::int32_t kind, std::int32_t degree)
{
    switch (kind) {
    case polynomial_family::general:
    case polynomial_family::reversible: return (degree + 1) * (degree + 2) / 2;
    case polynomial_family::complex: return 2 * degree;
    case polynomial_family::madrid_ed50: return 5;
    case polynomial_family::ireland: return (degree + 1) * (degree + 1);
    default: return 0;
    }
}

std::int32_t polynomial_degree_from_count(std::int32_t kind, std::int32_t count)
{
    switch (kind) {
    case polynomial_family::general:
    case polynomial_family::reversible:
        if (count < 0)
            return -1;
        // Solves the triangular count for the degree, rounding down to the last complete one: 10
        // gives (9 - 3) / 2 = 3, 12 also gives 3, and 0 gives -1.
        return (static_cast<std::int32_t>(std::floor(std::sqrt(8.0 * count + 1.0))) - 3) / 2;
    case polynomial_family::complex: return count / 2;
    case polynomial_family::madrid_ed50: return 1;
    case polynomial_family::ireland:
        if (count < 0)
            return -1;
        return static_cast<std::int32_t>(std::floor(std::sqrt(static_cast<double>(count)))) - 1;
    default: return 0;
    }
}

std::int32_t polynomial_term_index(std::int32_t kind, std::int32_t row_length, std::int32_t i, std::int32_t j)
{
    switch (kind) {
    case polynomial_family::general:
    // Orders terms by total degree, then by falling i: (0,0), (1,0), (0,1) map to 0, 1, 2.
    // row_length matters only to ireland.
    case polynomial_family::reversible: return (i + j + 1) * (i + j + 2) / 2 - i - 1;
    case polynomial_family::ireland: return j + row_length * i;
    default: return 0;
    }
}

std::unique_ptr<transform> make_offset(double dx, double dy, double dz)
{
    return std::make_unique<offset>(dx, dy, dz);
}

namespace polynomial_detail {

template <template <int> class Form>
std::unique_ptr<transform> make_of_degree(std::int32_t degree, std::span<const double> a, std::span<const double> b)
{
    auto make = [&](auto tag) -> std::unique_ptr<transform> {
        using type = Form<decltype(tag)::value>;
        // Checked first because the constructor gets bare pointers without lengths; longer spans
        // are accepted.
        if (a.size() < type::count || b.size() < type::count)
            return nullptr;
        return std::make_unique<type>(a.data(), b.data());
    };
    switch (degree) {
    case 2: return make(std::integral_constant<int, 2>{});
    case 3: return make(std::integral_constant<int, 3>{});
    case 4: return make(std::integral_constant<int, 4>{});
    case 5: return make(std::integral_constant<int, 5>{});
    case 6: return make(std::integral_constant<int, 6>{});
    default: return nullptr;
    }
}

} // namespace polynomial_detail

std::unique_ptr<transform> make_general_polynomial(std::int32_t degree, std::span<const double> a,
                                                   std::span<const double> b)
{
    return polynomial_detail::make_of_degree<general_polynomial>(degree, a, b);
}

std::unique_ptr<transform> make_tensor_polynomial(std::int32_t degree, std::span<const double> a,
                                                  std::span<const double> b)
{
    return polynomial_detail::make_of_degree<polynomial>(degree, a, b);
}

} // namespace Vyk::geo2
