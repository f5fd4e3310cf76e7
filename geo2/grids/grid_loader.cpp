/*
 * Holds what the grid formats share: axes, node counts, scales, the loaded window and the raw file
 * reads. Units come first, since header readers convert coordinates by the kind flags; prepare
 * then calls read_header, turns the axes into counts and checks that the file is long enough. A
 * grid whose values exceed the memory budget is marked windowed, and window_origin and window_size
 * then tell which nodes are held. Changing the file, init and close all clear the loaded flag, so
 * held values are not taken for those of another file.
 */
#include "geo2/grids/grid_loader.h"

#include "core/file_open_error.h"
#include "geo2/grids/geo_settings.h"
#include "geo2/operations/position_item.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vyk::geo2 {

namespace grid_loader_detail {

constexpr double zero_tolerance = 2.220446049250313e-16;
constexpr double pi_over_180 = 0.017453292519943295;
constexpr double pi_over_648000 = 4.84813681109536e-6;
constexpr std::uint64_t max_budget = 0xFFFFFFFFu;

// A size setting: a negative value takes the key's default.
std::int32_t size_setting(const char* key, std::int32_t fallback)
{
    const auto value = settings::get_int(key, fallback);
    return value < 0 ? fallback : value;
}

std::uint32_t budget_setting()
{
    // Multiplied in 64 bits and then capped, because the budget is kept in 32 bits: 4096 MB is
    // 4294967296 bytes, one more than fits, and becomes 4294967295.
    const auto bytes = static_cast<std::uint64_t>(size_setting("geoid_max_size_mb", default_geoid_max_size_mb)) *
                       std::uint64_t{1048576};
    return static_cast<std::uint32_t>(std::min(bytes, max_budget));
}

std::uint32_t window_edge_setting()
{
    return static_cast<std::uint32_t>(size_setting("grid_dynamic_cell_edge", default_grid_dynamic_cell_edge));
}

// The node count of an axis; false when the axis describes no count of at
// least min_nodes that fits 32 bits.
bool axis_nodes(const grid_axis& axis, std::uint32_t min_nodes, std::uint32_t& nodes)
{
    if (!std::isfinite(axis.min) || !std::isfinite(axis.max) || !std::isfinite(axis.step) || !(axis.step > 0.0) ||
        axis.max < axis.min)
        return false;
    // One is added because nodes outnumber steps by one, and a half so that truncation rounds: 0
    // to 1 with step 0.25 gives 5.5 and so 5 nodes, even if the quotient comes out slightly below
    // 4. The range test below must precede the cast, which is undefined for values that do not
    // fit.
    const double t = (axis.max - axis.min) / axis.step + 1.5;
    if (!std::isfinite(t) || t >= 4294967296.0)
        return false;
    nodes = static_cast<std::uint32_t>(t);
    return nodes >= min_nodes && nodes >= 1;
}

// Rounds to the nearest index: with minimum 10 and step 0.5, the value 11.3 gives 2.6 and so node
// 3. The result may be negative or past the last node, so callers must compare it with the count.
// A zero step gives an infinite or NaN quotient and therefore no_node.
std::int64_t nearest_node(const grid_axis& axis, double value)
{
    const double t = (value - axis.min) / axis.step;
    if (!std::isfinite(t) || std::fabs(t) > 2147483648.0)
        return grid_loader::no_node;
    return static_cast<std::int64_t>(t > 0.0 ? t + 0.5 : t - 0.5);
}

} // namespace grid_loader_detail

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. NaN gives 0, and values outside the
// 32-bit range stop at its ends, since casting them would be undefined.
std::int32_t round_nearest(double x)
{
    if (std::isnan(x))
        return 0;
    const double r = x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
    if (r >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// Tells two outcomes apart: a file that cannot be opened or read throws, while one shorter than n
// is no error but gives false with the bytes there are. Asking for 96 bytes of a 60-byte file
// leaves 60 in the buffer and, if requested, 60 in file_size.
bool read_file_head(const boost::filesystem::path& path, std::vector<std::uint8_t>& buffer, std::uint64_t n,
                    std::uint64_t* file_size)
{
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(path, error))
        throw file_open_error(path);
    std::ifstream file(path.string(), std::ios::in | std::ios::binary);
    if (!file)
        throw file_open_error(path);
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    file.seekg(0, std::ios::beg);
    if (end < 0 || !file)
        throw file_read_error(path);
    const auto size = static_cast<std::uint64_t>(end);
    if (file_size != nullptr)
        *file_size = size;
    buffer.resize(static_cast<std::size_t>(std::min(size, n)));
    if (!buffer.empty())
        file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    if (file.fail() || file.bad())
        throw file_read_error(path);
    return size >= n;
}

bool read_at(std::ifstream& stream, std::vector<std::uint8_t>& buffer, std::uint64_t n, std::uint64_t offset)
{
    // An earlier failed read leaves the stream's error bits set, and every seek would then fail,
    // so they are cleared first.
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    if (end < 0 || !stream) {
        buffer.clear();
        return false;
    }
    const auto size = static_cast<std::uint64_t>(end);
    // The request is cut at the end of the file: 20 bytes at offset 90 of a 100-byte file yield 10
    // bytes, and the result is false.
    buffer.resize(offset >= size ? 0 : static_cast<std::size_t>(std::min(n, size - offset)));
    if (!buffer.empty()) {
        stream.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
        stream.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
        if (!stream || stream.gcount() != static_cast<std::streamsize>(buffer.size())) {
            stream.clear();
            buffer.clear();
            return false;
        }
    }
    // Compared by subtraction after offset <= size is known, since offset + n could overflow.
    return offset <= size && n <= size - offset;
}

grid_axis grid_loader::empty_axis()
{
    grid_axis axis;
    axis.boundary_tolerance = boundary_tolerance_fraction;
    return axis;
}

grid_loader::grid_loader()
    : source_ellipsoid(datum_ellipsoid::undefined({})), target_ellipsoid(datum_ellipsoid::undefined({})),
      value_range(empty_axis()), x_axis(empty_axis()), y_axis(empty_axis()),
      memory_budget(grid_loader_detail::budget_setting()), loaded_x_axis(empty_axis()), loaded_y_axis(empty_axis()),
      window_margin(static_cast<std::uint32_t>(
          grid_loader_detail::size_setting("grid_min_loaded_buffer", default_grid_min_loaded_buffer)))
{
    // Needs memory_budget, which the initialiser list has already set, because the window edge is
    // limited by it.
    set_window_edge(grid_loader_detail::window_edge_setting());
}

// Copies the description of the grid but not window_origin and window_size, which
// take_loaded_state hands over separately. The window edge comes from the current settings, within
// the copied budget, and not from the other loader.
grid_loader::grid_loader(const grid_loader& other)
    : loader(other), source_ellipsoid(other.source_ellipsoid), target_ellipsoid(other.target_ellipsoid),
      header_read(other.header_read), subgrid_name(other.subgrid_name), parent_name(other.parent_name),
      kind_flags(other.kind_flags), file_unit_scale(other.file_unit_scale), null_value(other.null_value),
      has_null(other.has_null), value_scale(other.value_scale), value_range(other.value_range), x_axis(other.x_axis),
      y_axis(other.y_axis), columns(other.columns), rows(other.rows), memory_budget(other.memory_budget),
      subgrid_count(other.subgrid_count), data_offset(other.data_offset), row_prefix(other.row_prefix),
      windowed(other.windowed), loaded_x_axis(other.loaded_x_axis), loaded_y_axis(other.loaded_y_axis),
      window_margin(other.window_margin)
{
    set_window_edge(grid_loader_detail::window_edge_setting());
}

// Transfers only the record of what is loaded, not the values, so this loader must already
// describe the same grid.
void grid_loader::take_loaded_state(const grid_loader& other)
{
    loaded = other.loaded;
    loaded_x_axis = other.loaded_x_axis;
    loaded_y_axis = other.loaded_y_axis;
    window_origin = other.window_origin;
    window_size = other.window_size;
}

// Marks the whole grid as the window. The axes and counts must be final, as they are copied here;
// with counts still 0 the window would be empty.
void grid_loader::take_whole_read()
{
    loaded = true;
    loaded_x_axis = x_axis;
    loaded_y_axis = y_axis;
    window_origin = {0, 0};
    window_size = {columns, rows};
}

grid_loader& grid_loader::operator=(const grid_loader& other)
{
    // Without this test, init would wipe the state that is about to be copied.
    if (this == &other)
        return *this;
    init();
    set_file_name(other.file_name());
    // Copied after init and set_file_name, since both can clear the loaded flag.
    loaded = other.loaded;
    found = other.found;
    byte_order = other.byte_order;
    source_ellipsoid = other.source_ellipsoid;
    target_ellipsoid = other.target_ellipsoid;
    header_read = other.header_read;
    subgrid_name = other.subgrid_name;
    parent_name = other.parent_name;
    kind_flags = other.kind_flags;
    file_unit_scale = other.file_unit_scale;
    null_value = other.null_value;
    has_null = other.has_null;
    value_scale = other.value_scale;
    value_range = other.value_range;
    x_axis = other.x_axis;
    y_axis = other.y_axis;
    columns = other.columns;
    rows = other.rows;
    memory_budget = other.memory_budget;
    subgrid_count = other.subgrid_count;
    data_offset = other.data_offset;
    row_prefix = other.row_prefix;
    loaded_x_axis = other.loaded_x_axis;
    loaded_y_axis = other.loaded_y_axis;
    window_margin = other.window_margin;
    window_origin = {};
    window_size = {};
    set_window_edge(grid_loader_detail::window_edge_setting());
    return *this;
}

grid_loader::~grid_loader() = default;

void grid_loader::init()
{
    if (stream.is_open())
        stream.close();
    loaded = false;
    x_axis = y_axis = loaded_x_axis = loaded_y_axis = empty_axis();
    columns = rows = 0;
    data_offset = 0;
    row_prefix = 0;
    windowed = false;
    set_window_edge(grid_loader_detail::window_edge_setting());
    buffer.clear();
    loader::init();
}

void grid_loader::set_file_name(const std::string& name)
{
    auto resolved = resolve_file_name(name);
    // Resolved names are compared, so another spelling that resolves to the same path keeps the
    // open stream and the loaded data.
    if (resolved != file_name_) {
        if (stream.is_open())
            stream.close();
        loaded = false;
        file_name_ = std::move(resolved);
    }
}

void grid_loader::set_units(std::uint16_t flags, const scale3& xyz, const double* null)
{
    kind_flags = flags;
    // The sum of squares is tested, so a zero scale means "keep the present one". A scale with a
    // single non-zero component must exceed about 1.5e-8 to be taken.
    if (xyz.x * xyz.x + xyz.y * xyz.y + xyz.z * xyz.z > grid_loader_detail::zero_tolerance)
        file_unit_scale = xyz;
    // A null pointer or a null value of zero keeps the present null value, which may come from the
    // format's prototype.
    if (null != nullptr && std::fabs(*null) > grid_loader_detail::zero_tolerance)
        null_value = *null;
    update_scales();
}

void grid_loader::set_unit_scale(std::uint16_t flags, const double* scale, const double* null)
{
    kind_flags = flags;
    // Sets x and y alike and leaves z unchanged.
    if (scale != nullptr && std::fabs(*scale) > grid_loader_detail::zero_tolerance)
        file_unit_scale.x = file_unit_scale.y = *scale;
    if (null != nullptr && std::fabs(*null) > grid_loader_detail::zero_tolerance)
        null_value = *null;
    update_scales();
}

// Derives the working scales anew from file_unit_scale, so it can be called repeatedly and must be
// called after any change to the unit scale, the kind flags or the null value. Only x and y take
// the angle factor; z keeps the file's scale. A null value of zero counts as having none.
void grid_loader::update_scales()
{
    has_null = std::fabs(null_value) > grid_loader_detail::zero_tolerance;
    const double f = value_unit_factor(1);
    value_scale.x = f * file_unit_scale.x;
    value_scale.y = f * file_unit_scale.y;
    value_scale.z = file_unit_scale.z;
}

void grid_loader::select_subgrid(std::uint32_t /*index*/) {}

void grid_loader::set_window_edge(std::uint32_t half_edge)
{
    // The window is a square with half_edge nodes on each side of its centre, at 8 bytes a node: a
    // half edge of 100 gives 201 * 201 * 8 = 323208 bytes. 128 bits hold the product for any
    // 32-bit argument.
    const auto edge = 2 * static_cast<unsigned __int128>(half_edge) + 1;
    const auto bytes = edge * edge * 8;
    if (bytes > memory_budget) {
        // Finds the largest odd side that fits the budget. For 1048576 bytes the root is about
        // 362.04, cut to 362, then lowered to 361 to keep a centre node, so the half edge is 180.
        // The loop corrects a root that was rounded up.
        auto side = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(memory_budget) / 8.0));
        while (side > 0 && side * side * 8 > memory_budget)
            --side;
        if (side % 2 == 0 && side > 0)
            --side;
        window_half_edge = side > 0 ? static_cast<std::uint32_t>((side - 1) / 2) : 0;
        window_bytes = memory_budget;
    } else {
        window_half_edge = half_edge;
        window_bytes = static_cast<std::uint32_t>(bytes);
    }
}

void grid_loader::to_window(std::uint32_t& column, std::uint32_t& row) const
{
    // Turns grid indices into window indices. With the origin at 100, column 130 becomes 30, while
    // 90 becomes 0 instead of wrapping around; the upper end is not limited, so in_window has to
    // be asked first.
    column = column < window_origin.column ? 0 : column - window_origin.column;
    row = row < window_origin.row ? 0 : row - window_origin.row;
}

bool grid_loader::in_window(std::uint32_t column, std::uint32_t row) const
{
    // Unsigned arithmetic throughout: an index below the margin passes the lower test.
    const std::uint32_t g = window_margin;
    const std::uint32_t x0 = window_origin.column;
    const std::uint32_t y0 = window_origin.row;
    const std::uint32_t w = window_size.column;
    const std::uint32_t h = window_size.row;
    if (column < x0 || row < y0 || column >= x0 + w || row >= y0 + h)
        return false;
    // Within the margin of the grid's far corner there are no further nodes to load, so being
    // inside the window is enough.
    if (column + g > columns && row + g > rows)
        return true;
    // Elsewhere the margin must lie inside the window too: with origin 10, width 20 and margin 2,
    // columns 12 to 28 pass.
    if (column - g < x0 || row - g < y0 || column + g > x0 + w)
        return false;
    return row + g <= y0 + h;
}

// Radians per file unit, with unit 1 for degrees and 2 for arc-seconds. Without the degrees flag,
// or for another unit, coordinates stay as they are.
double grid_loader::axis_unit_factor(std::int32_t unit) const
{
    if ((kind_flags & coordinate_kind::degrees) == 0)
        return 1.0;
    if (unit == 1)
        return grid_loader_detail::pi_over_180;
    if (unit == 2)
        return grid_loader_detail::pi_over_648000;
    return 1.0;
}

double grid_loader::value_unit_factor(std::int32_t unit) const
{
    constexpr std::uint16_t position_bits = coordinate_kind::geocentric | coordinate_kind::geographic |
                                            coordinate_kind::projected | coordinate_kind::engineering;
    // The values are angles only if the kind also names a type of position; otherwise they keep
    // their own unit even though the axes are in degrees.
    if ((kind_flags & position_bits) == 0)
        return 1.0;
    return axis_unit_factor(unit);
}

bool grid_loader::open_file()
{
    if (stream.is_open())
        return true;
    boost::system::error_code error;
    if (boost::filesystem::is_regular_file(boost::filesystem::path(file_name_), error)) {
        // Unbuffered: every read here is one run of records after a seek, and
        // a buffer would copy a page of the file for each run.
        stream.rdbuf()->pubsetbuf(nullptr, 0);
        stream.open(file_name_, std::ios::in | std::ios::binary);
        if (stream.is_open()) {
            stream.clear();
            return true;
        }
    }
    // Nothing is thrown here; callers learn of the failure from the result or from the stream's
    // fail bit.
    stream.setstate(std::ios::failbit);
    return false;
}

bool grid_loader::reopen(const std::string& name)
{
    auto resolved = resolve_file_name(name);
    // An open stream on the same resolved file is kept along with its loaded state; anything else
    // starts over from init.
    if (!stream.is_open() || resolved != file_name_) {
        init();
        file_name_ = std::move(resolved);
        return open_file();
    }
    return true;
}

void grid_loader::close()
{
    if (stream.is_open())
        stream.close();
    loaded = false;
}

bool grid_loader::compute_size(std::uint32_t record_bytes)
{
    std::uint32_t x_nodes = 0;
    std::uint32_t y_nodes = 0;
    if (!grid_loader_detail::axis_nodes(x_axis, 1, x_nodes) || !grid_loader_detail::axis_nodes(y_axis, 1, y_nodes)) {
        // Zeroed counts make grid_end return 0, so load_grid_bytes then reads nothing.
        columns = rows = 0;
        windowed = false;
        return false;
    }
    columns = x_nodes;
    rows = y_nodes;
    // Formed in 128 bits, since record size times two 32-bit counts can exceed 64. 1000 rows of
    // 2000 columns at 4 bytes take 8000000 bytes, and the grid is windowed only if that is above
    // the budget.
    const auto bytes = static_cast<unsigned __int128>(record_bytes) * rows * columns;
    windowed = bytes > memory_budget;
    return true;
}

bool grid_loader::prepare(std::uint32_t record_bytes)
{
    // The order matters: read_header fills the axes, compute_size makes counts of them, and
    // grid_end needs those counts.
    if (!read_header() || !compute_size(record_bytes))
        return false;
    boost::system::error_code error;
    const auto size = boost::filesystem::file_size(boost::filesystem::path(file_name_), error);
    // The error has to be tested as well, because a failed file_size returns the largest value,
    // which would pass any comparison. A header that promises more rows than the file holds is
    // refused here.
    return !error && grid_end(record_bytes) <= size;
}

// The offset just past the last value, with row prefixes counted: data offset 404, 50 rows, 100
// columns, prefix 1 and 4-byte records give 404 + 4 * 50 * 101 = 20604. A negative offset or
// prefix counts as 0, and a result beyond 64 bits stops at the maximum instead of wrapping to a
// small size.
std::uint64_t grid_loader::grid_end(std::uint32_t record_bytes) const
{
    if (columns == 0 || rows == 0)
        return 0;
    const auto end = static_cast<unsigned __int128>(std::max<std::int64_t>(data_offset, 0)) +
                     static_cast<unsigned __int128>(record_bytes) * rows *
                         (static_cast<std::uint64_t>(columns) + static_cast<std::uint32_t>(std::max(row_prefix, 0)));
    return end > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                           : static_cast<std::uint64_t>(end);
}

std::int64_t grid_loader::column_of(double x) const
{
    return grid_loader_detail::nearest_node(x_axis, x);
}

std::int64_t grid_loader::row_of(double y) const
{
    return grid_loader_detail::nearest_node(y_axis, y);
}

// Changes no loader state, so header readers can test local axes before storing them.
bool grid_loader::describes_grid(const grid_axis& x, const grid_axis& y, std::uint32_t min_nodes)
{
    std::uint32_t nodes = 0;
    return grid_loader_detail::axis_nodes(x, min_nodes, nodes) && grid_loader_detail::axis_nodes(y, min_nodes, nodes);
}

bool grid_loader::node_count(const grid_axis& axis, std::uint32_t& nodes)
{
    return grid_loader_detail::axis_nodes(axis, 1, nodes);
}

bool grid_loader::load_grid_bytes(std::uint32_t record_bytes)
{
    const auto end = grid_end(record_bytes);
    if (end == 0)
        return false;
    // Reads from the first byte of the file, header included, so data_offset applies directly to
    // the buffer. If the file is too short the partial bytes are dropped; one that cannot be
    // opened or read throws.
    if (read_file_head(boost::filesystem::path(file_name_), buffer, end))
        return true;
    buffer.clear();
    return false;
}

} // namespace Vyk::geo2
