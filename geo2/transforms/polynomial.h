#pragma once
// Two-variable polynomials that give a pair of corrections: the general form
// of degree 2 to 6 (terms by total degree, u^k down to v^k), the tensor form
// sum A[i(N+1)+j] u^i v^j, and the offset the polynomial operation moves its
// points by first. z passes through every polynomial unchanged. None has an
// inverse: the reverse direction is the operation's iteration. apply never
// fails or allocates.
#include "geo2/operations/geo_error.h"
#include "geo2/operations/transform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Vyk::geo2 {

// Polynomial families, kept in the variant of transformation_polynomial.
namespace polynomial_family {
inline constexpr std::int32_t general = 0;
inline constexpr std::int32_t reversible = 1;
inline constexpr std::int32_t complex = 2;
inline constexpr std::int32_t madrid_ed50 = 3;
inline constexpr std::int32_t ireland = 1041;
} // namespace polynomial_family

// Coefficients per set for a family and degree; 0 for an unknown family.
std::int32_t polynomial_coefficient_count(std::int32_t kind, std::int32_t degree);
// The degree a count of coefficients means; 0 for an unknown family, -1 for
// a count below 1 in the general family.
std::int32_t polynomial_degree_from_count(std::int32_t kind, std::int32_t count);
// Where the coefficient of u^i v^j sits (r the row length of the tensor
// form); 0 for a family without such a rule.
std::int32_t polynomial_term_index(std::int32_t kind, std::int32_t row_length, std::int32_t i, std::int32_t j);

// The general form of degree N: (N+1)(N+2)/2 coefficients per set.
template <int N>
class general_polynomial : public transform
{
public:
    static constexpr std::size_t count = static_cast<std::size_t>((N + 1) * (N + 2) / 2);
    general_polynomial(const std::array<double, count>& a, const std::array<double, count>& b) : a_(a), b_(b) {}
    // The first count values of each; the caller sees that they are there.
    general_polynomial(const double* a, const double* b)
    {
        for (std::size_t k = 0; k < count; ++k) {
            a_[k] = a[k];
            b_[k] = b[k];
        }
    }
    point3 apply(const point3& in) override
    {
        double up[N + 1];
        double vp[N + 1];
        up[0] = 1.0;
        vp[0] = 1.0;
        for (int k = 1; k <= N; ++k) {
            up[k] = up[k - 1] * in.x;
            vp[k] = vp[k - 1] * in.y;
        }
        double first = 0.0;
        double second = 0.0;
        std::size_t t = 0;
        for (int k = 0; k <= N; ++k) {
            for (int j = 0; j <= k; ++j, ++t) {
                const double term = up[k - j] * vp[j];
                first += a_[t] * term;
                second += b_[t] * term;
            }
        }
        return {first, second, in.z};
    }
    std::unique_ptr<transform> clone() const override { return std::make_unique<general_polynomial>(*this); }
    // Throws geo_error "geo2::polynomial_N has NO inverse".
    std::unique_ptr<transform> inverse() const override
    {
        throw geo_error("geo2::polynomial_" + std::to_string(N) + " has NO inverse");
    }
    const std::type_info& type() const override { return typeid(general_polynomial); }
    std::uint32_t tag() const override
    {
        return (make_tag("pol0") & 0xFFFFFF00u) | static_cast<std::uint32_t>('0' + N);
    }
    const std::array<double, count>& a() const { return a_; }
    const std::array<double, count>& b() const { return b_; }

private:
    std::array<double, count> a_{};
    std::array<double, count> b_{};
};

using polynomial_2 = general_polynomial<2>;
using polynomial_3 = general_polynomial<3>;
using polynomial_4 = general_polynomial<4>;
using polynomial_5 = general_polynomial<5>;
using polynomial_6 = general_polynomial<6>;

// The tensor form of degree N: (N+1)^2 coefficients per set, powers of v
// running fastest.
template <int N>
class polynomial : public transform
{
public:
    static constexpr std::size_t count = static_cast<std::size_t>((N + 1) * (N + 1));
    // The first count values of each; the caller sees that they are there.
    polynomial(const double* a, const double* b)
    {
        for (std::size_t k = 0; k < count; ++k) {
            a_[k] = a[k];
            b_[k] = b[k];
        }
    }
    point3 apply(const point3& in) override
    {
        double vp[N + 1];
        vp[0] = 1.0;
        for (int k = 1; k <= N; ++k)
            vp[k] = vp[k - 1] * in.y;
        double first = 0.0;
        double second = 0.0;
        double ui = 1.0;
        for (int i = 0; i <= N; ++i) {
            double row_a = 0.0;
            double row_b = 0.0;
            for (int j = 0; j <= N; ++j) {
                row_a += a_[static_cast<std::size_t>(i * (N + 1) + j)] * vp[j];
                row_b += b_[static_cast<std::size_t>(i * (N + 1) + j)] * vp[j];
            }
            first += row_a * ui;
            second += row_b * ui;
            ui *= in.x;
        }
        return {first, second, in.z};
    }
    std::unique_ptr<transform> clone() const override { return std::make_unique<polynomial>(*this); }
    // Throws geo_error "geo2::polynomial has NO inverse".
    std::unique_ptr<transform> inverse() const override { throw geo_error("geo2::polynomial has NO inverse"); }
    const std::type_info& type() const override { return typeid(polynomial); }
    std::uint32_t tag() const override { return make_tag("poln"); }

private:
    std::array<double, count> a_{};
    std::array<double, count> b_{};
};

// (x, y, z) + (dx, dy, dz).
class offset : public transform
{
public:
    offset(double dx, double dy, double dz) : d_{dx, dy, dz} {}
    point3 apply(const point3& in) override { return {in.x + d_.x, in.y + d_.y, in.z + d_.z}; }
    std::unique_ptr<transform> clone() const override { return std::make_unique<offset>(*this); }
    // The three values negated.
    std::unique_ptr<transform> inverse() const override { return std::make_unique<offset>(-d_.x, -d_.y, -d_.z); }
    const std::type_info& type() const override { return typeid(offset); }
    std::uint32_t tag() const override { return make_tag("shft"); }

private:
    point3 d_;
};

// A new offset. Throws std::bad_alloc.
std::unique_ptr<transform> make_offset(double dx, double dy, double dz);
// A polynomial_N (2 to 6) from the first (N+1)(N+2)/2 values of each set;
// empty for another degree or a set shorter than that.
std::unique_ptr<transform> make_general_polynomial(std::int32_t degree, std::span<const double> a,
                                                   std::span<const double> b);
// A polynomial<N> (2 to 6) from the first (N+1)^2 values of each set; empty
// for another degree or a set shorter than that.
std::unique_ptr<transform> make_tensor_polynomial(std::int32_t degree, std::span<const double> a,
                                                  std::span<const double> b);

} // namespace Vyk::geo2
