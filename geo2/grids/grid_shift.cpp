/*
 * Decides whether a position lies in a shift grid, keeps a tree of subgrids, and fills the grids
 * with values from their loaders. bounded_shift holds the bounds, the spacing and the owned
 * children, and find_deepest descends through them to the innermost match. The height and position
 * classes follow the same course over different loaders: setup takes the axes and chooses a
 * validity check, then either load_all or a window load sets the geometry and fills in the values.
 * The geometry goes in before the values in each of these loads.
 */
#include "geo2/grids/grid_shift.h"

#include "geo2/grids/geo_settings.h"

#include <algorithm>
#include <cmath>

namespace Vyk::geo2 {

namespace grid_shift_detail {
constexpr double two_pi = 6.283185307179586;
constexpr double zero_limit = 2.220446049250313e-16;
} // namespace grid_shift_detail

bounded_shift::bounded_shift(const bounded_shift& other)
    : transform(other), source_kind_(other.source_kind_), target_kind_(other.target_kind_), x_min_(other.x_min_),
      y_min_(other.y_min_), x_max_(other.x_max_), y_max_(other.y_max_), x_spacing_(other.x_spacing_),
      y_spacing_(other.y_spacing_), wraps_(other.wraps_), name_(other.name_)
{
    // The children are owned, so each is cloned. clone_shift can return null, and the loops over
    // children_ therefore test each entry.
    for (const auto& child : other.children_)
        if (child)
            children_.push_back(child->clone_shift());
}

void bounded_shift::assign(const bounded_shift& other)
{
    if (this == &other)
        return;
    source_kind_ = other.source_kind_;
    target_kind_ = other.target_kind_;
    x_min_ = other.x_min_;
    y_min_ = other.y_min_;
    x_max_ = other.x_max_;
    y_max_ = other.y_max_;
    x_spacing_ = other.x_spacing_;
    y_spacing_ = other.y_spacing_;
    wraps_ = other.wraps_;
    name_ = other.name_;
    // Merges rather than replaces: children already here stay, and only names not yet in this tree
    // are cloned. name_ is set before this, because the lookup compares it too.
    add_children(other.children_);
}

bool bounded_shift::prepare(point3&)
{
    return false;
}

// Moves an angle in radians by at most one turn towards the range. With low 3.0 and high 3.5, x =
// -3.0 lies below 3.5 - 2 pi = -2.78 and becomes 3.28. Values that are not angles pass through
// unchanged.
double bounded_shift::turned_x(double x, double low, double high) const
{
    if (!(source_kind_ & coordinate_kind::angle_unit_mask))
        return x;
    if (x < high - grid_shift_detail::two_pi)
        return x + grid_shift_detail::two_pi;
    if (x > low + grid_shift_detail::two_pi)
        return x - grid_shift_detail::two_pi;
    return x;
}

// set_bounds judges the closing of the circle by numbers alone, so the unit is tested here: a grid
// in lengths never wraps.
bool bounded_shift::wraps() const
{
    return wraps_ && (source_kind_ & coordinate_kind::angle_unit_mask);
}

// A wrapping grid also covers the gap after its last column. With nodes from 0 to 359 degrees in
// steps of 1, the reach is 360, so 359.5 is inside.
double bounded_shift::x_reach() const
{
    return wraps() ? x_min_ + grid_shift_detail::two_pi : x_max_;
}

bool bounded_shift::contains(const point3& position) const
{
    const double reach = x_reach();
    const double x = turned_x(position.x, x_min_, reach);
    // One margin widens all four edges alike, whereas contains_near takes a margin for each axis
    // from its own spacing.
    const double m = edge_margin(x_spacing_, y_spacing_);
    return x_min_ - m <= x && x <= reach + m && y_min_ - m <= position.y && position.y <= y_max_ + m;
}

// fraction is in cells: 0.5 with a spacing of 0.2 widens that axis by 0.1 on both sides.
bool bounded_shift::contains_near(const point3& position, double fraction) const
{
    const double reach = x_reach();
    const double x = turned_x(position.x, x_min_, reach);
    const double mx = fraction * x_spacing_, my = fraction * y_spacing_;
    return x_min_ - mx <= x && x <= reach + mx && y_min_ - my <= position.y && position.y <= y_max_ + my;
}

// The result can differ from the input by a full turn in x, since the angle is turned before it is
// limited. std::clamp needs ordered limits, which set_bounds provides.
point3 bounded_shift::clamped(const point3& position) const
{
    const double reach = x_reach();
    const double x = turned_x(position.x, x_min_, reach);
    return {std::clamp(x, x_min_, reach), std::clamp(position.y, y_min_, y_max_), position.z};
}

// Leaves out the edges and any margin, so find_deepest keeps a position on a child's border with
// the parent.
bool bounded_shift::contains_strictly(const point3& position) const
{
    const double reach = x_reach();
    const double x = turned_x(position.x, x_min_, reach);
    return x_min_ < x && x < reach && y_min_ < position.y && position.y < y_max_;
}

void bounded_shift::set_bounds(double x_min, double x_max, double x_step, double y_min, double y_max, double y_step)
{
    // The ends may come in either order and the steps may be negative; ordered bounds and positive
    // spacings are what the other methods rely on.
    x_min_ = std::min(x_min, x_max);
    x_max_ = std::max(x_min, x_max);
    y_min_ = std::min(y_min, y_max);
    y_max_ = std::max(y_min, y_max);
    // One more step from the last node column reaches the first a turn on.
    const double step = std::fabs(x_step);
    // The tolerance is a millionth of a step. Nodes from 0 to 359 degrees with step 1 give 359 + 1
    // = 360 and close the circle; nodes up to 358 do not.
    wraps_ = step > 0.0 && std::fabs(x_max_ - x_min_ + step - grid_shift_detail::two_pi) <= 1e-6 * step;
    // A step that is not finite counts as spacing 0, which keeps the margin in contains_near
    // finite.
    x_spacing_ = std::isfinite(x_step) ? std::fabs(x_step) : 0.0;
    y_spacing_ = std::isfinite(y_step) ? std::fabs(y_step) : 0.0;
}

std::unique_ptr<bounded_shift> bounded_shift::clone_shift() const
{
    auto copy = clone();
    if (auto* shift = dynamic_cast<bounded_shift*>(copy.get())) {
        // Ownership is released only after the cast has succeeded; a clone of another type is
        // destroyed with copy, and null is returned.
        copy.release();
        return std::unique_ptr<bounded_shift>(shift);
    }
    return nullptr;
}

// Looks at this shift first and then depth first through the children. The pointer returned still
// belongs to the tree.
bounded_shift* bounded_shift::find(const std::string& name)
{
    if (name_ == name)
        return this;
    for (const auto& child : children_)
        if (child)
            if (auto* found = child->find(name))
                return found;
    return nullptr;
}

bounded_shift* bounded_shift::find_deepest(const point3& position)
{
    // Only the starting shift is tested with a margin; below it a child must hold the position
    // strictly.
    if (!contains(position))
        return nullptr;
    bounded_shift* current = this;
    for (;;) {
        bounded_shift* next = nullptr;
        for (const auto& child : current->children_)
            if (child && child->contains_strictly(position)) {
                // Where children overlap, the first in the list wins, so the order of adding
                // matters.
                next = child.get();
                break;
            }
        if (next == nullptr)
            return current;
        current = next;
    }
}

void bounded_shift::add_child(const bounded_shift& shift)
{
    // The name is looked for in the whole tree below and including this shift, so a duplicate is
    // dropped silently and the earlier one stays.
    if (find(shift.name()) != nullptr)
        return;
    if (auto copy = shift.clone_shift())
        children_.push_back(std::move(copy));
}

void bounded_shift::add_children(const std::vector<std::unique_ptr<bounded_shift>>& shifts)
{
    for (const auto& shift : shifts)
        if (shift)
            add_child(*shift);
}

// Heights

grid_height_shift::grid_height_shift(const grid_loader& source) : file_loader(source.clone())
{
    name_ = source.subgrid_name;
    // The grid must have its interpolator before setup runs, because setup stores the validity
    // check in it.
    offset = offset_grid<height_interpolator>(std::make_shared<height_interpolator>());
    setup();
}

// Distinguishes three cases: values already read, a whole grid not yet read, and a windowed grid
// or one without a loader. Only the last runs setup again.
grid_height_shift::grid_height_shift(const grid_height_shift& other)
    : grid_shift(other), file_loader(other.file_loader ? other.file_loader->clone() : nullptr)
{
    const bool read = file_loader && other.file_loader->loaded;
    if (read) {
        // The content of a window changes with the positions asked for, so a windowed copy calls
        // own_interpolator before it takes over the loaded state.
        if (other.is_windowed())
            own_interpolator(other, true);
        file_loader->take_loaded_state(*other.file_loader);
        return;
    }
    if (file_loader && !other.is_windowed())
        return;
    own_interpolator(other, false);
    // Set before setup, which replaces it only if the loader gives a value range; with a null
    // value other than 0, the default limits there are not applied.
    if (null_value.value != 0.0)
        offset.grid().set_check(grid_mask_check(null_value.value));
    setup();
}

grid_height_shift::~grid_height_shift() = default;

void grid_height_shift::setup()
{
    if (!file_loader)
        return;
    auto& l = *file_loader;
    l.prepare(l.record_size());
    setup_from(l.x_axis, l.y_axis, l.kind_flags);
    // A range counts only if max is above min, so equal limits mean that none is given. Heights
    // have one value, and the same range is passed for both components.
    if (l.value_range.max > l.value_range.min) {
        offset.grid().set_check(
            grid_min_max_check(l.value_range.min, l.value_range.max, l.value_range.min, l.value_range.max));
    } else if (null_value.value == 0.0) {
        offset.grid().set_check(
            grid_min_max_check(-grid_max_value_m, grid_max_value_m, -grid_max_value_m, grid_max_value_m));
    }
}

bool grid_height_shift::prepare(point3& position)
{
    if (!file_loader)
        return false;
    return prepare_on(position, file_loader->x_axis, file_loader->y_axis);
}

bool grid_height_shift::accepts(const std::vector<offset_height<double>>& values) const
{
    // Only the first value is tested, and an empty list is refused.
    return !values.empty() && offset.grid().check().is_valid(values.front().value);
}

bool grid_height_shift::is_windowed() const
{
    return file_loader && file_loader->windowed;
}

void grid_height_shift::load_all()
{
    if (!file_loader || file_loader->loaded)
        return;
    auto& l = *file_loader;
    // The first callable returns false before it touches the grid if the read fails. The second
    // one calls the loader alone and fills nothing.
    read_whole_once(
        l.x_axis, l.y_axis,
        [&] {
            std::vector<double> values;
            if (!l.read_all(values))
                return false;
            set_geometry(l.x_axis, l.y_axis, false);
            fill_from(values);
            return true;
        },
        [&] { l.take_whole_read(); });
}

void grid_height_shift::load_window_around(const point3& position)
{
    if (!file_loader)
        return;
    std::vector<double> values;
    if (file_loader->read_window_at(position.x, position.y, values)) {
        // The geometry comes from the loaded axes, which span just the window. After a failed read
        // the grid keeps its former geometry and values.
        set_geometry(file_loader->loaded_x_axis, file_loader->loaded_y_axis, true);
        fill_from(values);
    }
}

void grid_height_shift::load_window_at(std::uint32_t column, std::uint32_t row)
{
    if (!file_loader)
        return;
    std::vector<double> values;
    if (file_loader->read_window(column, row, values)) {
        set_geometry(file_loader->loaded_x_axis, file_loader->loaded_y_axis, true);
        fill_from(values);
    }
}

// True means that the cell lies within the grid, not that its values were read. A windowed grid
// reads again only if the cell is outside the current window.
bool grid_height_shift::load_cell(std::uint32_t column, std::uint32_t row)
{
    if (!file_loader || column >= file_loader->columns || row >= file_loader->rows)
        return false;
    if (!is_windowed())
        load_all();
    else if (!file_loader->loaded || !file_loader->in_window(column, row))
        read_window([&] { load_window_at(column, row); });
    return true;
}

void grid_height_shift::fill_from(const std::vector<double>& values)
{
    std::vector<offset_height<double>> heights(values.size());
    // Only value is written; the other parts of each height stay as constructed.
    for (std::size_t i = 0; i < values.size(); ++i)
        heights[i].value = values[i];
    fill(heights);
}

void grid_height_shift::to_window(std::uint32_t& column, std::uint32_t& row) const
{
    if (file_loader)
        file_loader->to_window(column, row);
}

void grid_height_shift::set_window_edge(std::uint32_t cells)
{
    if (file_loader)
        file_loader->set_window_edge(cells);
}

// Positions

grid_position_shift::grid_position_shift(const grid_2d_loader& source) : loader_2d(source)
{
    name_ = loader_2d.subgrid_name();
    offset = offset_grid<position_interpolator>(std::make_shared<position_interpolator>());
    setup();
}

// Follows the same three cases as the height copy, but the loader is already copied in the
// initialiser list, so only its loaded state is left to take over.
grid_position_shift::grid_position_shift(const grid_position_shift& other)
    : grid_shift(other), loader_2d(other.loader_2d)
{
    if (loader_2d.has_loader() && other.loader_2d.is_loaded()) {
        if (other.is_windowed())
            own_interpolator(other, true);
        loader_2d.take_loaded_state(other.loader_2d);
        return;
    }
    if (loader_2d.has_loader() && !other.is_windowed())
        return;
    own_interpolator(other, false);
    // A single mask value is given for both components, matching the record readers, which write
    // the same null into x and y.
    if (null_value.x != 0.0 || null_value.y != 0.0)
        offset.grid().set_check(grid_mask_check(null_value.x));
    setup();
}

grid_position_shift::~grid_position_shift() = default;

void grid_position_shift::setup()
{
    if (!loader_2d.has_loader())
        return;
    loader_2d.read_headers();
    setup_from(loader_2d.x_limits(), loader_2d.y_limits(), loader_2d.kind());
    if (loader_2d.has_value_range()) {
        // x and y have separate ranges here, since the two shift components can differ in size.
        offset.grid().set_check(grid_min_max_check(loader_2d.x_value_min(), loader_2d.x_value_max(),
                                                   loader_2d.y_value_min(), loader_2d.y_value_max()));
    } else if (null_value.x == 0.0 && null_value.y == 0.0) {
        offset.grid().set_check(
            grid_min_max_check(-grid_max_value_m, grid_max_value_m, -grid_max_value_m, grid_max_value_m));
    }
}

bool grid_position_shift::prepare(point3& position)
{
    if (!loader_2d.has_loader())
        return false;
    return prepare_on(position, loader_2d.x_limits(), loader_2d.y_limits());
}

bool grid_position_shift::accepts(const std::vector<vertex<double>>& values) const
{
    // Judges the list by its first vertex, with both components going into one check.
    return !values.empty() && offset.grid().check().is_valid(values.front().x, values.front().y);
}

bool grid_position_shift::is_windowed() const
{
    return loader_2d.is_windowed();
}

void grid_position_shift::load_all()
{
    if (!loader_2d.has_loader() || loader_2d.is_loaded())
        return;
    read_whole_once(
        loader_2d.x_limits(), loader_2d.y_limits(),
        [&] {
            xy_pairs pairs;
            // The pairs are converted to vertices only after a successful read; on failure neither
            // geometry nor values change.
            if (!loader_2d.read_data(pairs))
                return false;
            set_geometry(loader_2d.x_limits(), loader_2d.y_limits(), false);
            std::vector<vertex<double>> values(pairs.size());
            for (std::size_t i = 0; i < pairs.size(); ++i)
                values[i] = {pairs[i].first, pairs[i].second};
            fill(values);
            return true;
        },
        [&] { loader_2d.take_whole_read(); });
}

void grid_position_shift::load_window_around(const point3& position)
{
    if (!loader_2d.has_loader())
        return;
    std::vector<double> x;
    std::vector<double> y;
    // Windows arrive as two separate vectors, unlike the whole read with its pairs, and fill_from
    // joins them.
    if (loader_2d.read_data_around(position.x, position.y, x, y)) {
        set_geometry(loader_2d.x_limits_loaded(), loader_2d.y_limits_loaded(), true);
        fill_from(x, y);
    }
}

void grid_position_shift::load_window_at(std::uint32_t column, std::uint32_t row)
{
    if (!loader_2d.has_loader())
        return;
    std::vector<double> x;
    std::vector<double> y;
    if (loader_2d.read_data(column, row, x, y)) {
        set_geometry(loader_2d.x_limits_loaded(), loader_2d.y_limits_loaded(), true);
        fill_from(x, y);
    }
}

bool grid_position_shift::load_cell(std::uint32_t column, std::uint32_t row)
{
    // column and row count over the whole grid here, not within the window; to_window does that
    // conversion.
    if (!loader_2d.has_loader() || column >= loader_2d.columns() || row >= loader_2d.rows())
        return false;
    if (!is_windowed())
        load_all();
    else if (!loader_2d.is_loaded() || !loader_2d.in_window(column, row))
        read_window([&] { load_window_at(column, row); });
    return true;
}

void grid_position_shift::fill_from(const std::vector<double>& x, const std::vector<double>& y)
{
    // The shorter vector sets the length, so neither is read past its end.
    const std::size_t n = std::min(x.size(), y.size());
    std::vector<vertex<double>> values(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = {x[i], y[i]};
    fill(values);
}

void grid_position_shift::to_window(std::uint32_t& column, std::uint32_t& row) const
{
    loader_2d.to_window(column, row);
}

void grid_position_shift::set_window_edge(std::uint32_t cells)
{
    loader_2d.set_window_edge(cells);
}

} // namespace Vyk::geo2
