/*
 * Converts the raw bytes of a grid file into scaled doubles along two paths that meet in one_of
 * and two_into. The whole-grid path loads the records into buffer, walks them by run or block, and
 * then frees the buffer; the window path seeks in the stream and reads just a square of cells. The
 * run and block readers open nothing themselves: they need the file's bytes to be in buffer
 * already. After a successful whole or window read, the loaded axes, window_origin and window_size
 * describe the cells delivered, and loaded is true.
 */
#pragma once
// The record readers of the grid loaders: grid_data_loader<R1, R2> turns the
// raw records of a grid file into grid values, R1 being the record of a grid
// with one value per cell and R2 that of a grid with two (a position shift).
// Records are byte layouts: each value is copied out of the bytes at its
// offset and byte-swapped when byte_order is -1 (never for NTv2 records).
//
// Cells are numbered in file order (row r from the first row in the file,
// column k from the first record of the row); cell (r, k) is record
// r * (columns + row_prefix) + row_prefix + k counted from data_offset. The
// whole-grid and window reads deliver west to east along a row and rows south
// to north; the run and block reads deliver in the order asked for.
#include "core/text_file.h"
#include "geo2/grids/grid_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace Vyk::geo2 {

// swapped() takes byte_order -1 to mean the opposite of the host's order, which fits big-endian
// files only while the host is little-endian.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "grid records are read on a little-endian host");

// Serves as a tag that selects a record_layout; the readers here take the values straight from the
// bytes and never fill one of these.
template <class T>
struct data_record_2d
{
    T x{};
    T y{};
};

// The value at 0; 4 bytes not read.
struct ntv2_record_1d
{
    float value = 0.0f;
};

// Latitude shift at 0 (y), longitude shift at 4 (x); 8 accuracy bytes not read.
struct ntv2_record_2d
{
    float y = 0.0f;
    float x = 0.0f;
};

namespace grid_records_detail {

template <class T>
T value_at(const std::uint8_t* bytes, bool swap)
{
    T value;
    // Copied rather than read through a cast pointer, because a record can start at an address not
    // aligned for T. The caller must have checked that sizeof(T) bytes are there.
    std::memcpy(&value, bytes, sizeof(T));
    // The swap works on the local copy, so the bytes in buffer stay as read and can be converted
    // again.
    if (swap)
        ReverseByteOrder(&value, sizeof(T), 1);
    return value;
}

} // namespace grid_records_detail

// Size in the file and the values of each record kind.
template <class R>
struct record_layout;

// A one-value record answers 0 for y, which lets it also take the place of R2, where two_into asks
// for both values.
template <>
struct record_layout<float>
{
    static constexpr std::uint32_t bytes = 4;
    static double x(const std::uint8_t* p, bool swap) { return grid_records_detail::value_at<float>(p, swap); }
    static double y(const std::uint8_t*, bool) { return 0.0; }
};

// The four bytes are taken as a signed 32-bit integer, which a double holds exactly.
template <>
struct record_layout<int>
{
    static constexpr std::uint32_t bytes = 4;
    static double x(const std::uint8_t* p, bool swap) { return grid_records_detail::value_at<std::int32_t>(p, swap); }
    static double y(const std::uint8_t*, bool) { return 0.0; }
};

// The size 8 and the offset 4 of y presuppose a T of four bytes; a wider T needs a layout of its
// own.
template <class T>
struct record_layout<data_record_2d<T>>
{
    static constexpr std::uint32_t bytes = 8;
    static double x(const std::uint8_t* p, bool swap) { return grid_records_detail::value_at<T>(p, swap); }
    static double y(const std::uint8_t* p, bool swap) { return grid_records_detail::value_at<T>(p + 4, swap); }
};

// bytes is the distance between records, not the amount used: it has to count the unread part too,
// or each following record would be taken from the wrong place.
template <>
struct record_layout<ntv2_record_1d>
{
    static constexpr std::uint32_t bytes = 8;
    static double x(const std::uint8_t* p, bool) { return grid_records_detail::value_at<float>(p, false); }
    static double y(const std::uint8_t*, bool) { return 0.0; }
};

// The file holds y before x, so the offsets are crossed here and the code above this layer gets x
// first, as with the other records.
template <>
struct record_layout<ntv2_record_2d>
{
    static constexpr std::uint32_t bytes = 16;
    static double x(const std::uint8_t* p, bool) { return grid_records_detail::value_at<float>(p + 4, false); }
    static double y(const std::uint8_t* p, bool) { return grid_records_detail::value_at<float>(p, false); }
};

template <class R1, class R2>
class grid_data_loader : public grid_loader
{
public:
    // Gives the size of R1 alone. Reads of R2 records pass record_layout<R2>::bytes to the loading
    // functions themselves.
    std::uint32_t record_size() const override { return record_layout<R1>::bytes; }

    // Needs the grid's bytes in buffer. If a record is missing midway, pairs already has its full
    // length with only the first part converted, so the contents count only when true is returned.
    bool read_cells_xy(std::uint64_t start, std::uint64_t count, xy_pairs& pairs) override
    {
        pairs.clear();
        // Checked before the resize, so a huge count is refused instead of allocated.
        if (!fits_buffer<R2>(count))
            return false;
        pairs.resize(count);
        return run<R2>(start, count, [&](std::uint64_t i, const std::uint8_t* p) { pairs[i] = pair_of(p); });
    }

    bool read_block_xy(std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1, xy_pairs& pairs) override
    {
        pairs.clear();
        const auto count = block_count(c0, c1, r0, r1);
        if (!fits_buffer<R2>(count))
            return false;
        pairs.resize(count);
        return block<R2>(c0, c1, r0, r1, [&](std::uint64_t i, const std::uint8_t* p) { pairs[i] = pair_of(p); });
    }

    // Unlike the pair version, this one never resizes: the caller provides vectors of at least
    // count elements, and elements past count keep their values.
    bool read_cells_2d(std::uint64_t start, std::uint64_t count, std::vector<double>& x,
                       std::vector<double>& y) override
    {
        if (count > x.size() || count > y.size())
            return false;
        return run<R2>(start, count, [&](std::uint64_t i, const std::uint8_t* p) { two_into(p, x[i], y[i]); });
    }

    bool read_block_2d(std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1, std::vector<double>& x,
                       std::vector<double>& y) override
    {
        // A block too large to count saturates to the highest value, which then fails the size
        // test below.
        const auto count = block_count(c0, c1, r0, r1);
        if (count > x.size() || count > y.size())
            return false;
        return block<R2>(c0, c1, r0, r1, [&](std::uint64_t i, const std::uint8_t* p) { two_into(p, x[i], y[i]); });
    }

    bool read_cells(std::uint64_t start, std::uint64_t count, std::vector<double>& values) override
    {
        if (count > values.size())
            return false;
        return run<R1>(start, count, [&](std::uint64_t i, const std::uint8_t* p) { values[i] = one_of(p); });
    }

    bool read_block(std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1,
                    std::vector<double>& values) override
    {
        if (block_count(c0, c1, r0, r1) > values.size())
            return false;
        return block<R1>(c0, c1, r0, r1, [&](std::uint64_t i, const std::uint8_t* p) { values[i] = one_of(p); });
    }

    bool read_all_xy(xy_pairs& pairs) override
    {
        return whole<R2>([&](std::uint64_t n) {
            pairs.clear();
            // n comes from columns and rows alone, so it is held against the bytes in buffer
            // before any memory is taken for it.
            if (!fits_buffer<R2>(n))
                return false;
            pairs.resize(n);
            // When the file already runs west to east and south to north, cell numbers 0 to n - 1
            // are the output order. Otherwise the block read walks the columns, the rows or both
            // backwards.
            if (in_output_order())
                return read_cells_xy(0, n, pairs) && pairs.size() == n;
            return read_block_xy(west_column(), east_end(), south_row(), north_end(), pairs) && pairs.size() == n;
        });
    }

    bool read_all_2d(std::vector<double>& x, std::vector<double>& y) override
    {
        return whole<R2>([&](std::uint64_t n) {
            if (!fits_buffer<R2>(n))
                return false;
            x.resize(n);
            y.resize(n);
            if (in_output_order())
                return read_cells_2d(0, n, x, y);
            return read_block_2d(west_column(), east_end(), south_row(), north_end(), x, y);
        });
    }

    bool read_all(std::vector<double>& values) override
    {
        return whole<R1>([&](std::uint64_t n) {
            if (!fits_buffer<R1>(n))
                return false;
            // Sized here because read_cells and read_block only write into a vector that is
            // already long enough.
            values.resize(n);
            if (in_output_order())
                return read_cells(0, n, values);
            return read_block(west_column(), east_end(), south_row(), north_end(), values);
        });
    }

    bool read_window_2d_at(double x, double y, std::vector<double>& x_values, std::vector<double>& y_values) override
    {
        const auto column = column_of(x);
        const auto row = row_of(y);
        // A position without a node on either axis is refused before the file is touched.
        if (column == no_node || row == no_node)
            return false;
        return window_2d(column, row, x_values, y_values);
    }

    bool read_window_2d(std::uint32_t column, std::uint32_t row, std::vector<double>& x_values,
                        std::vector<double>& y_values) override
    {
        return window_2d(column, row, x_values, y_values);
    }

    bool read_window_at(double x, double y, std::vector<double>& values) override
    {
        // Cleared before the node lookup, so a position without a node also leaves the loader
        // marked as not loaded.
        loaded = false;
        const auto column = column_of(x);
        const auto row = row_of(y);
        if (column == no_node || row == no_node)
            return false;
        return window_1d(column, row, values);
    }

    bool read_window(std::uint32_t column, std::uint32_t row, std::vector<double>& values) override
    {
        return window_1d(column, row, values);
    }

protected:
    // Places and reads the window of cells around the node into buffer, e * e
    // records of record_bytes, row by row from the south, x increasing.
    // False when the file cannot be opened, the grid's records lie beyond the
    // end of the file or a seek or read fails.
    bool load_window(std::int64_t column, std::int64_t row, std::uint32_t record_bytes)
    {
        if (!open_file()) {
            fail_unless_quiet(file_name_);
            return false;
        }
        // The window is a square no larger than the grid. With window_half_edge 8 the edge is 17,
        // but a grid of 100 columns and 10 rows brings it down to 10.
        const std::uint64_t e = std::min<std::uint64_t>(
            {2 * std::uint64_t{window_half_edge} + 1, std::uint64_t{columns}, std::uint64_t{rows}});
        if (e == 0 || record_bytes == 0)
            return false;
        // An earlier failed read can leave error bits set, and seekg does nothing while the stream
        // is in a failed state.
        stream.clear();
        stream.seekg(0, std::ios::end);
        const std::streamoff end = stream.tellg();
        // Tested before buffer, window_origin or the loaded axes change, so a file too short for
        // its grid leaves them as they were.
        if (!stream || end < 0 || grid_end(record_bytes) > static_cast<std::uint64_t>(end)) {
            stream.clear();
            return false;
        }
        buffer.resize(static_cast<std::size_t>(e * e * record_bytes));

        const auto x0 = place(column, e, columns);
        const auto y0 = place(row, e, rows);
        // The origin counts from the south-west node, whatever order the file uses; the file's own
        // order comes in only with first_column and file_row.
        window_origin = {static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0)};
        window_size = {static_cast<std::uint32_t>(e), static_cast<std::uint32_t>(e)};
        loaded_x_axis = x_axis;
        // The limits are those of the outer nodes, hence e - 1 steps. With min 10, step 0.5, x0 4
        // and e 5 the window runs from 12 to 14.
        loaded_x_axis.min = static_cast<double>(x0) * x_axis.step + x_axis.min;
        loaded_x_axis.max = static_cast<double>(x0 + e - 1) * x_axis.step + x_axis.min;
        loaded_y_axis = y_axis;
        loaded_y_axis.min = static_cast<double>(y0) * y_axis.step + y_axis.min;
        loaded_y_axis.max = static_cast<double>(y0 + e - 1) * y_axis.step + y_axis.min;

        // Mirrors the window for rows stored east to west. With 10 columns, x0 2 and e 3, the
        // wanted columns 2, 3, 4 are file columns 7, 6, 5, so reading starts at 10 - 2 - 3 = 5.
        const std::uint64_t first_column = columns_west_to_east() ? x0 : columns - x0 - e;
        for (std::uint64_t j = 0; j < e; ++j) {
            // j counts from the south. In a file stored north to south with 10 rows and y0 2, the
            // first row read is file row 7, the next 6.
            const std::uint64_t file_row = rows_south_to_north() ? y0 + j : rows - 1 - (y0 + j);
            const auto position = record_position(file_row, first_column, record_bytes);
            auto* target = buffer.data() + j * e * record_bytes;
            stream.seekg(static_cast<std::streamoff>(position), std::ios::beg);
            if (!stream)
                return window_failed();
            stream.read(reinterpret_cast<char*>(target), static_cast<std::streamsize>(e * record_bytes));
            if (!stream || stream.gcount() != static_cast<std::streamsize>(e * record_bytes))
                return window_failed();
            // The row came in from east to west; turning its records round gives the increasing x
            // that the loaded axis describes.
            if (!columns_west_to_east())
                reverse_records(target, e, record_bytes);
        }
        return true;
    }

private:
    bool swapped() const { return byte_order == -1; }

    // The null test uses the raw value, before scaling, and a match returns null_value itself,
    // unscaled, so later checks can compare with it. With null_value 999 and scale 0.01, raw 999
    // stays 999 while raw 50 becomes 0.5.
    double one_of(const std::uint8_t* p) const
    {
        const double v = record_layout<R1>::x(p, swapped());
        if (has_null && std::fabs(null_value - v) <= 0.0001)
            return null_value;
        return v * value_scale.x;
    }

    void two_into(const std::uint8_t* p, double& x, double& y) const
    {
        const double vx = record_layout<R2>::x(p, swapped());
        const double vy = record_layout<R2>::y(p, swapped());
        // One null component makes the whole cell null, so a half-valid shift is never delivered.
        if (has_null && (std::fabs(null_value - vx) <= 0.0001 || std::fabs(null_value - vy) <= 0.0001)) {
            x = y = null_value;
            return;
        }
        x = vx * value_scale.x;
        y = vy * value_scale.y;
    }

    std::pair<double, double> pair_of(const std::uint8_t* p) const
    {
        std::pair<double, double> xy;
        two_into(p, xy.first, xy.second);
        return xy;
    }

    // Byte position of cell (r, k) for records of record_bytes; saturates, so
    // a position beyond any buffer or file stays beyond it.
    std::uint64_t record_position(std::uint64_t r, std::uint64_t k, std::uint64_t record_bytes) const
    {
        // Each row begins with prefix records that are no cells; a negative row_prefix counts as
        // none. With 4 columns, prefix 1, data_offset 100 and 4-byte records, cell (2, 1) is
        // record 2 * 5 + 1 + 1 = 12, at byte 148.
        const auto prefix = static_cast<std::uint64_t>(std::max(row_prefix, 0));
        // Worked out in 128 bits, because the row number and the products can exceed 64 bits and a
        // wrapped position could land on a wrong but existing record.
        const auto record = static_cast<unsigned __int128>(r) * (columns + prefix) + prefix + k;
        const auto position =
            static_cast<unsigned __int128>(std::max<std::int64_t>(data_offset, 0)) + record * record_bytes;
        constexpr auto top = static_cast<unsigned __int128>(UINT64_MAX);
        return position > top ? UINT64_MAX : static_cast<std::uint64_t>(position);
    }

    // The record of cell (r, k) in buffer, or null when it is not all there.
    template <class R>
    const std::uint8_t* record_in_buffer(std::uint64_t r, std::uint64_t k) const
    {
        // Without the test on k, a column past the end would quietly hit a record of the next row.
        if (k >= columns || r >= rows)
            return nullptr;
        const auto position = record_position(r, k, record_layout<R>::bytes);
        // Compared first and subtracted afterwards: adding the record size to a saturated position
        // would wrap round and pass.
        if (position > buffer.size() || buffer.size() - position < record_layout<R>::bytes)
            return nullptr;
        return buffer.data() + position;
    }

    // True when count records of R could be in buffer at all: bounds what a
    // reader allocates by the bytes actually read.
    template <class R>
    bool fits_buffer(std::uint64_t count) const
    {
        // Dividing the buffer size cannot overflow, as multiplying count could. 1000 bytes hold at
        // most 125 records of 8 bytes.
        return count <= buffer.size() / record_layout<R>::bytes;
    }

    template <class R, class F>
    bool run(std::uint64_t start, std::uint64_t count, F&& put)
    {
        // Zero columns would divide by zero below, and the second test keeps start + i from
        // wrapping.
        if (columns == 0 || count > UINT64_MAX - start)
            return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t n = start + i;
            // Cell numbers leave out the row prefix, which record_position adds. With 4 columns,
            // cell 9 is row 2, column 1.
            const auto* p = record_in_buffer<R>(n / columns, n % columns);
            if (p == nullptr)
                return false;
            put(i, p);
        }
        return true;
    }

    static std::uint64_t block_count(std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1)
    {
        // The difference is taken in unsigned arithmetic, which gives the right distance even when
        // one end is negative: from 9 to -1 it is 10.
        const auto width = static_cast<unsigned __int128>(c1 > c0 ? static_cast<std::uint64_t>(c1) - c0
                                                                  : static_cast<std::uint64_t>(c0) - c1);
        const auto height = static_cast<unsigned __int128>(r1 > r0 ? static_cast<std::uint64_t>(r1) - r0
                                                                   : static_cast<std::uint64_t>(r0) - r1);
        const auto count = width * height;
        return count > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(count);
    }

    // Walks the rows from r0 and the columns from c0 towards r1 and c1, which are themselves left
    // out. c0 4 with c1 -1 delivers columns 4 down to 0; equal ends deliver nothing and still
    // return true.
    template <class R, class F>
    bool block(std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1, F&& put)
    {
        const std::int64_t dc = c0 < c1 ? 1 : -1;
        const std::int64_t dr = r0 < r1 ? 1 : -1;
        std::uint64_t i = 0;
        // The loop ends on inequality because r may run up or down; dr points towards r1, so the
        // end is met exactly.
        for (std::int64_t r = r0; r != r1; r += dr) {
            for (std::int64_t k = c0; k != c1; k += dc) {
                if (r < 0 || k < 0)
                    return false;
                const auto* p = record_in_buffer<R>(static_cast<std::uint64_t>(r), static_cast<std::uint64_t>(k));
                if (p == nullptr)
                    return false;
                put(i++, p);
            }
        }
        return true;
    }

    bool in_output_order() const { return columns_west_to_east() && rows_south_to_north(); }
    // The ends are exclusive, as block expects. With 5 columns stored east to west, the walk
    // starts at 4 and stops at -1.
    std::int64_t west_column() const { return columns_west_to_east() ? 0 : std::int64_t{columns} - 1; }
    std::int64_t east_end() const { return columns_west_to_east() ? std::int64_t{columns} : -1; }
    std::int64_t south_row() const { return rows_south_to_north() ? 0 : std::int64_t{rows} - 1; }
    std::int64_t north_end() const { return rows_south_to_north() ? std::int64_t{rows} : -1; }

    // The whole grid: the bytes up to the end of its records, then convert (n cells).
    template <class R, class F>
    bool whole(F&& convert)
    {
        loaded = false;
        // Running out of memory while loading or converting ends as an ordinary failure: the
        // buffer is freed, and loaded is still false because the assignment never took place.
        try {
            if (!load_grid_bytes(record_layout<R>::bytes)) {
                release_buffer();
                return false;
            }
            // The product is formed in 64 bits, since columns times rows can exceed 32.
            loaded = convert(static_cast<std::uint64_t>(columns) * rows);
        } catch (const std::exception&) {
            release_buffer();
            fail_unless_quiet(file_name_);
            return false;
        }
        // The raw bytes are dropped whether or not the conversion worked; from here on only the
        // converted values are needed.
        release_buffer();
        if (loaded) {
            loaded_x_axis = x_axis;
            loaded_y_axis = y_axis;
            window_origin = {0, 0};
            window_size = {columns, rows};
        }
        return loaded;
    }

    void release_buffer()
    {
        buffer.clear();
        // clear alone keeps the capacity, which for a whole grid can be large. The window reads
        // use clear only, so the next window can reuse the memory.
        buffer.shrink_to_fit();
    }

    // Centres e cells on the node and pushes them back inside the grid. With e 5 and count 10,
    // node 4 starts at 2, node 1 at 0 and node 9 at 5. e must not exceed count, which load_window
    // ensures.
    static std::uint64_t place(std::int64_t node, std::uint64_t e, std::uint32_t count)
    {
        std::int64_t origin = node - static_cast<std::int64_t>(e / 2);
        if (origin < 0)
            origin = 0;
        if (static_cast<std::uint64_t>(origin) + e > count)
            origin = static_cast<std::int64_t>(count - e);
        return static_cast<std::uint64_t>(origin);
    }

    // Swaps whole records and leaves the bytes inside each in order. e must be at least 1, as e -
    // 1 would wrap for 0; load_window has returned by then.
    static void reverse_records(std::uint8_t* row, std::uint64_t e, std::uint32_t record_bytes)
    {
        for (std::uint64_t a = 0, b = e - 1; a < b; ++a, --b)
            std::swap_ranges(row + a * record_bytes, row + (a + 1) * record_bytes, row + b * record_bytes);
    }

    // Clears the error bits so the stream can be used for a later window, and drops the
    // half-filled buffer. The flag loaded is left to window_1d and window_2d.
    bool window_failed()
    {
        stream.clear();
        buffer.clear();
        window_size = {};
        return false;
    }

    bool window_1d(std::int64_t column, std::int64_t row, std::vector<double>& values)
    {
        loaded = false;
        if (!load_window(column, row, record_layout<R1>::bytes))
            return false;
        // load_window sizes buffer to exactly the window, so this division gives e * e cells.
        const std::size_t cells = buffer.size() / record_layout<R1>::bytes;
        values.resize(cells);
        for (std::size_t i = 0; i < cells; ++i)
            values[i] = one_of(buffer.data() + i * record_layout<R1>::bytes);
        // Set only once all cells are converted, so the flag never stands for a partly filled
        // result.
        loaded = true;
        buffer.clear();
        return true;
    }

    bool window_2d(std::int64_t column, std::int64_t row, std::vector<double>& x_values, std::vector<double>& y_values)
    {
        // load_window may have changed the loaded axes before it failed, so the loader must no
        // longer count as loaded.
        if (!load_window(column, row, record_layout<R2>::bytes)) {
            loaded = false;
            return false;
        }
        const std::size_t cells = buffer.size() / record_layout<R2>::bytes;
        x_values.resize(cells);
        y_values.resize(cells);
        for (std::size_t i = 0; i < cells; ++i)
            two_into(buffer.data() + i * record_layout<R2>::bytes, x_values[i], y_values[i]);
        loaded = true;
        buffer.clear();
        return true;
    }
};

} // namespace Vyk::geo2
