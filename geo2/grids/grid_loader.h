#pragma once
// The reader of one regular grid file: header, geometry (two axes, node
// counts), unit conversion of positions and values, and the values, either
// the whole grid at once or a square window of cells around a position when
// the grid is larger than the memory budget. The stream stays open between
// reads. Each file format derives from a grid_data_loader instance
// (grid_records.h) and supplies its header reader and storage order; the
// loader registry hands out copies of one prototype per format.
//
// Everything read comes from outside: a header that describes no grid (axes
// not finite, a step not above 0, fewer nodes than the format needs, counts
// beyond 32 bits) is refused like a failed format check, and no read goes past
// the grid's records or the bytes the file holds.
#include "geo2/grids/loader.h"
#include "geo2/items/datum_ellipsoid.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vyk::geo2 {

static_assert(sizeof(float) == 4 && sizeof(int) == 4, "grid records are 4-byte values");

struct grid_axis
{
    double min = 0.0;
    double max = 0.0;
    double step = 0.0;
    double boundary_tolerance = 0.0;
};

struct scale3
{
    double x = 1.0;
    double y = 1.0;
    double z = 1.0;
};

struct cell_index
{
    std::uint32_t column = 0;
    std::uint32_t row = 0;
};

using xy_pairs = std::vector<std::pair<double, double>>;

// Where a loaded window lies: its axes and its cells in the grid.
struct window_place
{
    grid_axis x;
    grid_axis y;
    cell_index origin;
    cell_index size;
};

// floor(x + 0.5) for x >= 0, else ceil(x - 0.5), clamped to the int32 range;
// 0 for NaN. Never fails.
std::int32_t round_nearest(double x);

// Reads the first min(size, n) bytes of a regular file into buffer; true when
// the file holds at least n bytes. file_size, when given, receives the size.
// Throws file_open_error when path is no regular file or cannot be opened,
// file_read_error when the read fails.
bool read_file_head(const boost::filesystem::path& path, std::vector<std::uint8_t>& buffer, std::uint64_t n,
                    std::uint64_t* file_size = nullptr);
// Reads min(n, size - offset) bytes from offset (none at or beyond the end);
// true when the stream holds offset + n bytes and the read succeeded. Never
// throws but for std::bad_alloc.
bool read_at(std::ifstream& stream, std::vector<std::uint8_t>& buffer, std::uint64_t n, std::uint64_t offset);

class grid_loader : public loader
{
public:
    // Reads the budget, margin, window edge and tolerance settings. Throws only as the settings' load does.
    grid_loader();
    // Starts with a closed stream, an empty buffer and an empty window. Throws std::bad_alloc.
    grid_loader(const grid_loader& other);
    // As the copy, but the name is resolved again (set_file_name) and windowed
    // stays. Throws as set_file_name.
    grid_loader& operator=(const grid_loader& other);
    ~grid_loader() override;

    // Closes, zeroes the geometry and window, re-reads the window edge. Never fails.
    void init() override;
    // Takes what other has read into its shift (loaded, the window's place and
    // axes) without reading, for a copy of a shift that keeps the values
    // already read. Never fails.
    void take_loaded_state(const grid_loader& other);
    // The state a whole-grid read leaves, for a copy whose shared values a
    // sibling copy has read. Never fails.
    void take_whole_read();
    // Closes the stream and unloads when the resolved name changes. Throws as loader::set_file_name.
    void set_file_name(const std::string& name) override;

    // A heap copy of the concrete loader. Throws std::bad_alloc.
    virtual std::unique_ptr<grid_loader> clone() const = 0;
    // Kind flags, then the unit scales and null value where not (near) zero; then update_scales. Never fail.
    virtual void set_units(std::uint16_t flags, const scale3& xyz, const double* null);
    virtual void set_unit_scale(std::uint16_t flags, const double* scale, const double* null);
    virtual void update_scales();
    // Does nothing but for NTv2.
    virtual void select_subgrid(std::uint32_t index);
    // Window of 2n + 1 cells per side, shrunk to the memory budget. Never fails.
    virtual void set_window_edge(std::uint32_t half_edge);
    virtual void to_window(std::uint32_t& column, std::uint32_t& row) const;
    virtual bool in_window(std::uint32_t column, std::uint32_t row) const;
    // The loaded window's place, and the state a window read left there, for
    // a window kept from an earlier read. Never fail.
    window_place place() const { return {loaded_x_axis, loaded_y_axis, window_origin, window_size}; }
    void take_place(const window_place& window)
    {
        loaded_x_axis = window.x;
        loaded_y_axis = window.y;
        window_origin = window.origin;
        window_size = window.size;
        loaded = true;
    }
    virtual std::uint32_t record_size() const = 0;

    // The record readers (grid_records.h). Each returns false instead of
    // reading past the buffer or the file, or writing past a caller's vector.
    virtual bool read_cells_xy(std::uint64_t start, std::uint64_t count, xy_pairs& pairs) = 0;
    virtual bool read_block_xy(std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1, xy_pairs& pairs) = 0;
    virtual bool read_cells_2d(std::uint64_t start, std::uint64_t count, std::vector<double>& x,
                               std::vector<double>& y) = 0;
    virtual bool read_block_2d(std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1,
                               std::vector<double>& x, std::vector<double>& y) = 0;
    virtual bool read_cells(std::uint64_t start, std::uint64_t count, std::vector<double>& values) = 0;
    virtual bool read_block(std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1,
                            std::vector<double>& values) = 0;
    virtual bool read_all_xy(xy_pairs& pairs) = 0;
    virtual bool read_all_2d(std::vector<double>& x, std::vector<double>& y) = 0;
    virtual bool read_all(std::vector<double>& values) = 0;
    virtual bool read_window_2d_at(double x, double y, std::vector<double>& x_values,
                                   std::vector<double>& y_values) = 0;
    virtual bool read_window_2d(std::uint32_t column, std::uint32_t row, std::vector<double>& x_values,
                                std::vector<double>& y_values) = 0;
    virtual bool read_window_at(double x, double y, std::vector<double>& values) = 0;
    virtual bool read_window(std::uint32_t column, std::uint32_t row, std::vector<double>& values) = 0;

    virtual bool columns_west_to_east() const = 0;
    virtual bool rows_south_to_north() const = 0;
    // True when the header was read and describes a grid. Returns false (or
    // throws file_not_found when not quiet) for a missing or unreadable file.
    virtual bool read_header() = 0;
    // Unit 1 degrees, 2 arc-seconds, as radians when the kind flags say degrees; else 1.
    virtual double value_unit_factor(std::int32_t unit) const;
    virtual double axis_unit_factor(std::int32_t unit) const;

    // True when the stream is open (regular files only). Never throws.
    bool open_file();
    // Resolves name; re-initialises and opens when it is another file or the
    // stream is closed. Throws as resolve_file_name.
    bool reopen(const std::string& name);
    void close();
    // read_header, then compute_size; false when the header is missing or
    // refused, or the grid's records lie beyond the end of the file. Throws
    // file_not_found only as read_header does.
    bool prepare(std::uint32_t record_bytes);
    bool prepare() { return prepare(record_size()); }
    // Node counts and windowed from the axes; false (counts 0) when the axes describe no grid.
    bool compute_size(std::uint32_t record_bytes);
    bool compute_size() { return compute_size(record_size()); }
    // Nearest node (halves away from zero), outside the grid too; no_node for
    // a position that is not finite or more than 2^31 nodes away.
    std::int64_t column_of(double x) const;
    std::int64_t row_of(double y) const;
    static constexpr std::int64_t no_node = INT64_MIN;

    // Bytes from the start of the file to the end of the grid's last record
    // for records of record_bytes; 0 when the counts are 0. Never fails.
    std::uint64_t grid_end(std::uint32_t record_bytes) const;

    datum_ellipsoid source_ellipsoid;
    datum_ellipsoid target_ellipsoid;
    bool header_read = false;
    std::string subgrid_name;
    std::string parent_name;
    std::uint16_t kind_flags = 0;
    scale3 file_unit_scale;
    double null_value = 0.0;
    bool has_null = false;
    scale3 value_scale;
    grid_axis value_range;
    grid_axis x_axis;
    grid_axis y_axis;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::uint32_t memory_budget = 0;
    std::int32_t subgrid_count = 0;
    std::int64_t data_offset = 0;
    std::int32_t row_prefix = 0;
    bool windowed = false;
    grid_axis loaded_x_axis;
    grid_axis loaded_y_axis;
    std::uint32_t window_half_edge = 0;
    std::uint32_t window_bytes = 0;
    cell_index window_origin;
    cell_index window_size;
    std::uint32_t window_margin = 0;

    // Fills buffer with the file from its first byte to the end of the grid's
    // records of record_bytes, for the run and block readers. False when the
    // counts are 0 or the file is shorter. Throws file_open_error,
    // file_read_error as read_file_head.
    bool load_grid_bytes(std::uint32_t record_bytes);

    // True when both axes are finite, step above 0, max not below min, and
    // give at least min_nodes (and 1) nodes per axis with counts that fit 32
    // bits. Header readers refuse a header otherwise. Never fails.
    static bool describes_grid(const grid_axis& x, const grid_axis& y, std::uint32_t min_nodes);
    // The nodes of one axis as compute_size counts them; false when the axis
    // describes no count of at least 1 that fits 32 bits. Never fails.
    static bool node_count(const grid_axis& axis, std::uint32_t& nodes);

protected:
    // The frame of a header read from the file's first header_bytes: returns
    // true when already read; sets data_offset; reads; calls fill with the
    // bytes and the file size (fill checks, sets the axes and scales, and
    // returns false to refuse); header_read and subgrid_count follow. A file
    // shorter than the header gives false; an exception becomes
    // fail_unless_quiet, so false when quiet.
    template <class F>
    bool read_simple_header(std::uint64_t header_bytes, F&& fill);
    // An axis with the tolerance setting and zero limits.
    static grid_axis empty_axis();

    std::ifstream stream;
    std::vector<std::uint8_t> buffer;
};

template <class F>
bool grid_loader::read_simple_header(std::uint64_t header_bytes, F&& fill)
{
    if (header_read)
        return true;
    data_offset = static_cast<std::int64_t>(header_bytes);
    try {
        std::vector<std::uint8_t> head;
        std::uint64_t size = 0;
        if (!read_file_head(boost::filesystem::path(file_name_), head, header_bytes, &size))
            return false;
        header_read = true;
        if (!fill(head.data(), size)) {
            header_read = false;
            return false;
        }
        subgrid_count = 1;
    } catch (const std::exception&) {
        fail_unless_quiet(file_name_);
        return false;
    }
    return header_read;
}

} // namespace Vyk::geo2
