#pragma once
// Two components of a horizontal shift grid through one set of operations,
// whether one file holds both (one loader delivering pairs) or each lies in a
// file of its own (two loaders of one format). The first loader answers
// everything that is not component data: axes, counts, kind, sub-grids,
// windows, ellipsoids, header texts.
#include "geo2/grids/grid_loader.h"
#include "geo2/items/ellipsoid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vyk::geo2 {

class grid_2d_loader
{
public:
    grid_2d_loader() = default;
    // Clones each loader. Throws std::bad_alloc.
    grid_2d_loader(const grid_2d_loader& other);
    grid_2d_loader& operator=(const grid_2d_loader& other);
    ~grid_2d_loader();

    // Releases both loaders; with an empty name the facade stays empty. Throws
    // geo_error "grid_2d_loader::create - Could not create loader for format:
    // '<format>'" for a format the registry does not hold, and what
    // set_file_name throws (file_not_found when not quiet).
    void create(const std::string& format, const std::string& file_name);
    // Two names: the second loader is a clone of the first taking the second
    // name; either name empty: as the one-name form with the first.
    void create(const std::string& format, const std::string& first_name, const std::string& second_name);
    // Deletes both loaders. Never fails.
    void reset();
    // grid_loader::take_loaded_state for each loader both facades hold. Never fails.
    void take_loaded_state(const grid_2d_loader& other);
    // grid_loader::take_whole_read for each loader. Never fails.
    void take_whole_read();
    // init of both loaders. Never fails.
    void init();
    // Unit settings, then the headers; the result of the last prepare. Throws
    // geo_error "grid_2d_loader::initialize - No loader exists for grid file!"
    // without a loader; file errors as grid_loader::prepare.
    bool initialize(std::uint16_t flags, const scale3& scale, double null);
    // The headers alone; nothing without a loader. Throws as grid_loader::prepare.
    void read_headers();
    void select_subgrid(std::uint32_t index);
    void set_window_edge(std::uint32_t cells);

    // Neutral values without a loader; none fails.
    bool has_loader() const { return first_ != nullptr; }
    bool is_loaded() const;
    bool is_windowed() const;
    std::int32_t subgrid_count() const;
    std::uint16_t kind() const;
    std::uint32_t columns() const;
    std::uint32_t rows() const;
    std::string subgrid_name() const;
    std::string parent_name() const;
    double x_value_min() const;
    double x_value_max() const;
    double y_value_min() const;
    double y_value_max() const;
    bool has_value_range() const;
    double null_value() const;
    double second_null_value() const;
    bool has_null_value() const;
    void to_window(std::uint32_t& column, std::uint32_t& row) const;
    bool in_window(std::uint32_t column, std::uint32_t row) const;
    bool source_ellipsoid_matches(const ellipsoid& other, double tolerance) const;
    bool target_ellipsoid_matches(const ellipsoid& other, double tolerance) const;

    // References into the first loader; each throws geo_error
    // "grid_2d_loader::<name> - No loader exists for grid file!" without one.
    const grid_axis& x_limits() const;
    const grid_axis& y_limits() const;
    const grid_axis& x_limits_loaded() const;
    const grid_axis& y_limits_loaded() const;
    const datum_ellipsoid& source_ellipsoid() const;
    const datum_ellipsoid& target_ellipsoid() const;

    // Component reads, true on success; each throws geo_error
    // "grid_2d_loader::<name> - No loader exists for grid file!" without a
    // loader, and file errors as the loaders' reads.
    bool read_data(std::vector<double>& x, std::vector<double>& y);
    bool read_data_around(double px, double py, std::vector<double>& x, std::vector<double>& y);
    bool read_data(std::uint32_t column, std::uint32_t row, std::vector<double>& x, std::vector<double>& y);
    // Pairs; with two loaders false (and an empty array) unless both reads
    // succeed with arrays of one length.
    bool read_data(xy_pairs& pairs);

    grid_loader* first_loader() const { return first_.get(); }
    grid_loader* second_loader() const { return second_.get(); }

private:
    grid_loader& require(const char* operation_name) const;
    std::unique_ptr<grid_loader> first_;
    std::unique_ptr<grid_loader> second_;
};

} // namespace Vyk::geo2
