#pragma once
// Horizontal shift grids in the NTv2 binary layout (".gsb"): an overview
// header, then sub-grids of a 176-byte header and GS_COUNT records of 16
// bytes, running from the south-east node westwards, parallels south to
// north. Limits and shifts are in the file's unit with longitudes positive
// west; the loader delivers degrees positive east (radians when the kind
// flags say degrees). Little-endian only: a file whose NUM_OREC does not read
// as 11 is refused.
#include "geo2/grids/grid_records.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vyk::geo2 {

class ntv2_loader : public grid_data_loader<ntv2_record_1d, ntv2_record_2d>
{
public:
    std::unique_ptr<grid_loader> clone() const override;
    void register_prototype() override;
    bool columns_west_to_east() const override { return false; }
    bool rows_south_to_north() const override { return true; }

    // Reads the overview, walks the sub-grid headers once (keeping the offset
    // of each whose GS_COUNT equals its nodes and whose records lie in the
    // file, stopping at the first that does not, at most NUM_FILE) and takes
    // the first. False for a missing or short file, a wrong NUM_OREC or no
    // usable sub-grid; file_not_found instead when not quiet and the file
    // cannot be opened or read.
    bool read_header() override;
    // Makes sub-grid index (0 the first) the one the readers use; nothing for
    // an index not below subgrid_count. Call prepare afterwards. Throws
    // file_not_found only when not quiet and the file cannot be read.
    void select_subgrid(std::uint32_t index) override;
    // The grid_loader steps, then x and y negated.
    void update_scales() override;

    // Byte offset of each usable sub-grid header, in file order.
    std::vector<std::int64_t> subgrid_offsets;

private:
    bool read_subgrid(std::int64_t offset, bool with_parent);
};

} // namespace Vyk::geo2
