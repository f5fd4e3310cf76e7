#pragma once
// The grid file formats besides NTv2: each reads its header from the file's
// first bytes (read_file_head) and states its storage order; the values are
// read by the record readers of grid_records.h. Numbers are little-endian;
// only GTX recognises a byte-swapped file. Every read_header returns true
// when already read; false for a file shorter than its header, a failed
// format check or a header that describes no grid (header_read stays false,
// a later call tries again); a file that cannot be opened or read gives false
// when quiet and file_not_found otherwise.
#include "geo2/grids/grid_records.h"

#include <memory>
#include <string>

namespace Vyk::geo2 {

using float_grid_loader = grid_data_loader<float, data_record_2d<float>>;
using int_grid_loader = grid_data_loader<int, data_record_2d<int>>;

// "dsbb": 56-byte header with node counts, corner coordinates (degrees) and
// the value range; rows south to north.
class dsbb_loader : public float_grid_loader
{
public:
    std::unique_ptr<grid_loader> clone() const override;
    void register_prototype() override;
    bool columns_west_to_east() const override { return true; }
    bool rows_south_to_north() const override { return true; }
    bool read_header() override;
};

// "lldlld": six singles in arc-seconds (latitudes, then longitudes); rows north to south.
class lat_lon_loader : public float_grid_loader
{
public:
    std::unique_ptr<grid_loader> clone() const override;
    void register_prototype() override;
    bool columns_west_to_east() const override { return true; }
    bool rows_south_to_north() const override { return false; }
    bool read_header() override;
};

// "eednnd": six singles (eastings, then northings); rows north to south.
class east_north_loader : public float_grid_loader
{
public:
    std::unique_ptr<grid_loader> clone() const override;
    void register_prototype() override;
    bool columns_west_to_east() const override { return true; }
    bool rows_south_to_north() const override { return false; }
    bool read_header() override;
};

// "nadcon": the header fills the first row record; every row is one value
// that is no grid data, then the columns.
class nadcon_loader : public float_grid_loader
{
public:
    std::unique_ptr<grid_loader> clone() const override;
    void register_prototype() override;
    // Looks the name up in the "nadcon" folders unless it already holds their
    // path (case ignored), then resolves as every loader does. Throws as
    // grid_loader::set_file_name.
    void set_file_name(const std::string& name) override;
    bool columns_west_to_east() const override { return true; }
    bool rows_south_to_north() const override { return true; }
    bool read_header() override;
};

// "ngs": 44-byte header of doubles and counts; kind must be 1.
class ngs_loader : public float_grid_loader
{
public:
    std::unique_ptr<grid_loader> clone() const override;
    void register_prototype() override;
    bool columns_west_to_east() const override { return true; }
    bool rows_south_to_north() const override { return true; }
    bool read_header() override;
};

// "nrcan": 80-byte header in arc-seconds with a value scale; signed 32-bit
// values, 9999 (scaled) marks no data; rows north to south.
class nrcan_loader : public int_grid_loader
{
public:
    std::unique_ptr<grid_loader> clone() const override;
    void register_prototype() override;
    bool columns_west_to_east() const override { return true; }
    bool rows_south_to_north() const override { return false; }
    bool read_header() override;
};

// "gtx": 40-byte header; either byte order, told apart by the counts and
// confirmed by the file's size.
class gtx_loader : public float_grid_loader
{
public:
    std::unique_ptr<grid_loader> clone() const override;
    void register_prototype() override;
    // The grid_loader steps; a file named with "vertcon" or "vcn" (any case)
    // delivers its values times -0.001.
    void update_scales() override;
    bool columns_west_to_east() const override { return true; }
    bool rows_south_to_north() const override { return true; }
    bool read_header() override;
};

} // namespace Vyk::geo2
