#pragma once
// Geoid and height correction models described by small WKT definition files,
// and the list the library searches them in.
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/shift_model.h"

namespace Vyk::geo2 {

// The last digit run of a name as a year: 0..19 -> 20xx, 20..99 -> 19xx;
// 4294967295 when the name holds no digit.
std::uint32_t reference_year_from_file_name(const std::string& name);

class geoid_model_info
{
public:
    geoid_model_info() = default;
    explicit geoid_model_info(const std::string& text);
    // A copy locates its node references in its own tree; a move keeps them,
    // since the read-only tree's nodes never move.
    geoid_model_info(const geoid_model_info& other);
    geoid_model_info(geoid_model_info&& other) noexcept = default;
    geoid_model_info& operator=(const geoid_model_info& other);
    geoid_model_info& operator=(geoid_model_info&& other) noexcept = default;

    // Throws hex_error for a bad hexadecimal identifier.
    bool set_definition(const std::string& text);
    bool parse();
    bool locate_nodes(const const_wkt_object_node& transform);
    bool uses_geoid_file(const std::string& file_name) const;
    datum_ellipsoid source_ellipsoid() const;
    std::string transform_wkt() const;
    grid_model_parameters to_grid_model_parameters() const;
    void reset() { *this = geoid_model_info(); }

    const const_wkt_object_node* source_node() const { return source_node_; }
    const const_wkt_object_node* vertcs_node() const { return vertcs_node_; }
    const const_wkt_object_node* horizontal_node() const { return horizontal_node_; }

    qid_type id;
    bool id_is_number = false;
    bool in_concatenation = false;
    std::string name;
    std::string display_name;
    std::string geoid_file;
    std::int32_t method_code = 0;
    std::int32_t operation_code = 0;
    std::int32_t vertcs_code = 0;
    std::int32_t geogcs_code = 0;
    std::int32_t horizontal_code = 0;
    unit_of_measure file_unit;
    unit_of_measure model_unit;
    bool has_data_mask = false;
    double data_mask = 0.0;
    bool has_accuracy = false;
    double accuracy = 0.0;
    std::uint32_t reference_year = 0;
    std::string area_name;
    std::string file_format;
    std::string file_type;
    std::string interpolation;
    std::string method_name;
    std::string operation_name;
    std::string vertcs_name;
    std::string geogcs_name;
    std::string definition_path;
    const_wkt_object definition;

private:
    void relocate();

    const const_wkt_object_node* param_mt_node_ = nullptr;
    const const_wkt_object_node* horizontal_node_ = nullptr;
    const const_wkt_object_node* geogcs_node_ = nullptr;
    const const_wkt_object_node* source_node_ = nullptr;
    const const_wkt_object_node* vertcs_node_ = nullptr;
};

class geoid_model_list : public model_list<geoid_model_info>
{
public:
    explicit geoid_model_list(const epsg_db::epsg_lookup* epsg = nullptr) : epsg_(epsg) {}
    geoid_model_list(geoid_model_list&& other) : model_list(std::move(other)), epsg_(other.epsg_) {}
    geoid_model_list& operator=(geoid_model_list&& other)
    {
        epsg_ = other.epsg_;
        model_list::operator=(std::move(other));
        return *this;
    }

    void set_epsg(const epsg_db::epsg_lookup* epsg) { epsg_ = epsg; }
    const epsg_db::epsg_lookup* epsg() const { return epsg_; }

    pointer from_id(const qid_type& id) const;
    pointer from_name(const std::string& name) const;
    pointer from_operation(std::uint32_t code) const;
    pointer from_geoid_file(const std::string& file_name) const;
    // The newest model of the vertical CRS inside its region (longitude or latitude -999: anywhere).
    pointer from_vertcs_code(std::uint32_t code, double longitude, double latitude) const;
    std::string geoid_file_from_id(const qid_type& id) const;
    // {900,0,0,0} and {1900,0,0,0} build a local model for the file; any other
    // identifier is looked up.
    std::shared_ptr<const geoid_model_info> resolve(const qid_type& id, const std::string& path) const;
    std::string local_model_definition(const std::string& file_name, std::int32_t id) const;
    std::string local_model_wkt(const std::string& file_name, std::int32_t id, std::int32_t geographic_code,
                                std::int32_t vertical_code) const;

private:
    const epsg_db::epsg_lookup* epsg_ = nullptr;
};

} // namespace Vyk::geo2
