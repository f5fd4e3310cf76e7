#pragma once
// Whether a node value of a grid may take part in an interpolation, and the
// reader of the hexadecimal model identifiers. Every interpolating grid owns
// exactly one check; the shifts and operations choose it.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace Vyk::geo2 {

// Accepts every value. None of the checks fails: a value is rejected by a false result.
class grid_data_check
{
public:
    grid_data_check() = default;
    grid_data_check(const grid_data_check&) = default;
    grid_data_check& operator=(const grid_data_check&) = default;
    virtual ~grid_data_check() = default;
    // The check itself; the argument is not used.
    virtual grid_data_check& self(int) { return *this; }
    // A heap copy owned by the caller. Throws std::bad_alloc.
    virtual std::unique_ptr<grid_data_check> clone() const { return std::make_unique<grid_data_check>(*this); }
    virtual bool is_valid(double x, double y) const { return is_valid(x) && is_valid(y); }
    virtual bool is_valid(double) const { return true; }
};

// Rejects values within 0.0001 of the null value; a NaN counts as valid.
class grid_mask_check : public grid_data_check
{
public:
    explicit grid_mask_check(double mask) : mask_value_(mask) {}
    std::unique_ptr<grid_data_check> clone() const override { return std::make_unique<grid_mask_check>(*this); }
    bool is_valid(double x, double y) const override;
    bool is_valid(double value) const override;
    virtual void assign(const grid_mask_check& other) { *this = other; }
    virtual double factor() const { return factor_; }
    virtual double mask_value() const { return mask_value_; }
    // A factor of exactly 0 counts as 1; the mask value is scaled by it.
    virtual void apply_factor(double factor);

private:
    double factor_ = 1.0;
    double mask_value_;
};

// Rejects values outside closed ranges: x limits for scalars and first
// components, y limits for second components.
class grid_min_max_check : public grid_data_check
{
public:
    // Each range ordered so that its minimum is the smaller; factors 1.
    grid_min_max_check(double x_min, double x_max, double y_min, double y_max);
    std::unique_ptr<grid_data_check> clone() const override { return std::make_unique<grid_min_max_check>(*this); }
    bool is_valid(double x, double y) const override;
    bool is_valid(double value) const override;
    virtual void assign(const grid_min_max_check& other) { *this = other; }
    virtual std::pair<double, double> factors() const { return factors_; }
    virtual std::pair<double, double> minimums() const { return minimums_; }
    virtual std::pair<double, double> maximums() const { return maximums_; }
    // Factors of exactly 0 count as 1; limits scaled, then reordered.
    virtual void apply_factors(double x_factor, double y_factor);

private:
    std::pair<double, double> factors_{1.0, 1.0};
    std::pair<double, double> minimums_;
    std::pair<double, double> maximums_;
};

class hex_error : public std::runtime_error
{
public:
    hex_error() : std::runtime_error("illegal character in hex conversion") {}
    hex_error(const hex_error&) = default;
    ~hex_error() override = default;
};

// 128 bits as two halves, low half first.
struct hex_number
{
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const hex_number&) const = default;
};

// The text's hexadecimal digits as one 128-bit value (more than 32 digits keep
// the last 32; an empty text gives 0). Throws hex_error at the first character
// that is not a hexadecimal digit.
hex_number read_hex_number(std::string text);

} // namespace Vyk::geo2
