/*
 * Presents one or two grid loaders as a single source of x and y values per node. With one file a
 * single loader yields both components; with two files the first loader yields x and the second y.
 * A create call must come first, then initialize or read_headers prepares the loaders, and the
 * read functions fetch the values. Layout, subgrid and ellipsoid queries are answered by the first
 * loader alone, so a pair of files is treated as having the same layout. Without a loader the
 * simple queries return zero, empty or false, while limits, ellipsoids, initialize and the reads
 * throw geo_error.
 */
#include "geo2/grids/grid_2d_loader.h"

#include "geo2/grids/loader_registry.h"
#include "geo2/operations/geo_error.h"

#include <cmath>

namespace Vyk::geo2 {

namespace grid_2d_loader_detail {
// Both differences must lie strictly below the tolerance, so a tolerance of 0 matches nothing, not
// even equal ellipsoids. With 0.001, differences of 0.0005 in a() and 0.002 in b() do not match.
bool ellipsoid_close(const ellipsoid& a, const ellipsoid& b, double tolerance)
{
    return tolerance > std::fabs(a.a() - b.a()) && tolerance > std::fabs(a.b() - b.b());
}
} // namespace grid_2d_loader_detail

grid_2d_loader::grid_2d_loader(const grid_2d_loader& other)
    : first_(other.first_ ? other.first_->clone() : nullptr), second_(other.second_ ? other.second_->clone() : nullptr)
{
}

grid_2d_loader& grid_2d_loader::operator=(const grid_2d_loader& other)
{
    if (this != &other) {
        // Both clones are made before the old loaders go, so a clone that throws leaves this
        // object unchanged.
        auto first = other.first_ ? other.first_->clone() : nullptr;
        auto second = other.second_ ? other.second_->clone() : nullptr;
        reset();
        first_ = std::move(first);
        second_ = std::move(second);
    }
    return *this;
}

grid_2d_loader::~grid_2d_loader()
{
    reset();
}

void grid_2d_loader::reset()
{
    second_.reset();
    first_.reset();
}

void grid_2d_loader::create(const std::string& format, const std::string& file_name)
{
    reset();
    // An empty name is not an error: the object simply ends up without a loader, and the format is
    // not looked up.
    if (file_name.empty())
        return;
    auto made = loader_registry::instance().create_grid_loader(format);
    // The old loaders are already gone here, so after this exception the object is empty.
    if (made == nullptr)
        throw geo_error("grid_2d_loader::create - Could not create loader for format: '" + format + "'");
    made->set_file_name(file_name);
    first_ = std::move(made);
}

void grid_2d_loader::create(const std::string& format, const std::string& first_name, const std::string& second_name)
{
    // A missing second name means one file for both components. A missing first name leaves no
    // loader at all, even if a second name was given.
    if (first_name.empty() || second_name.empty()) {
        create(format, first_name);
        return;
    }
    create(format, first_name);
    // The first name is not empty here, so create has either set first_ or thrown. Cloning keeps
    // the format the same, and only the file name differs.
    auto second = first_->clone();
    second->set_file_name(second_name);
    second_ = std::move(second);
}

void grid_2d_loader::init()
{
    if (first_)
        first_->init();
    if (second_)
        second_->init();
}

bool grid_2d_loader::initialize(std::uint16_t flags, const scale3& scale, double null)
{
    if (!first_)
        throw geo_error("grid_2d_loader::initialize - No loader exists for grid file!");
    if (second_) {
        // Each file holds one component, so the first loader takes scale.x and the second scale.y.
        // Both are prepared with the first loader's record size.
        first_->set_unit_scale(flags, &scale.x, &null);
        first_->prepare(first_->record_size());
        second_->set_unit_scale(flags, &scale.y, &null);
        return second_->prepare(first_->record_size());
    }
    first_->set_units(flags, scale, &null);
    // One loader has to supply two values per node, hence twice the record size: a record_size()
    // of 4 prepares with 8.
    return first_->prepare(2 * first_->record_size());
}

// Uses the same record sizes as initialize but sets no units, scale or null value, and does
// nothing when there is no loader.
void grid_2d_loader::read_headers()
{
    if (!first_)
        return;
    if (second_) {
        first_->prepare(first_->record_size());
        second_->prepare(first_->record_size());
        return;
    }
    first_->prepare(2 * first_->record_size());
}

void grid_2d_loader::select_subgrid(std::uint32_t index)
{
    if (first_)
        first_->select_subgrid(index);
    if (second_)
        second_->select_subgrid(index);
}

void grid_2d_loader::set_window_edge(std::uint32_t cells)
{
    if (first_)
        first_->set_window_edge(cells);
    if (second_)
        second_->set_window_edge(cells);
}

void grid_2d_loader::take_loaded_state(const grid_2d_loader& other)
{
    // State passes only between loaders in the same position; one without a counterpart in the
    // other object is left as it is.
    if (first_ && other.first_)
        first_->take_loaded_state(*other.first_);
    if (second_ && other.second_)
        second_->take_loaded_state(*other.second_);
}

void grid_2d_loader::take_whole_read()
{
    if (first_)
        first_->take_whole_read();
    if (second_)
        second_->take_whole_read();
}

bool grid_2d_loader::is_loaded() const
{
    if (!first_)
        return false;
    // With two files, x and y must both be loaded before the whole counts as loaded.
    return second_ ? first_->loaded && second_->loaded : first_->loaded;
}

bool grid_2d_loader::is_windowed() const { return first_ && first_->windowed; }
std::int32_t grid_2d_loader::subgrid_count() const { return first_ ? first_->subgrid_count : 0; }
std::uint16_t grid_2d_loader::kind() const { return first_ ? first_->kind_flags : 0; }
std::uint32_t grid_2d_loader::columns() const { return first_ ? first_->columns : 0; }
std::uint32_t grid_2d_loader::rows() const { return first_ ? first_->rows : 0; }
std::string grid_2d_loader::subgrid_name() const { return first_ ? first_->subgrid_name : std::string(); }
std::string grid_2d_loader::parent_name() const { return first_ ? first_->parent_name : std::string(); }
double grid_2d_loader::x_value_min() const { return first_ ? first_->value_range.min : 0.0; }
double grid_2d_loader::x_value_max() const { return first_ ? first_->value_range.max : 0.0; }
// The y range comes from the second loader only, so with a single file both of its ends read 0.
double grid_2d_loader::y_value_min() const { return second_ ? second_->value_range.min : 0.0; }
double grid_2d_loader::y_value_max() const { return second_ ? second_->value_range.max : 0.0; }
// A range whose ends are equal, such as 0 to 0, counts as no range.
bool grid_2d_loader::has_value_range() const { return first_ && first_->value_range.max > first_->value_range.min; }
double grid_2d_loader::null_value() const { return first_ ? first_->null_value : 0.0; }
double grid_2d_loader::second_null_value() const { return second_ ? second_->null_value : 0.0; }
bool grid_2d_loader::has_null_value() const
{
    // The limit is the machine epsilon of double, so a null value of 0 means none is set, while a
    // negative one such as -9999 counts.
    return first_ && std::fabs(first_->null_value) > 2.220446049250313e-16;
}

void grid_2d_loader::to_window(std::uint32_t& column, std::uint32_t& row) const
{
    // Without a loader the column and row stay as the caller passed them.
    if (first_)
        first_->to_window(column, row);
}

bool grid_2d_loader::in_window(std::uint32_t column, std::uint32_t row) const
{
    return first_ && first_->in_window(column, row);
}

bool grid_2d_loader::source_ellipsoid_matches(const ellipsoid& other, double tolerance) const
{
    return first_ && grid_2d_loader_detail::ellipsoid_close(first_->source_ellipsoid, other, tolerance);
}

bool grid_2d_loader::target_ellipsoid_matches(const ellipsoid& other, double tolerance) const
{
    return first_ && grid_2d_loader_detail::ellipsoid_close(first_->target_ellipsoid, other, tolerance);
}

// The common guard of the calls that cannot do without a loader. The name passed in goes into the
// message, as in "grid_2d_loader::x_limits - No loader exists for grid file!".
grid_loader& grid_2d_loader::require(const char* operation_name) const
{
    if (!first_)
        throw geo_error(std::string("grid_2d_loader::") + operation_name + " - No loader exists for grid file!");
    return *first_;
}

const grid_axis& grid_2d_loader::x_limits() const { return require("x_limits").x_axis; }
const grid_axis& grid_2d_loader::y_limits() const { return require("y_limits").y_axis; }
const grid_axis& grid_2d_loader::x_limits_loaded() const { return require("x_limits_loaded").loaded_x_axis; }
const grid_axis& grid_2d_loader::y_limits_loaded() const { return require("y_limits_loaded").loaded_y_axis; }
const datum_ellipsoid& grid_2d_loader::source_ellipsoid() const
{
    return require("source_ellipsoid").source_ellipsoid;
}
const datum_ellipsoid& grid_2d_loader::target_ellipsoid() const
{
    return require("target_ellipsoid").target_ellipsoid;
}

bool grid_2d_loader::read_data(std::vector<double>& x, std::vector<double>& y)
{
    auto& first = require("read_data");
    if (second_)
        return first.read_all(x) && second_->read_all(y);
    return first.read_all_2d(x, y);
}

bool grid_2d_loader::read_data_around(double px, double py, std::vector<double>& x, std::vector<double>& y)
{
    auto& first = require("read_data_around");
    // Both loaders receive the same point, and each reads its own window around it.
    if (second_)
        return first.read_window_at(px, py, x) && second_->read_window_at(px, py, y);
    return first.read_window_2d_at(px, py, x, y);
}

bool grid_2d_loader::read_data(std::uint32_t column, std::uint32_t row, std::vector<double>& x,
                               std::vector<double>& y)
{
    auto& first = require("read_data");
    if (second_)
        return first.read_window(column, row, x) && second_->read_window(column, row, y);
    return first.read_window_2d(column, row, x, y);
}

bool grid_2d_loader::read_data(xy_pairs& pairs)
{
    auto& first = require("read_data");
    if (!second_)
        return first.read_all_xy(pairs);
    // Cleared before reading, so a failure in the two-file case leaves no stale pairs behind.
    pairs.clear();
    std::vector<double> x;
    std::vector<double> y;
    // Pairs are formed by position, so the two files must give equally many values: x {1, 2} and y
    // {3, 4} become {1, 3} and {2, 4}.
    if (!first.read_all(x) || !second_->read_all(y) || x.size() != y.size())
        return false;
    pairs.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        pairs[i] = {x[i], y[i]};
    return true;
}

} // namespace Vyk::geo2
