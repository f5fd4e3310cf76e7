/*
 * Reads the fixed-size headers of seven grid formats into the axes, scales and data layout that
 * the loader base works with. Each read_header hands read_simple_header a length and a lambda; the
 * lambda checks the format's fields, builds both axes as local values and stores them only after
 * describes_grid accepts them, so a rejected header leaves the old axes in place. Units must be
 * set beforehand, because the axis factor depends on the loader's kind flags. Formats that call
 * update_scales do so last, after any scale or null value from the header is stored.
 */
#include "geo2/grids/grid_formats.h"

#include "core/string_utils.h"
#include "core/unicode.h"
#include "geo2/grids/geo_settings.h"
#include "geo2/grids/loader_registry.h"

#include <cmath>

namespace Vyk::geo2 {

namespace grid_formats_detail {

constexpr double zero_tolerance = 2.220446049250313e-16;

// Reads a little-endian number at a byte offset of the header. There is no range check here, so
// offset plus the size of T must stay within the length passed to read_simple_header.
template <class T>
T field(const std::uint8_t* head, std::size_t offset)
{
    return grid_records_detail::value_at<T>(head + offset, false);
}

// An axis from its first node, its step and its node count (at least 1).
grid_axis counted_axis(double min, double step, std::int64_t count, double tolerance)
{
    grid_axis axis;
    axis.min = min;
    axis.step = step;
    // The last node lies count - 1 steps from the first: 5 nodes from 10 with step 0.5 end at 12.
    axis.max = static_cast<double>(count - 1) * step + min;
    axis.boundary_tolerance = tolerance;
    return axis;
}

// Takes both ends as the header gives them; whether they suit the step is left to describes_grid,
// which the readers call next.
grid_axis limits_axis(double min, double max, double step, double tolerance)
{
    grid_axis axis;
    axis.min = min;
    axis.max = max;
    axis.step = step;
    axis.boundary_tolerance = tolerance;
    return axis;
}

// True when rows x columns 4-byte records after a 40-byte header fit the file.
bool gtx_fits(std::int32_t rows, std::int32_t columns, std::uint64_t file_size)
{
    if (rows < 1 || columns < 1)
        return false;
    // The counts are widened before multiplying, since 65536 rows by 65536 columns would already
    // overflow 32 bits. 3 rows of 4 columns need 40 + 48 = 88 bytes; a longer file passes too.
    return 40 + static_cast<unsigned __int128>(rows) * static_cast<unsigned __int128>(columns) * 4 <= file_size;
}

std::int32_t swapped_int(std::int32_t value)
{
    ReverseByteOrder(&value, sizeof value, 1);
    return value;
}

} // namespace grid_formats_detail

// ---- DSBB

std::unique_ptr<grid_loader> dsbb_loader::clone() const
{
    return std::make_unique<dsbb_loader>(*this);
}

void dsbb_loader::register_prototype()
{
    loader_registry::instance().add("dsbb", dsbb_loader());
}

bool dsbb_loader::read_header()
{
    return read_simple_header(56, [this](const std::uint8_t* head, std::uint64_t) {
        using grid_formats_detail::field;
        const auto nx = field<std::uint16_t>(head, 4);
        const auto ny = field<std::uint16_t>(head, 6);
        // Two nodes per axis are the least, because the steps below divide by the count minus one.
        if (nx < 2 || ny < 2)
            return false;
        const double f = axis_unit_factor(1);
        auto x = grid_formats_detail::limits_axis(f * field<double>(head, 8), f * field<double>(head, 16), 0.0,
                                                  x_axis.boundary_tolerance);
        auto y = grid_formats_detail::limits_axis(f * field<double>(head, 24), f * field<double>(head, 32), 0.0,
                                                  y_axis.boundary_tolerance);
        // This header holds no steps, so they follow from limits and counts: 0 to 10 with 11 nodes
        // gives 1.
        x.step = (x.max - x.min) / (nx - 1);
        y.step = (y.max - y.min) / (ny - 1);
        if (!describes_grid(x, y, 2))
            return false;
        x_axis = x;
        y_axis = y;
        const double lowest = field<double>(head, 40);
        const double highest = field<double>(head, 48);
        // The range is taken only if both ends differ from zero; a header with 0 at either end
        // leaves value_range as it was. The scales are used as they stand now, so they must be set
        // before the header is read.
        if (std::fabs(lowest) > grid_formats_detail::zero_tolerance &&
            std::fabs(highest) > grid_formats_detail::zero_tolerance) {
            const double a = lowest * value_scale.x;
            const double b = highest * value_scale.y;
            // A negative scale reverses the two ends, so they are put in order again.
            value_range.min = std::min(a, b);
            value_range.max = std::max(a, b);
        }
        return true;
    });
}

// ---- lat/lon

std::unique_ptr<grid_loader> lat_lon_loader::clone() const
{
    return std::make_unique<lat_lon_loader>(*this);
}

void lat_lon_loader::register_prototype()
{
    lat_lon_loader prototype;
    // Set before registration, so that the prototype handed to the registry already carries its
    // null value.
    prototype.null_value = grid_mask_value;
    loader_registry::instance().add("lldlld", prototype);
}

bool lat_lon_loader::read_header()
{
    return read_simple_header(24, [this](const std::uint8_t* head, std::uint64_t) {
        using grid_formats_detail::field;
        // Unit 2 converts arc-seconds to radians when the kind flags say degrees: 3600 becomes
        // about 0.0174533. Otherwise the factor is 1 and the numbers stay as stored.
        const double f = axis_unit_factor(2);
        // Each axis is stored as minimum, maximum, step, with y in the first three singles and x
        // in the last three.
        const auto y = grid_formats_detail::limits_axis(f * field<float>(head, 0), f * field<float>(head, 4),
                                                        f * field<float>(head, 8), y_axis.boundary_tolerance);
        const auto x = grid_formats_detail::limits_axis(f * field<float>(head, 12), f * field<float>(head, 16),
                                                        f * field<float>(head, 20), x_axis.boundary_tolerance);
        if (!describes_grid(x, y, 1))
            return false;
        x_axis = x;
        y_axis = y;
        update_scales();
        return true;
    });
}

// ---- east/north

std::unique_ptr<grid_loader> east_north_loader::clone() const
{
    return std::make_unique<east_north_loader>(*this);
}

void east_north_loader::register_prototype()
{
    east_north_loader prototype;
    prototype.null_value = grid_mask_value;
    loader_registry::instance().add("eednnd", prototype);
}

bool east_north_loader::read_header()
{
    return read_simple_header(24, [this](const std::uint8_t* head, std::uint64_t) {
        using grid_formats_detail::field;
        const double f = axis_unit_factor(1);
        // Here x comes first, the reverse of the lat/lon layout, and the factor is that of unit 1,
        // whole degrees.
        const auto x = grid_formats_detail::limits_axis(f * field<float>(head, 0), f * field<float>(head, 4),
                                                        f * field<float>(head, 8), x_axis.boundary_tolerance);
        const auto y = grid_formats_detail::limits_axis(f * field<float>(head, 12), f * field<float>(head, 16),
                                                        f * field<float>(head, 20), y_axis.boundary_tolerance);
        if (!describes_grid(x, y, 1))
            return false;
        x_axis = x;
        y_axis = y;
        update_scales();
        return true;
    });
}

// ---- NADCON

std::unique_ptr<grid_loader> nadcon_loader::clone() const
{
    return std::make_unique<nadcon_loader>(*this);
}

void nadcon_loader::register_prototype()
{
    loader_registry::instance().add("nadcon", nadcon_loader());
}

// Resolves the name in two stages: the settings search for the file first, then the base class
// resolves the path found and drops loaded data if the file changed.
void nadcon_loader::set_file_name(const std::string& name)
{
    const auto widened = widened_name(name);
    if (!widened) {
        // No text in the code page: no such file here.
        grid_loader::set_file_name(std::string());
        return;
    }
    const std::u16string& wide = *widened;
    const auto folder = WideToUtf8(settings::folder_path(folder_nadcon));
    // A name that already contains the folder is searched for without a folder key, so that the
    // folder is not applied twice.
    const auto path = Contains(name, folder, true) ? settings::find_file_path(wide, folder_none)
                                                   : settings::find_file_path(wide, folder_nadcon);
    // A search without a result passes on an empty name, just as for a name that could not be
    // widened.
    grid_loader::set_file_name(path.empty() ? std::string() : to_system_path(path).string());
}

bool nadcon_loader::read_header()
{
    return read_simple_header(96, [this](const std::uint8_t* head, std::uint64_t) {
        using grid_formats_detail::field;
        const auto nc = field<std::int32_t>(head, 64);
        const auto nr = field<std::int32_t>(head, 68);
        // A file is accepted only with 1 at offset 72 and positive counts; the test comes before
        // any member is changed.
        if (field<std::int32_t>(head, 72) != 1 || nc < 1 || nr < 1)
            return false;
        const double f = axis_unit_factor(1);
        const auto x = grid_formats_detail::counted_axis(f * field<float>(head, 76), f * field<float>(head, 80), nc,
                                                         x_axis.boundary_tolerance);
        const auto y = grid_formats_detail::counted_axis(f * field<float>(head, 84), f * field<float>(head, 88), nr,
                                                         y_axis.boundary_tolerance);
        if (!describes_grid(x, y, 1))
            return false;
        x_axis = x;
        y_axis = y;
        // Every row starts with one extra record, which grid_end and the row layout must count.
        // The header takes up the whole first row record, so with 100 columns and 4-byte records
        // the data starts at 101 * 4 = 404. The count is widened before 1 is added, so the largest
        // 32-bit count cannot overflow.
        row_prefix = 1;
        data_offset = (static_cast<std::int64_t>(nc) + 1) * record_size();
        update_scales();
        return true;
    });
}

// ---- NGS

std::unique_ptr<grid_loader> ngs_loader::clone() const
{
    return std::make_unique<ngs_loader>(*this);
}

void ngs_loader::register_prototype()
{
    loader_registry::instance().add("ngs", ngs_loader());
}

bool ngs_loader::read_header()
{
    return read_simple_header(44, [this](const std::uint8_t* head, std::uint64_t) {
        using grid_formats_detail::field;
        const auto row_count = field<std::int32_t>(head, 32);
        const auto column_count = field<std::int32_t>(head, 36);
        if (field<std::int32_t>(head, 40) != 1 || row_count < 1 || column_count < 1)
            return false;
        const double f = axis_unit_factor(1);
        // The fields of the two axes alternate: y start at 0, x start at 8, y step at 16, x step
        // at 24. The maximums are computed from the counts.
        const auto y = grid_formats_detail::counted_axis(f * field<double>(head, 0), f * field<double>(head, 16),
                                                         row_count, y_axis.boundary_tolerance);
        const auto x = grid_formats_detail::counted_axis(f * field<double>(head, 8), f * field<double>(head, 24),
                                                         column_count, x_axis.boundary_tolerance);
        if (!describes_grid(x, y, 1))
            return false;
        x_axis = x;
        y_axis = y;
        return true;
    });
}

// ---- NRCan

std::unique_ptr<grid_loader> nrcan_loader::clone() const
{
    return std::make_unique<nrcan_loader>(*this);
}

void nrcan_loader::register_prototype()
{
    loader_registry::instance().add("nrcan", nrcan_loader());
}

bool nrcan_loader::read_header()
{
    return read_simple_header(80, [this](const std::uint8_t* head, std::uint64_t) {
        using grid_formats_detail::field;
        // Four 16-bit fields must hold exactly these values; any other variant is refused before
        // the loader changes.
        if (field<std::int16_t>(head, 22) != 1 || field<std::int16_t>(head, 40) != 0 ||
            field<std::int16_t>(head, 32) != 4 || field<std::int16_t>(head, 48) != 1)
            return false;
        const double f = axis_unit_factor(2);
        // Limits are signed 32-bit and steps unsigned 16-bit integers, both in arc-seconds. With
        // the degrees flag a step of 300 becomes about 0.00145444 radians.
        const auto y =
            grid_formats_detail::limits_axis(f * field<std::int32_t>(head, 0), f * field<std::int32_t>(head, 4),
                                             f * field<std::uint16_t>(head, 16), y_axis.boundary_tolerance);
        const auto x =
            grid_formats_detail::limits_axis(f * field<std::int32_t>(head, 8), f * field<std::int32_t>(head, 12),
                                             f * field<std::uint16_t>(head, 18), x_axis.boundary_tolerance);
        if (!describes_grid(x, y, 1))
            return false;
        x_axis = x;
        y_axis = y;
        const double s = field<double>(head, 24);
        // The stored values are s times the real ones, so s = 1000 gives a file scale of 0.001 and
        // a null mark of 9999000 in file units. A zero s keeps the earlier scale and null value,
        // and an s so large that 1 / s falls below the tolerance keeps the scale but still moves
        // the mark. update_scales must follow, since it derives value_scale and has_null from
        // both.
        if (s != 0.0) {
            if (std::fabs(1.0 / s) > grid_formats_detail::zero_tolerance)
                file_unit_scale.x = file_unit_scale.y = 1.0 / s;
            null_value = 9999.0 * s;
            update_scales();
        }
        return true;
    });
}

// ---- GTX

std::unique_ptr<grid_loader> gtx_loader::clone() const
{
    return std::make_unique<gtx_loader>(*this);
}

void gtx_loader::register_prototype()
{
    gtx_loader prototype;
    prototype.null_value = -88.8888;
    loader_registry::instance().add("gtx", prototype);
}

void gtx_loader::update_scales()
{
    // The base call rebuilds all three scales from file_unit_scale, so repeated calls do not pile
    // up the factor -0.001. With a file scale of 1, z goes from 1 to -0.001; a file scale whose z
    // is already -0.001 is left alone.
    grid_loader::update_scales();
    if ((Contains(file_name_, "vertcon", true) || Contains(file_name_, "vcn", true)) && value_scale.z != -0.001) {
        value_scale.x *= -0.001;
        value_scale.y *= -0.001;
        value_scale.z *= -0.001;
    }
}

bool gtx_loader::read_header()
{
    return read_simple_header(40, [this](const std::uint8_t* head, std::uint64_t file_size) {
        using grid_formats_detail::field;
        const auto native_rows = field<std::int32_t>(head, 32);
        const auto native_columns = field<std::int32_t>(head, 36);
        // The counts choose the order first; the file's size confirms it, so a
        // little-endian grid wider than 65535 columns is not taken as swapped.
        bool swap = (static_cast<std::uint32_t>(native_rows) | static_cast<std::uint32_t>(native_columns)) > 0xFFFFu;
        const auto fits = [&](bool swapped) {
            return swapped ? grid_formats_detail::gtx_fits(grid_formats_detail::swapped_int(native_rows),
                                                           grid_formats_detail::swapped_int(native_columns), file_size)
                           : grid_formats_detail::gtx_fits(native_rows, native_columns, file_size);
        };
        // The other order is tried only when the first does not fit the file, and the header is
        // refused when neither does. If both fit, the choice made from the counts stands.
        if (!fits(swap)) {
            if (!fits(!swap))
                return false;
            swap = !swap;
        }
        const auto value = [&](std::size_t offset) {
            return grid_records_detail::value_at<double>(head + offset, swap);
        };
        const auto row_count = grid_records_detail::value_at<std::int32_t>(head + 32, swap);
        const auto column_count = grid_records_detail::value_at<std::int32_t>(head + 36, swap);
        const double f = axis_unit_factor(1);
        const auto y =
            grid_formats_detail::counted_axis(f * value(0), f * value(16), row_count, y_axis.boundary_tolerance);
        const auto x =
            grid_formats_detail::counted_axis(f * value(8), f * value(24), column_count, x_axis.boundary_tolerance);
        if (!describes_grid(x, y, 1))
            return false;
        // Stored only once the header is accepted, because the values must later be read in the
        // same order as the header. The update_scales call below reaches this class's override, so
        // the factor chosen by file name is applied as well.
        byte_order = swap ? -1 : 0;
        x_axis = x;
        y_axis = y;
        update_scales();
        return true;
    });
}

} // namespace Vyk::geo2
