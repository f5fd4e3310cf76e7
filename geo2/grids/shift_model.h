#pragma once
// Shift models as catalogue items: a name, an authority and a status, the
// method they apply, and the operation that performs them. shift_grid
// describes grid models; its subclasses only preset the format and units.
#include "geo2/grids/geo_settings.h"
#include "geo2/grids/grid_loader.h"
#include "geo2/items/item_mixins.h"
#include "geo2/items/named_items.h"
#include "geo2/operations/operation_builder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

class shift : public operation_builder, public authorized_status_item, public method_item
{
public:
    shift(std::string name, std::int32_t kind) : authorized_status_item(std::move(name)), shift_kind(kind)
    {
        method_.set_authority(geo2::authority({}, -1));
    }
    // A copy holds no built operation.
    shift(const shift&) = default;
    shift& operator=(const shift& other);
    ~shift() override = default;

    // Kinds, mask, flags, format, interpolation, scales and null value, the
    // doubles compared exactly; names and authorities are not compared. Never fails.
    virtual bool equals(const shift& other) const;
    // A heap copy. Throws std::bad_alloc.
    virtual std::unique_ptr<shift> clone() const = 0;
    virtual std::int32_t default_method_code() const { return 0; }
    virtual std::string default_method_name() const { return {}; }
    virtual void refresh() {}

    // The own method name, else default_method_name.
    std::string method_name() const override;
    // The own method authority when set, else "EPSG" with default_method_code.
    geo2::authority method_authority() const override;

    std::int32_t shift_kind;
    std::uint16_t value_mask = 0;
    std::uint16_t kind_flags = 0;
    std::int32_t file_format = -1;
    std::int32_t interpolation = -1;
    scale3 file_unit_scale{1.0, 1.0, 1.0};
    double null_value = 0.0;
};

class shift_grid : public shift
{
public:
    shift_grid() : shift("grid shift", 0) {}
    shift_grid(const shift_grid&) = default;
    shift_grid& operator=(const shift_grid& other);

    // A grid position operation (mask 15), a grid height operation (mask
    // 240), else null. Throws what the operation's constructor throws (an
    // unknown position format, missing files when not quiet).
    std::unique_ptr<operation> create_operation() override;
    // 9 for mask 15, 10 for mask 240, else 0.
    std::int32_t operation_kind() const override;
    // A shift_grid with the same values, whatever preset this is.
    std::unique_ptr<shift> clone() const override { return std::make_unique<shift_grid>(*this); }
    // equals and the three file names equal (case matters). Never fails.
    virtual bool equals_grid(const shift_grid& other) const;
    // Both component files name the RDNAPTRANS family (case ignored).
    virtual bool is_rdnaptrans() const;

    std::string grid_file;
    std::string second_grid_file;
    std::string height_grid_file;
};

class shift_geographic : public shift_grid
{
public:
    shift_geographic()
    {
        value_mask = 15;
        kind_flags = 0x0212;
        file_format = 0;
        interpolation = 0;
    }
};

class shift_ntv2 : public shift_geographic
{
public:
    shift_ntv2() { file_format = 6; }
};

class shift_nadcon : public shift_geographic
{
public:
    shift_nadcon()
    {
        file_format = 8;
        file_unit_scale = {1.0 / 3600.0, -1.0 / 3600.0, 1.0};
        null_value = 0.0;
    }
    // Longitude shifts (seconds, positive west) in name.los, latitude shifts in name.las.
    explicit shift_nadcon(const std::string& grid_name) : shift_nadcon()
    {
        grid_file = grid_name + ".los";
        second_grid_file = grid_name + ".las";
    }
};

class shift_projected : public shift_grid
{
public:
    shift_projected()
    {
        value_mask = 15;
        kind_flags = 4116;
        file_format = 10;
        interpolation = 0;
    }
};

// The British national grid shifts: easting and northing files, values
// subtracted, cells without a value hold the grid mask value.
class shift_ostn02 : public shift_projected
{
public:
    shift_ostn02()
    {
        grid_file = "OSTN02E.BIN";
        second_grid_file = "OSTN02N.BIN";
        file_unit_scale = {-1.0, -1.0, -1.0};
        null_value = grid_mask_value;
    }
};

class shift_ostn15 : public shift_projected
{
public:
    shift_ostn15()
    {
        grid_file = "OSTN15E.BIN";
        second_grid_file = "OSTN15N.BIN";
        file_unit_scale = {-1.0, -1.0, -1.0};
        null_value = grid_mask_value;
    }
};

class shift_rdnaptrans : public shift_projected
{
};

// A default shift_grid. Throws std::bad_alloc.
std::unique_ptr<shift_grid> make_shift_grid();

} // namespace Vyk::geo2
