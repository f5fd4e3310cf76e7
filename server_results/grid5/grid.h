#pragma once
// Surface grid (".statgrid"): square cells in 128 x 128 partitions at eight
// levels of detail, in layers, with a JSON properties document and the
// definition of its coordinate reference system. Grids are opened for
// reading in this system; the metadata writer serves grids opened for
// writing.
#include "server_results/grid5/grid_file.h"
#include "server_results/grid5/grid_partition.h"
#include "server_results/grid5/grid_types.h"

#include <json/value.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vyk::Grid5 {

inline constexpr std::int32_t grid_properties_version = 20230101;
inline constexpr std::size_t grid_table_header_size = 108;
inline constexpr std::size_t grid_geometry_size = 54;
inline constexpr std::size_t grid_configuration_record_size = 1348;
inline constexpr std::size_t grid_layer_record_size = 120;
inline constexpr std::size_t grid_index_block_size = 41024;
inline constexpr std::size_t grid_index_entry_size = 41;
inline constexpr int grid_index_entries = 1000;
inline constexpr int grid_max_properties = 32;

struct grid_table
{
    std::int32_t kind = 0;
    std::int32_t count = 0;
    std::int64_t offset = 0;
};

// The 108-byte table header.
struct grid_table_header
{
    std::int32_t format = grid_format_word;
    std::int32_t tableCount = 4;
    std::int32_t format2 = grid_format_word;
    std::array<grid_table, 4> tables{grid_table{0, 0, 0}, grid_table{1, 0, 0}, grid_table{2, 0, 0},
                                     grid_table{3, 0, 0}};
};

// The 54-byte geometry block behind it.
struct grid_geometry
{
    std::int32_t format = grid_format_word;
    double x0 = 0.0;
    double y0 = 0.0;
    double cellSize = 1.0;
    double further = 128.0;
    std::int32_t minColumn = grid_index_offset;
    std::int32_t maxColumn = grid_index_offset;
    std::int32_t minRow = grid_index_offset;
    std::int32_t maxRow = grid_index_offset;
    std::uint8_t flag = 0;
    std::uint8_t extentValid = 0;
};

// Extent of the partitions in the geometry's bounds. Never fails.
grid_box GridExtent(const grid_geometry& geometry);

class grid_layer
{
public:
    virtual ~grid_layer();
    std::int32_t id = 0;
    std::string name;
    std::int32_t kept = 0;
    std::int32_t type = 0;
};

class grid_layer_container
{
public:
    virtual ~grid_layer_container();
    // Reads the layer records of table 1. False when a record cannot be read
    // or no layer was read. Never throws.
    bool Load(grid& owner);
    bool Contains(std::int32_t id) const;
    std::vector<grid_layer> layers;
};

class grid_bin_property
{
public:
    virtual ~grid_bin_property();
    std::int32_t id = 0;
    std::string name;
    std::int32_t type = 0;
    std::int32_t offset = 0;
};

class grid_cell_configuration
{
public:
    grid_cell_configuration() = default;
    grid_cell_configuration(std::int32_t id, std::int32_t kept, std::string name);
    virtual ~grid_cell_configuration();

    // False (nothing changes) when 32 properties are held, when a property of
    // the same id and type exists, or when the type code has no width.
    // Never throws.
    bool AddProperty(std::int32_t id, const std::string& name, std::int32_t type);

    std::int32_t Id() const { return m_id; }
    std::int32_t Kept() const { return m_kept; }
    const std::string& Name() const { return m_name; }
    std::int32_t PropertyCount() const { return m_propertyCount; }
    std::int32_t RecordSize() const { return m_recordSize; }
    const std::vector<grid_bin_property>& Properties() const { return m_properties; }
    // Byte offset of the property id in a cell record; -1 when absent.
    std::int32_t OffsetOf(std::int32_t propertyId) const;

private:
    std::vector<grid_bin_property> m_properties;
    std::unordered_map<std::int32_t, std::int32_t> m_offsets;
    std::int32_t m_id = 0;
    std::int32_t m_kept = 0;
    std::string m_name;
    std::int32_t m_propertyCount = 0;
    std::int32_t m_recordSize = 0;
};

class grid_cell_configuration_container
{
public:
    virtual ~grid_cell_configuration_container();
    // Reads the configuration records of table 0. False when a record cannot
    // be read. Never throws.
    bool Load(grid& owner);
    bool Contains(std::int32_t id) const;
    std::vector<std::shared_ptr<grid_cell_configuration>> configurations;
};

class grid
{
public:
    grid();
    // Closes the grid.
    virtual ~grid();
    grid(const grid&) = delete;
    grid& operator=(const grid&) = delete;

    // Closes, then opens and loads the file. False when the file cannot be
    // opened, its objects are out of order, no layer can be read or a layer
    // record or index block cannot be read. Throws Vyk::Json::Parse_error
    // when the properties text is not JSON.
    virtual bool Open(const std::u16string& path, bool readOnly);
    // Writes the metadata of a modified writable grid, then releases the
    // file and the partitions. Never throws.
    void Close();

    // Empty intervals unless open, not empty and the extent byte is set.
    grid_box GetExtent() const;
    // "Layers"/<id>/"type" of the properties, else 0. Never fails.
    std::int32_t GetLayerType(std::int32_t layerId) const;
    const std::string& GetGeorefText() const { return m_georefText; }
    bool HasLayer(std::int32_t layerId) const { return m_layers.Contains(layerId); }
    bool HasCellConfiguration(std::int32_t id) const { return m_configurations.Contains(id); }
    // Created empty on first use.
    grid_partition_container& GetPartitionContainer(std::int32_t layerId);

    // Reads the container objects in front of and behind the data region.
    // False when they are out of order or a size does not fit the file.
    // Throws Vyk::Json::Parse_error when the properties text is not JSON.
    bool ReadProperties();
    void SetDefaultProperties();
    static ::Json::Value UpgradeProperties(const ::Json::Value& old);
    // Reads the table header, geometry and cell configurations; false when
    // the file is not open.
    bool ReadHeader();
    // Writes the metadata and georeference objects behind the data region of
    // a container-form file; does nothing for a plain or unwritable file.
    // Never throws; write failures leave the stream's state.
    void WriteMetadata(bool updateDataSize);

    bool IsEmpty() const { return m_empty; }
    bool IsOpen() const { return m_file && m_file->IsOpen(); }
    grid_file* File() { return m_file.get(); }
    const grid_table_header& TableHeader() const { return m_tableHeader; }
    const grid_geometry& Geometry() const { return m_geometry; }
    grid_geometry& Geometry() { return m_geometry; }
    const grid_layer_container& Layers() const { return m_layers; }
    const grid_cell_configuration_container& Configurations() const { return m_configurations; }
    const std::map<std::int32_t, grid_partition_container>& PartitionContainers() const { return m_partitions; }
    const ::Json::Value& Properties() const { return m_properties; }
    ::Json::Value& Properties() { return m_properties; }
    void SetGeorefText(std::string text) { m_georefText = std::move(text); }
    std::int32_t MetadataAreaLength() const { return m_metadataAreaLength; }
    std::int64_t GeorefPayloadLength() const { return m_georefPayloadLength; }
    std::int64_t TrailingDataPosition() const { return m_trailingDataPosition; }

private:
    friend class grid_layer_container;
    friend class grid_cell_configuration_container;
    friend class grid_partition_manager;

    grid_table_header m_tableHeader;
    grid_geometry m_geometry;
    grid_cell_configuration_container m_configurations;
    std::u16string m_path;
    std::unique_ptr<grid_file> m_file;
    bool m_empty = true;
    grid_cache m_cache;
    std::map<std::int32_t, grid_partition_container> m_partitions;
    grid_layer_container m_layers;
    ::Json::Value m_properties;
    std::uint8_t m_dirty = 0;
    std::string m_georefText;
    std::int32_t m_metadataAreaLength = 4096;
    std::int64_t m_georefPayloadLength = 0;
    std::int64_t m_trailingDataPosition = -1;
};

// The ".statgrid" file beside an older surface (extension swapped, either
// separator): newPath is that path when the file exists, else ""; newLayer
// is layer + 1 when the grid opens and has that layer, else -1. A grid whose
// properties text is not JSON counts as not opening. Never throws.
void load_statgrid(const std::string& path, std::int32_t layer, std::string& newPath, std::int32_t& newLayer);

} // namespace Vyk::Grid5
