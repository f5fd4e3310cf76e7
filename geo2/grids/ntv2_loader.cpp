/*
 * Checks a grid file's overview header, indexes its sub-grids by byte offset, then loads the name,
 * axes and data offset of one sub-grid at a time into the loader. read_header has to succeed
 * first, because it fills the offsets and the unit scale that selecting a sub-grid relies on.
 * Choosing another sub-grid replaces the axes and data_offset, while the unit scale and both
 * ellipsoids come from the overview and stay as they are.
 */
#include "geo2/grids/ntv2_loader.h"

#include "geo2/grids/loader_registry.h"
#include "geo2/items/ellipsoid.h"

#include <boost/algorithm/string/trim.hpp>

#include <cmath>
#include <locale>
#include <string>

namespace Vyk::geo2 {

namespace ntv2_loader_detail {

constexpr std::uint64_t header_bytes = 176;
constexpr std::uint64_t record_bytes = 16;

// The offset is not checked against the buffer, so callers read a full 176-byte header first. The
// highest offset used is 168, where a double ends exactly at byte 176.
template <class T>
T field(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return grid_records_detail::value_at<T>(bytes.data() + offset, false);
}

// Returns all 8 bytes, padding included, which is why callers compare prefixes or use
// trimmed_field.
std::string text_field(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return std::string(reinterpret_cast<const char*>(bytes.data() + offset), 8);
}

std::string trimmed_field(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    auto text = text_field(bytes, offset);
    // The classic locale keeps the trimming independent of the program's global locale.
    boost::algorithm::trim_right(text, std::locale::classic());
    return text;
}

// The nodes a sub-grid header describes, in the file's units; false when it describes no grid.
bool subgrid_nodes(const std::vector<std::uint8_t>& header, std::uint64_t& nodes)
{
    grid_axis x;
    // Longitudes are positive west in the file, so negating them keeps min below max: a west limit
    // of 7200 and an east limit of 3600 become -7200 and -3600.
    x.min = -field<double>(header, 120);
    x.max = -field<double>(header, 104);
    x.step = std::fabs(field<double>(header, 152));
    grid_axis y;
    y.min = field<double>(header, 72);
    y.max = field<double>(header, 88);
    y.step = std::fabs(field<double>(header, 136));
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    if (!grid_loader::node_count(x, columns) || !grid_loader::node_count(y, rows))
        return false;
    // Widening before the multiplication matters: 70000 columns by 70000 rows is 4.9 billion
    // nodes, more than 32 bits hold.
    nodes = static_cast<std::uint64_t>(columns) * rows;
    return true;
}

} // namespace ntv2_loader_detail

std::unique_ptr<grid_loader> ntv2_loader::clone() const
{
    return std::make_unique<ntv2_loader>(*this);
}

void ntv2_loader::register_prototype()
{
    loader_registry::instance().add("ntv2", ntv2_loader());
}

bool ntv2_loader::read_header()
{
    using namespace ntv2_loader_detail;
    // Only success is remembered; after a refused file the next call reads it again.
    if (header_read)
        return true;
    try {
        if (!reopen(file_name_))
            return false;
        std::vector<std::uint8_t> overview;
        if (!read_at(stream, overview, header_bytes, 0))
            return false;
        // NUM_OREC is 11 in every NTv2 file; anything else is another byte order or no NTv2 file.
        if (field<std::int32_t>(overview, 8) != 11)
            return false;

        // A seek does nothing on a stream in a failed state, so the flags are cleared first. The
        // end position is the file size that bounds the walk below.
        stream.clear();
        stream.seekg(0, std::ios::end);
        const std::streamoff end = stream.tellg();
        if (!stream || end < 0) {
            stream.clear();
            return false;
        }
        const auto file_size = static_cast<std::uint64_t>(end);

        // One walk with 64-bit offsets, bounded by NUM_FILE and by the file:
        // every header kept is complete and its records lie in the file.
        subgrid_offsets.clear();
        const auto claimed = field<std::int32_t>(overview, 40);
        std::vector<std::uint8_t> header;
        std::uint64_t offset = header_bytes;
        // A claimed count of zero or less skips the loop, which leaves no sub-grid and refuses the
        // file.
        for (std::int32_t i = 0; i < claimed; ++i) {
            if (!read_at(stream, header, header_bytes, offset))
                break;
            std::uint64_t nodes = 0;
            const auto count = field<std::int32_t>(header, 168);
            // The test for a count below 1 comes before the cast, since a negative count would
            // turn into a huge unsigned number.
            if (!subgrid_nodes(header, nodes) || count < 1 || static_cast<std::uint64_t>(count) != nodes)
                break;
            // With a header at offset 176 and 6 records, next is 176 + 176 + 96 = 448; a file of
            // 447 bytes ends the walk here without keeping this sub-grid.
            const std::uint64_t next = offset + header_bytes + static_cast<std::uint64_t>(count) * record_bytes;
            if (next > file_size)
                break;
            subgrid_offsets.push_back(static_cast<std::int64_t>(offset));
            offset = next;
        }
        if (subgrid_offsets.empty())
            return false;

        header_read = true;
        subgrid_count = static_cast<std::int32_t>(subgrid_offsets.size());
        const auto type = text_field(overview, 56);
        // The negative x turns west-positive longitudes into east-positive ones. In a file in
        // seconds, 3600 becomes -1 degree of longitude but +1 degree of latitude; a unit name
        // matching neither prefix leaves the size of the values unchanged.
        file_unit_scale = {-1.0, 1.0, 1.0};
        if (type.rfind("SECONDS", 0) == 0) {
            file_unit_scale.x = -1.0 / 3600.0;
            file_unit_scale.y = 1.0 / 3600.0;
        } else if (type.rfind("MINUTES", 0) == 0) {
            file_unit_scale.x = -1.0 / 60.0;
            file_unit_scale.y = 1.0 / 60.0;
        }
        update_scales();
        source_ellipsoid = datum_ellipsoid(
            text_field(overview, 88), ellipsoid::from_axes(field<double>(overview, 120), field<double>(overview, 136)));
        target_ellipsoid =
            datum_ellipsoid(text_field(overview, 104),
                            ellipsoid::from_axes(field<double>(overview, 152), field<double>(overview, 168)));
        x_axis = y_axis = empty_axis();
        // If the first sub-grid cannot be loaded, the flag set above is taken back so that a later
        // call starts over.
        if (!read_subgrid(subgrid_offsets.front(), false))
            header_read = false;
    } catch (const std::exception&) {
        fail_unless_quiet(file_name_);
    }
    return header_read;
}

void ntv2_loader::select_subgrid(std::uint32_t index)
{
    // The sign of subgrid_count is tested before its cast to unsigned. While no offsets have been
    // gathered every index is turned away, and the current sub-grid stays selected.
    if (index == UINT32_MAX || subgrid_count < 0 || index >= static_cast<std::uint32_t>(subgrid_count) ||
        index >= subgrid_offsets.size())
        return;
    try {
        if (!reopen(file_name_))
            return;
        std::vector<std::uint8_t> overview;
        if (!read_at(stream, overview, ntv2_loader_detail::header_bytes, 0))
            return;
        read_subgrid(subgrid_offsets[index], true);
    } catch (const std::exception&) {
        fail_unless_quiet(file_name_);
    }
}

bool ntv2_loader::read_subgrid(std::int64_t offset, bool with_parent)
{
    using namespace ntv2_loader_detail;
    std::vector<std::uint8_t> header;
    // No field is assigned before this read succeeds, so a failed read keeps the previous
    // sub-grid's name, axes and data_offset.
    if (!read_at(stream, header, header_bytes, static_cast<std::uint64_t>(offset)))
        return false;
    subgrid_name = trimmed_field(header, 8);
    if (with_parent) {
        parent_name = trimmed_field(header, 24);
        // NTv2 writes "NONE" for a top-level sub-grid; an empty parent_name carries that meaning
        // here.
        if (parent_name == "NONE")
            parent_name.clear();
    }
    const double f = axis_unit_factor(1);
    const double xs = f * file_unit_scale.x;
    const double ys = f * file_unit_scale.y;
    // For a file in seconds and f equal to 1, a west limit of 7200 gives min -2, an east limit of
    // 3600 gives max -1, and an increment of 1800 gives step 0.5. The step needs fabs because xs
    // is then negative.
    x_axis.min = xs * field<double>(header, 120);
    x_axis.max = xs * field<double>(header, 104);
    x_axis.step = std::fabs(xs * field<double>(header, 152));
    x_axis.boundary_tolerance = 0.0;
    y_axis.min = ys * field<double>(header, 72);
    y_axis.max = ys * field<double>(header, 88);
    y_axis.step = std::fabs(ys * field<double>(header, 136));
    y_axis.boundary_tolerance = 0.0;
    data_offset = offset + static_cast<std::int64_t>(header_bytes);
    return true;
}

void ntv2_loader::update_scales()
{
    // The negation works on what the base call leaves in value_scale, so it has to follow that
    // call.
    grid_loader::update_scales();
    value_scale.x = -value_scale.x;
    value_scale.y = -value_scale.y;
}

} // namespace Vyk::geo2
