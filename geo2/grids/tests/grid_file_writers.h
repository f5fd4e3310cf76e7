#pragma once
// Test-only writers of grid files in every format the grid loaders read. One
// lattice, many writers: the same nodes (every value distinct, a few null
// nodes) are written in each format and storage order, so one table of
// expected node values checks every reader. Node (i, j) is column i from the
// west and row j from the south; positions are in degrees (east, north)
// unless a writer says otherwise.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace Vyk::geo2::test {

struct grid_lattice
{
    // 24 columns: a NADCON header (96 bytes) fits its first row record of 25 singles.
    std::int32_t columns = 24;
    std::int32_t rows = 5;
    double x_min = 2.0;
    double y_min = 50.0;
    double x_step = 0.5;
    double y_step = 0.25;
    // The first null node holds the null value in both components, the second in y only.
    std::vector<std::pair<std::int32_t, std::int32_t>> null_nodes{{3, 1}, {20, 4}};

    double x_max() const { return x_min + (columns - 1) * x_step; }
    double y_max() const { return y_min + (rows - 1) * y_step; }
    std::int32_t null_index(std::int32_t i, std::int32_t j) const
    {
        for (std::size_t n = 0; n < null_nodes.size(); ++n)
            if (null_nodes[n].first == i && null_nodes[n].second == j)
                return static_cast<std::int32_t>(n);
        return -1;
    }
    bool is_null(std::int32_t i, std::int32_t j) const { return null_index(i, j) >= 0; }
    // Exact in single precision and in 32-bit integers after scaling by 1000.
    float x_value(std::int32_t i, std::int32_t j) const { return 0.25f + static_cast<float>(i) + 100.0f * j; }
    float y_value(std::int32_t i, std::int32_t j) const { return -0.5f - 2.0f * i - 100.0f * j; }
    // Raw values as written: null_raw at null nodes.
    float raw_x(std::int32_t i, std::int32_t j, float null_raw) const
    {
        return null_index(i, j) == 0 ? null_raw : x_value(i, j);
    }
    float raw_y(std::int32_t i, std::int32_t j, float null_raw) const
    {
        return is_null(i, j) ? null_raw : y_value(i, j);
    }
    // The one-value raw: null_raw at every null node.
    float raw_value(std::int32_t i, std::int32_t j, float null_raw) const
    {
        return is_null(i, j) ? null_raw : x_value(i, j);
    }
};

class byte_writer
{
public:
    explicit byte_writer(bool big_endian = false) : big_endian_(big_endian) {}

    template <class T>
    byte_writer& put(T value)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (big_endian_)
            for (std::size_t a = 0, b = sizeof(T) - 1; a < b; ++a, --b)
                std::swap(bytes[a], bytes[b]);
        text_.append(reinterpret_cast<const char*>(bytes), sizeof(T));
        return *this;
    }
    // Exactly n characters: cut or padded with blanks (or the given filler).
    byte_writer& text(const std::string& value, std::size_t n, char filler = ' ')
    {
        auto copy = value.substr(0, n);
        copy.resize(n, filler);
        text_ += copy;
        return *this;
    }
    byte_writer& zeros(std::size_t n)
    {
        text_.append(n, '\0');
        return *this;
    }
    byte_writer& pad_to(std::size_t n)
    {
        if (text_.size() < n)
            text_.append(n - text_.size(), '\0');
        return *this;
    }
    std::size_t size() const { return text_.size(); }
    const std::string& bytes() const { return text_; }

private:
    bool big_endian_;
    std::string text_;
};

// The cells of the lattice in a file order: rows south to north or north to
// south, columns west to east or east to west, one or two values per cell.
template <class T, class Put>
void put_cells(const grid_lattice& grid, bool south_first, bool west_first, Put&& put_cell)
{
    for (std::int32_t n = 0; n < grid.rows; ++n) {
        const std::int32_t j = south_first ? n : grid.rows - 1 - n;
        for (std::int32_t m = 0; m < grid.columns; ++m) {
            const std::int32_t i = west_first ? m : grid.columns - 1 - m;
            put_cell(i, j);
        }
    }
}

// GTX: 40-byte header, rows south to north, singles; either byte order.
inline std::string gtx_file(const grid_lattice& grid, bool big_endian = false, float null_raw = -88.8888f)
{
    byte_writer w(big_endian);
    w.put(grid.y_min).put(grid.x_min).put(grid.y_step).put(grid.x_step).put(grid.rows).put(grid.columns);
    put_cells<float>(grid, true, true, [&](int i, int j) { w.put(grid.raw_value(i, j, null_raw)); });
    return w.bytes();
}

// DSBB: 56-byte header with counts, corners and the value range; rows south to north.
inline std::string dsbb_file(const grid_lattice& grid, bool two_values = false, float null_raw = -999.0f,
                             double lowest = -1000.0, double highest = 3000.0)
{
    byte_writer w;
    w.text("DSBB", 4).put(static_cast<std::uint16_t>(grid.columns)).put(static_cast<std::uint16_t>(grid.rows));
    w.put(grid.x_min).put(grid.x_max()).put(grid.y_min).put(grid.y_max()).put(lowest).put(highest);
    put_cells<float>(grid, true, true, [&](int i, int j) {
        if (two_values)
            w.put(grid.raw_x(i, j, null_raw)).put(grid.raw_y(i, j, null_raw));
        else
            w.put(grid.raw_value(i, j, null_raw));
    });
    return w.bytes();
}

// "lldlld": six singles in arc-seconds (latitudes, then longitudes); rows north to south.
inline std::string lat_lon_file(const grid_lattice& grid, bool two_values = false, float null_raw = -999.0f)
{
    byte_writer w;
    w.put(static_cast<float>(grid.y_min * 3600)).put(static_cast<float>(grid.y_max() * 3600));
    w.put(static_cast<float>(grid.y_step * 3600));
    w.put(static_cast<float>(grid.x_min * 3600)).put(static_cast<float>(grid.x_max() * 3600));
    w.put(static_cast<float>(grid.x_step * 3600));
    put_cells<float>(grid, false, true, [&](int i, int j) {
        if (two_values)
            w.put(grid.raw_x(i, j, null_raw)).put(grid.raw_y(i, j, null_raw));
        else
            w.put(grid.raw_value(i, j, null_raw));
    });
    return w.bytes();
}

// "eednnd": six singles (eastings, then northings) in the lattice's units; rows north to south.
inline std::string east_north_file(const grid_lattice& grid, bool two_values = false, float null_raw = -999.0f)
{
    byte_writer w;
    w.put(static_cast<float>(grid.x_min)).put(static_cast<float>(grid.x_max())).put(static_cast<float>(grid.x_step));
    w.put(static_cast<float>(grid.y_min)).put(static_cast<float>(grid.y_max())).put(static_cast<float>(grid.y_step));
    put_cells<float>(grid, false, true, [&](int i, int j) {
        if (two_values)
            w.put(grid.raw_x(i, j, null_raw)).put(grid.raw_y(i, j, null_raw));
        else
            w.put(grid.raw_value(i, j, null_raw));
    });
    return w.bytes();
}

// NADCON component file: the header fills the first row record; every row is
// a prefix single (7777, never grid data) and the columns, south to north.
inline std::string nadcon_file(const grid_lattice& grid, float null_raw = -999.0f, std::int32_t nz = 1)
{
    byte_writer w;
    w.text("NADCON EXTRACTED REGION", 56).text("NADGRD", 8);
    w.put(grid.columns).put(grid.rows).put(nz);
    w.put(static_cast<float>(grid.x_min)).put(static_cast<float>(grid.x_step));
    w.put(static_cast<float>(grid.y_min)).put(static_cast<float>(grid.y_step)).put(0.0f);
    w.pad_to(static_cast<std::size_t>(grid.columns + 1) * 4);
    for (std::int32_t j = 0; j < grid.rows; ++j) {
        w.put(7777.0f);
        for (std::int32_t i = 0; i < grid.columns; ++i)
            w.put(grid.raw_value(i, j, null_raw));
    }
    return w.bytes();
}

// NGS: 44-byte header of doubles and counts (kind 1); rows south to north.
inline std::string ngs_file(const grid_lattice& grid, float null_raw = -999.0f, std::int32_t kind = 1)
{
    byte_writer w;
    w.put(grid.y_min).put(grid.x_min).put(grid.y_step).put(grid.x_step).put(grid.rows).put(grid.columns).put(kind);
    put_cells<float>(grid, true, true, [&](int i, int j) { w.put(grid.raw_value(i, j, null_raw)); });
    return w.bytes();
}

// The four NRCan header checks (offsets 22, 40, 32, 48), all passing by default.
struct nrcan_checks
{
    std::int16_t at_22 = 1;
    std::int16_t at_40 = 0;
    std::int16_t at_32 = 4;
    std::int16_t at_48 = 1;
};

// NRCan: 80-byte header in arc-seconds, values as int32 = value x scale, 9999 x
// scale at null nodes; rows north to south.
inline std::string nrcan_file(const grid_lattice& grid, double scale = 1000.0, const nrcan_checks& checks = {},
                              bool two_values = false)
{
    const auto seconds = [](double degrees) { return static_cast<std::int32_t>(std::lround(degrees * 3600)); };
    byte_writer w;
    w.put(seconds(grid.y_min)).put(seconds(grid.y_max())).put(seconds(grid.x_min)).put(seconds(grid.x_max()));
    w.put(static_cast<std::uint16_t>(seconds(grid.y_step))).put(static_cast<std::uint16_t>(seconds(grid.x_step)));
    w.put(std::int16_t{0}).put(checks.at_22).put(scale).put(checks.at_32).zeros(6).put(checks.at_40).zeros(6);
    w.put(checks.at_48).zeros(30);
    const auto raw = [&](float value) { return static_cast<std::int32_t>(std::lround(value * scale)); };
    const float null_raw = static_cast<float>(9999.0);
    put_cells<std::int32_t>(grid, false, true, [&](int i, int j) {
        if (two_values)
            w.put(raw(grid.raw_x(i, j, null_raw))).put(raw(grid.raw_y(i, j, null_raw)));
        else
            w.put(raw(grid.raw_value(i, j, null_raw)));
    });
    return w.bytes();
}

// One NTv2 sub-grid: its lattice (degrees east), names and an optional GS_COUNT that lies.
struct ntv2_subgrid
{
    grid_lattice grid;
    std::string name = "SUBGRID";
    std::string parent = "NONE";
    std::int32_t gs_count = -1; // -1: the true node count
};

struct ntv2_options
{
    std::string gs_type = "SECONDS";
    std::int32_t num_file = -1; // -1: the number of sub-grids
    bool big_endian = false;
    std::string system_f = "ETRS89  ";
    std::string system_t = "NTF     ";
    double major_f = 6378137.0;
    double minor_f = 6356752.314140356;
    double major_t = 6378249.2;
    double minor_t = 6356515.0;
    float null_raw = -999.0f;
    double shift_factor = 1.0; // raw shifts are the lattice values times this (null nodes excepted)
};

// NTv2: 16-byte labelled records; limits and shifts in the unit of gs_type
// ("SECONDS", "MINUTES", else degrees), longitudes positive west; records run
// from the south-east node westwards, parallels south to north. A record
// holds the latitude shift (the lattice's y value), the longitude shift (x)
// and two accuracies.
inline std::string ntv2_file(const std::vector<ntv2_subgrid>& subgrids, const ntv2_options& options = {})
{
    const double unit = options.gs_type.rfind("SECONDS", 0) == 0   ? 3600.0
                        : options.gs_type.rfind("MINUTES", 0) == 0 ? 60.0
                                                                   : 1.0;
    byte_writer w(options.big_endian);
    const auto int_record = [&](const char* label, std::int32_t value) { w.text(label, 8).put(value).zeros(4); };
    const auto text_record = [&](const char* label, const std::string& value) { w.text(label, 8).text(value, 8); };
    const auto double_record = [&](const char* label, double value) { w.text(label, 8).put(value); };
    int_record("NUM_OREC", 11);
    int_record("NUM_SREC", 11);
    int_record("NUM_FILE", options.num_file != -1 ? options.num_file : static_cast<std::int32_t>(subgrids.size()));
    text_record("GS_TYPE ", options.gs_type);
    text_record("VERSION ", "NTv2.0");
    text_record("SYSTEM_F", options.system_f);
    text_record("SYSTEM_T", options.system_t);
    double_record("MAJOR_F ", options.major_f);
    double_record("MINOR_F ", options.minor_f);
    double_record("MAJOR_T ", options.major_t);
    double_record("MINOR_T ", options.minor_t);
    for (const auto& sub : subgrids) {
        const auto& g = sub.grid;
        text_record("SUB_NAME", sub.name);
        text_record("PARENT  ", sub.parent);
        text_record("CREATED ", "20260105");
        text_record("UPDATED ", "20260105");
        double_record("S_LAT   ", g.y_min * unit);
        double_record("N_LAT   ", g.y_max() * unit);
        double_record("E_LONG  ", -g.x_max() * unit);
        double_record("W_LONG  ", -g.x_min * unit);
        double_record("LAT_INC ", g.y_step * unit);
        double_record("LONG_INC", g.x_step * unit);
        int_record("GS_COUNT", sub.gs_count >= 0 ? sub.gs_count : g.columns * g.rows);
        const auto shift = [&](float raw) {
            return raw == options.null_raw ? raw : static_cast<float>(raw * options.shift_factor);
        };
        put_cells<float>(g, true, false, [&](int i, int j) {
            w.put(shift(g.raw_y(i, j, options.null_raw))).put(shift(g.raw_x(i, j, options.null_raw)));
            w.put(0.01f).put(0.02f);
        });
    }
    w.text("END     ", 8).zeros(8);
    return w.bytes();
}

inline void write_grid_file(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace Vyk::geo2::test
