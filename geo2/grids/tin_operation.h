#pragma once
// The operation that applies a TIN height model: forward lowers the height by
// the TIN value at the point, inverse raises it again. The TIN is read once,
// at construction, through the TIN loader registered for the format; a point
// outside the TIN (or on a triangle that gives no finite value) goes through
// the grid error policy and its endpoint is marked 0x0200, holding no value.
#include "geo2/grids/grid_loader.h"
#include "geo2/grids/loader.h"
#include "geo2/grids/tin_shift.h"
#include "geo2/operations/operation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

class tin_shift_operation : public operation
{
public:
    // Both endpoints of the kind word (degrees as radians); no loader, empty
    // TIN. Never fails but std::bad_alloc.
    tin_shift_operation(std::uint16_t kind_word, std::int32_t op_kind, const std::string& format_name,
                        const scale3& unit_scale, double null_value);
    ~tin_shift_operation() override;

    // Deletes the loader; the TIN stays. Never fails.
    void release() override { loader.reset(); }
    // What the error policies throw (mode 3) passes through; nothing else.
    const position_item& forward(const position_item& position) override;
    const position_item& inverse(const position_item& position) override;

    // Endpoint kinds (degrees as radians) and their tolerances. Never fails.
    void set_kind(std::uint16_t kind_word);
    // A new loader from the registry; the TIN is not reloaded. Throws std::bad_alloc.
    void reset_loader();
    // tin_shift::locate. Never fails but std::bad_alloc.
    bool locate(const point3& p) { return tin.locate(vertex<double>{p.x, p.y}); }

    std::string format_name;
    scale3 file_unit_scale;
    double null_value;
    std::unique_ptr<tin_loader> loader;
    tin_shift tin;

protected:
    // Copies the operation part and the settings, not the loader or the TIN.
    tin_shift_operation(const tin_shift_operation& other);
    // Reads the model through a new loader; nothing when no loader has the
    // format or the file gives no TIN. Throws file_not_found from
    // set_file_name when not quiet, and the triangulation's errors.
    void load_tin(const std::string& file_path);

private:
    // p shifted (sign -1 forward, +1 inverse) into out; false when p is
    // outside the TIN or its plane value is not finite.
    bool shift_height(const point3& p, double sign, point3& out);
};

class tin_height_operation : public tin_shift_operation
{
public:
    // Throws as load_tin.
    tin_height_operation(std::uint16_t kind_word, const std::string& format_name, const scale3& unit_scale,
                         double null_value, const std::string& file_path);
    // Reads the file again through a new loader; a source without loader
    // gives no loader and an empty TIN. Throws as load_tin.
    tin_height_operation(const tin_height_operation& other);
    std::unique_ptr<operation> clone() const override { return std::make_unique<tin_height_operation>(*this); }
};

} // namespace Vyk::geo2
