/*
 * Opens, upgrades and closes grid files, which are either plain or wrapped in a container of
 * numbered objects. Open reads in a fixed order because steps feed each other: properties give the
 * layer types, the header gives geometry, tables and cell configurations, and the partition index
 * relies on geometry and configurations. Layers, configurations and index blocks lie in linked
 * chains that share one bounded walker. Close flushes the cache and, for a modified writable
 * container, writes properties and georeference behind the data. load_statgrid uses the class to
 * look up a layer in a companion file.
 */
#include "server_results/grid5/grid.h"

#include "core/binary_read.h"
#include "core/json_wrapper.h"
#include "core/text_file.h"
#include "core/unicode.h"
#include "core/vlog.h"
#include "core/windows_paths.h"
#include "platform/win/codepage.h"
#include "server_results/grid5/georef_record.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>

namespace Vyk::Grid5 {

static_assert(std::endian::native == std::endian::little, "grid files are little-endian");

namespace grid_detail {

constexpr int wrapper_surface_id = 10635;
constexpr int wrapper_scalar_id = 10645;
constexpr int wrapper_image_id = 10650;
constexpr int data_object_id = 1500;
constexpr int metadata_object_id = 1501;
constexpr std::size_t chunk_size = 10485760;

template <typename T>
T At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return read_checked_buffer<T>(bytes, offset);
}

// A fixed-width text field ends at its first zero byte or with the field.
std::string TextField(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t width)
{
    const char* begin = reinterpret_cast<const char*>(bytes.data() + offset);
    return std::string(begin, strnlen(begin, width));
}

// A member of an object, or null for anything else.
const ::Json::Value& Member(const ::Json::Value& value, const char* name)
{
    // One shared null value serves all misses, so the returned reference stays valid and calls can
    // be nested: a missing outer member yields null for the inner one too.
    static const ::Json::Value null;
    if (!value.isObject())
        return null;
    const ::Json::Value* found = value.find(name, name + std::strlen(name));
    return found != nullptr ? *found : null;
}

double AsDouble(const ::Json::Value& v)
{
    return v.isNumeric() ? v.asDouble() : (v.isBool() ? (v.asBool() ? 1.0 : 0.0) : 0.0);
}

::Json::Int64 AsInt(const ::Json::Value& v)
{
    if (v.isBool())
        return v.asBool() ? 1 : 0;
    if (v.isInt64())
        return v.asInt64();
    if (v.isUInt64())
        return static_cast<::Json::Int64>(v.asUInt64());
    if (v.isDouble()) {
        const double d = v.asDouble();
        // The limits stay just inside the 64-bit range of about 9.22e18, beyond which the cast
        // would be undefined. Fractions are cut towards zero (2.7 gives 2); NaN fails both
        // comparisons and ends as 0.
        if (d >= -9.2e18 && d <= 9.2e18)
            return static_cast<::Json::Int64>(d);
    }
    return 0;
}

bool AsBool(const ::Json::Value& v)
{
    if (v.isBool())
        return v.asBool();
    if (v.isNumeric())
        return v.asDouble() != 0.0;
    return false;
}

std::string AsString(const ::Json::Value& v)
{
    return v.isString() ? v.asString() : std::string();
}

::Json::Value DefaultIllumination(bool dirty)
{
    ::Json::Value il(::Json::objectValue);
    il["type"] = "Precomputed";
    il["surface"] = 2;
    il["sunIntensity"] = 0.8;
    il["red"] = 255;
    il["green"] = 255;
    il["blue"] = 255;
    il["alpha"] = 255;
    il["sunAzimuth"] = 315.0;
    il["sunInclination"] = 45.0;
    // Widening a float literal gives about 0.200000003, not 0.2. Plain double literals here would
    // change the number that goes into the properties.
    il["ambient"] = static_cast<double>(0.2f);
    il["specular"] = static_cast<double>(0.1f);
    il["verticalLightScale"] = 2.0;
    il["softShadows"] = 0.35;
    il["ambientMin"] = static_cast<double>(0.01f);
    il["ambientMax"] = 1.0;
    il["specularMin"] = static_cast<double>(0.03f);
    il["specularMax"] = static_cast<double>(0.4f);
    il["verticalLightScaleMin"] = static_cast<double>(0.2f);
    il["verticalLightScaleMax"] = 20.0;
    il["softShadowsMin"] = static_cast<double>(0.03f);
    il["softShadowsMax"] = static_cast<double>(0.95f);
    il["isIllumDirty"] = dirty;
    return il;
}

// Bytes the records may lie in: the data region of a container (its length
// already checked against the file), the whole of a plain file.
std::int64_t RegionBytes(grid_file& file)
{
    const std::int64_t end = file.IsContainer() ? std::min(file.RegionEnd(), file.FileSize()) : file.FileSize();
    return std::max<std::int64_t>(0, end - file.RegionStart());
}

// Walks a chain of count records of one size from the table's first offset,
// each within the bytes present and none visited twice. False on the first
// record that fails; visit gets each record's bytes.
template <typename Visit>
bool ReadRecordChain(grid_file& file, const grid_table& table, std::size_t recordSize, Visit visit)
{
    if (table.count <= 0)
        return true;
    const std::int64_t present = RegionBytes(file);
    // A table may not claim more records than fit in the region: 1000 bytes allow at most 10
    // records of 100. This also guarantees at least one record's worth of bytes, so the
    // subtraction in the loop is never negative.
    if (static_cast<std::int64_t>(table.count) > present / static_cast<std::int64_t>(recordSize))
        return false;
    std::set<std::int64_t> visited;
    std::vector<std::uint8_t> record(recordSize);
    std::int64_t offset = table.offset;
    for (std::int32_t i = 0; i < table.count; ++i) {
        if (offset < 0 || offset > present - static_cast<std::int64_t>(recordSize) || !visited.insert(offset).second)
            return false;
        std::fill(record.begin(), record.end(), std::uint8_t{0});
        if (file.Seek(offset, 0) != offset || !file.Read(record.data(), recordSize))
            return false;
        visit(record);
        // Bytes 8 to 15 of each record hold the offset of the next. The count alone ends the walk,
        // so the link in the last record is read but never followed.
        offset = At<std::int64_t>(record, 8);
    }
    return true;
}

} // namespace grid_detail

grid_box GridExtent(const grid_geometry& g)
{
    const double d = g.cellSize;
    if (d > 0) {
        // Partition 32768 is the one that begins at the origin. The minimum subtracts 32768 and
        // the maximum 32767, so the far edge of the last partition is included: with both columns
        // 32768, x runs from x0 to x0 plus grid_partition_cells times the cell size. The
        // subtraction is done in 64 bits because extreme bounds would overflow 32.
        const auto scaled = [](std::int32_t bound, std::int32_t offset) {
            return static_cast<double>((static_cast<std::int64_t>(bound) - offset) * grid_partition_cells);
        };
        return MakeBox(g.x0 + scaled(g.minColumn, 32768) * d, g.x0 + scaled(g.maxColumn, 32767) * d,
                       g.y0 + scaled(g.minRow, 32768) * d, g.y0 + scaled(g.maxRow, 32767) * d);
    }
    // A cell size that is zero, negative or NaN gives a box without area, one unit below the
    // origin on both axes.
    return MakeBox(g.x0 - 1.0, g.x0 - 1.0, g.y0 - 1.0, g.y0 - 1.0);
}

// ---- layers and configurations

grid_layer::~grid_layer() = default;
grid_layer_container::~grid_layer_container() = default;
grid_bin_property::~grid_bin_property() = default;
grid_cell_configuration::~grid_cell_configuration() = default;
grid_cell_configuration_container::~grid_cell_configuration_container() = default;

bool grid_layer_container::Contains(std::int32_t id) const
{
    return std::any_of(layers.begin(), layers.end(), [id](const grid_layer& l) { return l.id == id; });
}

bool grid_layer_container::Load(grid& owner)
{
    layers.clear();
    if (!owner.m_file || !owner.m_file->IsOpen())
        return false;
    const bool read = grid_detail::ReadRecordChain(
        *owner.m_file, owner.m_tableHeader.tables[1], grid_layer_record_size,
        [&](const std::vector<std::uint8_t>& record) {
            grid_layer layer;
            layer.id = grid_detail::At<std::int32_t>(record, 24);
            layer.name = grid_detail::TextField(record, 28, 64);
            layer.kept = grid_detail::At<std::int32_t>(record, 92);
            // The type is not taken from the layer record; it comes from the properties, which
            // must therefore be loaded before the layers.
            layer.type = owner.GetLayerType(layer.id);
            layers.push_back(std::move(layer));
        });
    return read && !layers.empty();
}

grid_cell_configuration::grid_cell_configuration(std::int32_t id, std::int32_t kept, std::string name)
    : m_id(id)
    , m_kept(kept)
    , m_name(std::move(name))
{
}

bool grid_cell_configuration::AddProperty(std::int32_t id, const std::string& name, std::int32_t type)
{
    // A code without a width would put every later offset wrong.
    if (m_properties.size() >= grid_max_properties || TypeWidth(type) < 0)
        return false;
    // The same id may appear again with another type; m_offsets then leads to the later of the
    // two.
    for (const grid_bin_property& p : m_properties)
        if (p.id == id && p.type == type)
            return false;
    grid_bin_property property;
    property.id = id;
    property.name = name;
    property.type = type;
    // The record size so far is the offset of the new property. Widths of 4, 8 and 4 give offsets
    // 0, 4 and 12 and a record size of 16.
    property.offset = m_recordSize;
    m_properties.push_back(property);
    m_offsets[id] = property.offset;
    m_propertyCount = static_cast<std::int32_t>(m_properties.size());
    m_recordSize = 0;
    for (const grid_bin_property& p : m_properties)
        m_recordSize += TypeWidth(p.type);
    return true;
}

std::int32_t grid_cell_configuration::OffsetOf(std::int32_t propertyId) const
{
    const auto found = m_offsets.find(propertyId);
    // -1 marks an unknown property because 0 is the valid offset of the first one.
    return found != m_offsets.end() ? found->second : -1;
}

bool grid_cell_configuration_container::Contains(std::int32_t id) const
{
    return std::any_of(configurations.begin(), configurations.end(),
                       [id](const std::shared_ptr<grid_cell_configuration>& c) { return c->Id() == id; });
}

bool grid_cell_configuration_container::Load(grid& owner)
{
    configurations.clear();
    if (!owner.m_file || !owner.m_file->IsOpen())
        return false;
    return grid_detail::ReadRecordChain(
        *owner.m_file, owner.m_tableHeader.tables[0], grid_configuration_record_size,
        [&](const std::vector<std::uint8_t>& record) {
            using grid_detail::At;
            auto configuration = std::make_shared<grid_cell_configuration>(
                At<std::int32_t>(record, 24), At<std::int32_t>(record, 28), grid_detail::TextField(record, 32, 32));
            // The count is held to the number of properties a configuration may have, so a damaged
            // count cannot lead the loop past them. Entries take 40 bytes each from byte 68: the
            // third has its id at 148, its name at 152 and its type at 184.
            const std::int32_t count = std::clamp(At<std::int32_t>(record, 64), 0, grid_max_properties);
            for (std::int32_t i = 0; i < count; ++i) {
                const std::size_t entry = 68 + 40 * static_cast<std::size_t>(i);
                configuration->AddProperty(At<std::int32_t>(record, entry), grid_detail::TextField(record, entry + 4, 32),
                                           At<std::int32_t>(record, entry + 36));
            }
            configurations.push_back(std::move(configuration));
        });
}

// ---- partition index

grid_partition_manager::grid_partition_manager(grid& owner)
    : m_grid(owner)
{
}

grid_partition_manager::~grid_partition_manager() = default;

bool grid_partition_manager::LoadPartitions()
{
    if (!m_grid.m_file || !m_grid.m_file->IsOpen())
        return false;
    const grid_geometry& g = m_grid.m_geometry;
    // With an empty index table no record is visited and m_block stays a block of zeros; otherwise
    // it ends up holding the last block read.
    m_block.assign(grid_index_block_size, 0);
    std::vector<std::uint8_t> block;
    return grid_detail::ReadRecordChain(
        *m_grid.m_file, m_grid.m_tableHeader.tables[2], grid_index_block_size,
        [&](const std::vector<std::uint8_t>& record) {
            using grid_detail::At;
            m_block = record;
            for (int j = 0; j < grid_index_entries; ++j) {
                const std::size_t e = 24 + grid_index_entry_size * static_cast<std::size_t>(j);
                const std::int64_t dataOffset = At<std::int64_t>(m_block, e + 33);
                // A zero data offset marks the end of the used entries in this block; the walk
                // goes on with the next block.
                if (dataOffset == 0)
                    break;
                const std::int32_t configurationId = At<std::int32_t>(m_block, e + 25);
                // Partitions are kept only if their configuration was loaded, so ReadHeader has to
                // run first.
                if (!m_grid.HasCellConfiguration(configurationId))
                    continue;
                auto partition = std::make_unique<grid_partition>();
                partition->keptFirst = At<std::int32_t>(m_block, e);
                partition->column = At<std::int32_t>(m_block, e + 4);
                partition->row = At<std::int32_t>(m_block, e + 8);
                partition->layerId = At<std::int32_t>(m_block, e + 12);
                partition->level = m_block[e + 16];
                partition->keptDouble = At<double>(m_block, e + 17);
                partition->configurationId = configurationId;
                partition->keptSecond = At<std::int32_t>(m_block, e + 29);
                partition->dataOffset = dataOffset;
                partition->area =
                    PartitionExtent(partition->level, partition->column, partition->row, g.x0, g.y0, g.cellSize);
                const std::int32_t layerId = partition->layerId;
                // A refused partition is discarded.
                m_grid.GetPartitionContainer(layerId).Insert(std::move(partition));
            }
        });
}

// ---- grid

grid::grid() = default;

grid::~grid()
{
    Close();
}

grid_partition_container& grid::GetPartitionContainer(std::int32_t layerId)
{
    // Asking for a layer creates an empty container when there is none, so m_partitions can become
    // non-empty through a lookup alone.
    return m_partitions.try_emplace(layerId).first->second;
}

void grid::Close()
{
    // Cached data goes out first, while the file and the partitions still exist, and so that the
    // test below sees any change the flush makes to the file.
    m_cache.FlushAll();
    if (m_file && m_file->IsOpen() && !m_file->IsReadOnly() && (m_file->IsModified() || m_dirty != 0))
        WriteMetadata(true);
    if (m_partitions.empty())
        m_empty = true;
    m_cache.Clear();
    m_partitions.clear();
    if (m_file) {
        m_file->Close();
        m_file.reset();
    }
    m_metadataAreaLength = 4096;
}

bool grid::Open(const std::u16string& path, bool readOnly)
{
    Close();
    m_path = path;
    m_file = std::make_unique<grid_file>();
    if (!m_file->Open(path, readOnly))
        return false;
    if (m_file->IsContainer()) {
        if (!ReadProperties())
            return false;
    } else {
        SetDefaultProperties();
    }
    grid_partition_manager manager(*this);
    // The order of the operands matters: ReadHeader fills the tables, geometry and configurations
    // that the two loaders read, and a failure stops the chain before the next loader runs.
    if (ReadHeader() && m_layers.Load(*this) && manager.LoadPartitions()) {
        m_empty = m_partitions.empty();
        return true;
    }
    m_file->Close();
    return false;
}

grid_box grid::GetExtent() const
{
    if (IsOpen() && !m_empty && m_geometry.extentValid != 0)
        return GridExtent(m_geometry);
    return grid_box{};
}

std::int32_t grid::GetLayerType(std::int32_t layerId) const
{
    const std::string name = std::to_string(layerId);
    const ::Json::Value& type = grid_detail::Member(grid_detail::Member(m_properties, "Layers"), name.c_str());
    const ::Json::Value& value = grid_detail::Member(type, "type");
    // A layer with no stored type is of type 0, the type whose value range WriteMetadata uses for
    // the z interval of the georeference.
    if (value.isNull())
        return 0;
    const ::Json::Int64 v = grid_detail::AsInt(value);
    // Clamping keeps a huge number at the limit instead of letting it wrap: 5000000000 becomes
    // 2147483647.
    return static_cast<std::int32_t>(std::clamp<::Json::Int64>(v, INT32_MIN, INT32_MAX));
}

bool grid::ReadHeader()
{
    m_configurations.configurations.clear();
    if (!IsOpen())
        return false;
    using grid_detail::At;
    m_file->SeekStart();
    std::vector<std::uint8_t> header(grid_table_header_size);
    if (m_file->Read(header.data(), header.size())) {
        m_tableHeader.format = At<std::int32_t>(header, 0);
        m_tableHeader.tableCount = At<std::int32_t>(header, 4);
        m_tableHeader.format2 = At<std::int32_t>(header, 8);
        // Table 0 locates the configurations, table 1 the layers and table 2 the index blocks.
        // Each entry is 24 bytes long, of which the first 16 are used: for k = 2 the kind, count
        // and offset lie at 60, 64 and 68.
        for (std::size_t k = 0; k < 4; ++k) {
            m_tableHeader.tables[k].kind = At<std::int32_t>(header, 12 + 24 * k);
            m_tableHeader.tables[k].count = At<std::int32_t>(header, 16 + 24 * k);
            m_tableHeader.tables[k].offset = At<std::int64_t>(header, 20 + 24 * k);
        }
    }
    m_file->Seek(static_cast<std::int64_t>(grid_table_header_size), 0);
    std::vector<std::uint8_t> geometry(grid_geometry_size);
    if (m_file->Read(geometry.data(), geometry.size())) {
        m_geometry.format = At<std::int32_t>(geometry, 0);
        m_geometry.x0 = At<double>(geometry, 4);
        m_geometry.y0 = At<double>(geometry, 12);
        m_geometry.cellSize = At<double>(geometry, 20);
        m_geometry.further = At<double>(geometry, 28);
        m_geometry.minColumn = At<std::int32_t>(geometry, 36);
        m_geometry.maxColumn = At<std::int32_t>(geometry, 40);
        m_geometry.minRow = At<std::int32_t>(geometry, 44);
        m_geometry.maxRow = At<std::int32_t>(geometry, 48);
        m_geometry.flag = geometry[52];
        m_geometry.extentValid = geometry[53];
    }
    m_configurations.Load(*this);
    return true;
}

bool grid::ReadProperties()
{
    XbcContainer* c = m_file ? m_file->Container() : nullptr;
    if (c == nullptr)
        return false;
    const std::int64_t fileSize = m_file->FileSize();
    // The payload of the record just read, checked against the file.
    const auto payloadFits = [&](std::int64_t length) {
        const std::int64_t start = c->Tell();
        // Comparing with the bytes left avoids start + length, which a damaged length could push
        // past the 64-bit range.
        return length >= 0 && start >= 0 && length <= fileSize - start;
    };
    std::int64_t length = 0;
    // At most one wrapper object may surround the data: its header is stepped over, and the next
    // one must be the data object.
    int id = c->ReadObjectHeader(&length);
    if (id == grid_detail::wrapper_surface_id || id == grid_detail::wrapper_scalar_id
        || id == grid_detail::wrapper_image_id)
        id = c->ReadObjectHeader(&length);
    // Neither a wrapper nor the data object: not a grid file.
    if (id != grid_detail::data_object_id || !payloadFits(length))
        return false;
    const std::int64_t dataStart = c->Tell();
    // The payload of the data object becomes the region that the header and the record chains are
    // read from, which lets one set of readers serve both kinds of file.
    m_file->SetRange(dataStart, dataStart + length);
    c->Seek(dataStart + length);

    // The 8 bytes demanded are the two integers in front of the text: the area size and the text
    // length.
    if (c->ReadObjectHeader(&length) != grid_detail::metadata_object_id || !payloadFits(length) || length < 8)
        return false;
    const std::int64_t metadataStart = c->Tell();
    std::int32_t words[2] = {0, 0};
    if (c->Read(words, sizeof(std::int32_t), 2) != 2)
        return false;
    if (!c->IsNativeByteOrder())
        ::ReverseByteOrder(words, sizeof(std::int32_t), 2);
    const std::int32_t area = words[0];
    // The area must lie inside its object before anything is allocated.
    if (area < 0 || area > length - 8)
        return false;
    m_metadataAreaLength = area;
    std::vector<char> text(static_cast<std::size_t>(area), '\0');
    if (area > 0 && c->Read(text.data(), 1, text.size()) != text.size())
        return false;
    // The text is padded with zeros up to the area size, so it ends at the first zero; the stored
    // text length is not needed.
    m_properties = Json::Parse(std::string(text.begin(), std::find(text.begin(), text.end(), '\0')));
    const ::Json::Value& version = grid_detail::Member(m_properties, "Version");
    // Any other version, a missing one included, is converted to the present layout. The
    // conversion builds a new value before the assignment, so m_properties can be its own source.
    if (!(version.isIntegral() && grid_detail::AsInt(version) == grid_properties_version))
        m_properties = UpgradeProperties(m_properties);
    c->Seek(metadataStart + length);

    if (c->ReadObjectHeader(&length) != georef_object_id || !payloadFits(length))
        return false;
    const std::int64_t georefStart = c->Tell();
    const int georefVersion = c->PayloadVersion();
    std::vector<std::uint8_t> georef(static_cast<std::size_t>(length));
    if (c->Read(georef.data(), 1, georef.size()) != georef.size())
        return false;
    GeorefRecord record;
    if (!record.Read(georef.data(), georef.size(), georefVersion))
        return false;
    // WriteMetadata compares this length with that of the new record to see whether the objects
    // behind it have to move.
    m_georefPayloadLength = length;
    m_georefText = record.crsText;
    c->Seek(georefStart + length);

    // The position is taken before the next header is read, because trailing objects are moved
    // from their header on. -1 means that the end record follows directly.
    m_trailingDataPosition = c->Tell();
    if (c->ReadObjectHeader(nullptr) == xbc_end_record_id)
        m_trailingDataPosition = -1;
    m_file->SeekStart();
    return true;
}

void grid::SetDefaultProperties()
{
    ::Json::Value p(::Json::objectValue);
    p["Version"] = grid_properties_version;
    ::Json::Value& area = p["PopulatedArea"];
    area["originRow"] = 0;
    area["originCol"] = 0;
    area["rows"] = -1;
    area["cols"] = -1;
    area["isDirty"] = true;
    p["Layers"]["1"]["IlluminationV5"] = grid_detail::DefaultIllumination(true);
    m_properties = std::move(p);
}

::Json::Value grid::UpgradeProperties(const ::Json::Value& old)
{
    using grid_detail::Member;
    ::Json::Value n(::Json::objectValue);
    n["Version"] = grid_properties_version;
    const ::Json::Value& range = Member(old, "RangeData");
    ::Json::Value& layer = n["Layers"]["1"];
    // The old layout describes one surface, which becomes layer 1: zMin of RangeData goes to
    // valueMin. The reference stays valid while members are added to n, since JsonCpp keeps object
    // members in a map.
    layer["valueMin"] = grid_detail::AsDouble(Member(range, "zMin"));
    layer["valueMax"] = grid_detail::AsDouble(Member(range, "zMax"));
    layer["isValueDirty"] = grid_detail::AsBool(Member(range, "isZDirty"));
    layer["varianceMin"] = grid_detail::AsDouble(Member(range, "varianceMin"));
    layer["varianceMax"] = grid_detail::AsDouble(Member(range, "varianceMaz"));
    layer["isVarianceDirty"] = grid_detail::AsBool(Member(range, "isVarianceDirty"));
    layer["SurfProperties"]["illuminationMode"] = "Precomputed";
    layer["type"] = 0;

    ::Json::Value& area = n["PopulatedArea"];
    const ::Json::Value& oldArea = Member(old, "PopulatedArea");
    if (oldArea.isObject()) {
        for (const char* name : {"originRow", "originCol", "rows", "cols", "isDirty"})
            area[name] = grid_detail::AsInt(Member(oldArea, name));
    } else {
        area["originRow"] = 0;
        area["originCol"] = 0;
        area["rows"] = -1;
        area["cols"] = -1;
        area["isDirty"] = true;
    }

    const ::Json::Value& oldIl = Member(old, "IlluminationV5");
    if (oldIl.isObject()) {
        ::Json::Value il = grid_detail::DefaultIllumination(false);
        // The defaults supply the field names, and the name decides the type each value is
        // converted to; the values come from the old object. getMemberNames returns a copy, so
        // assigning to il inside the loop is allowed.
        for (const std::string& name : il.getMemberNames()) {
            const ::Json::Value& v = Member(oldIl, name.c_str());
            if (name == "type")
                il[name] = grid_detail::AsString(v);
            else if (name == "surface" || name == "red" || name == "green" || name == "blue" || name == "alpha")
                il[name] = grid_detail::AsInt(v);
            else if (name == "isIllumDirty")
                il[name] = grid_detail::AsBool(v);
            else
                il[name] = grid_detail::AsDouble(v);
        }
        il["dynamicIllumination"] = grid_detail::AsBool(Member(oldIl, "dynamicIllumination"));
        layer["IlluminationV5"] = il;
    } else {
        ::Json::Value il = grid_detail::DefaultIllumination(false);
        il["dynamicIllumination"] = false;
        layer["IlluminationV5"] = il;
    }
    return n;
}

void grid::WriteMetadata(bool updateDataSize)
{
    if (!IsOpen() || !m_file->IsContainer() || m_file->IsReadOnly())
        return;
    XbcContainer* c = m_file->Container();
    // Properties and georeference follow the data object, so writing starts at the end of the
    // data.
    m_file->SeekEnd();
    if (updateDataSize)
        c->RewriteObjectHeader(m_file->RegionStart());

    const std::string text = Json::Write(m_properties);
    const std::int64_t n = static_cast<std::int64_t>(text.size());
    const std::int64_t area = m_metadataAreaLength;
    bool grown = false;
    // The text is padded to the old area, so the object keeps its size: 3000 bytes in an area of
    // 4096 leave 1096 zeros. A text that no longer fits gets half its length as spare room: 5000
    // bytes reserve 2500, an area of 7500.
    std::int64_t reserve = area - n;
    if (n > area) {
        reserve = n / 2;
        grown = true;
    }

    GeorefRecord record;
    // Starting from an inverted range lets the first usable layer set both limits; if none does,
    // zmax stays below zmin and the record keeps its default z.
    double zmin = std::numeric_limits<double>::max();
    double zmax = -std::numeric_limits<double>::max();
    const ::Json::Value& layersValue = grid_detail::Member(m_properties, "Layers");
    for (const grid_layer& layer : m_layers.layers) {
        if (layer.type != 0)
            continue;
        const std::string name = std::to_string(layer.id);
        const ::Json::Value& l = grid_detail::Member(layersValue, name.c_str());
        double lo = grid_detail::AsDouble(grid_detail::Member(l, "valueMin"));
        double hi = grid_detail::AsDouble(grid_detail::Member(l, "valueMax"));
        // A layer whose range is inverted is given the starting limits, so it changes neither the
        // minimum nor the maximum.
        if (hi < lo) {
            lo = std::numeric_limits<double>::max();
            hi = -std::numeric_limits<double>::max();
        }
        zmin = std::min(zmin, lo);
        zmax = std::max(zmax, hi);
    }
    const grid_box extent = GetExtent();
    record.x = extent.x;
    record.y = extent.y;
    if (!(zmax < zmin))
        record.z = {zmin, zmax};
    record.crsText = m_georefText;
    if (record.Size() != m_georefPayloadLength)
        grown = true;

    std::vector<std::vector<std::uint8_t>> trailing;
    const bool moveTrailing = grown && m_trailingDataPosition > 0;
    if (moveTrailing) {
        // Trailing objects are read into memory before anything is written, because the longer
        // objects would overwrite them. At up to 10485760 bytes a chunk, 25000000 bytes become
        // three chunks when each read is full.
        const std::int64_t here = c->Tell();
        c->Seek(m_trailingDataPosition);
        for (std::int64_t left = m_file->FileSize() - m_trailingDataPosition; left > 0;) {
            const std::size_t size = static_cast<std::size_t>(std::min<std::int64_t>(left, grid_detail::chunk_size));
            std::vector<std::uint8_t> chunk(size);
            const std::size_t got = c->Read(chunk.data(), 1, size);
            chunk.resize(got);
            if (got == 0)
                break;
            trailing.push_back(std::move(chunk));
            left -= static_cast<std::int64_t>(got);
        }
        c->Seek(here);
    }

    c->BeginObject(grid_detail::metadata_object_id, 1, 0);
    const std::int32_t words[2] = {static_cast<std::int32_t>(n + reserve), static_cast<std::int32_t>(n)};
    c->Write(words, sizeof(std::int32_t), 2);
    c->Write(text.data(), 1, text.size());
    const std::vector<char> zeros(static_cast<std::size_t>(reserve), '\0');
    c->Write(zeros.data(), 1, zeros.size());
    c->EndObject();

    c->BeginObject(georef_object_id, georef_record_version, 0);
    const std::vector<std::uint8_t> georef = record.Write();
    c->Write(georef.data(), 1, georef.size());
    c->EndObject();

    if (moveTrailing) {
        for (const std::vector<std::uint8_t>& chunk : trailing)
            c->Write(chunk.data(), 1, chunk.size());
    } else if (m_trailingDataPosition <= 0) {
        // A file without trailing objects gets its end record again. When trailing objects did not
        // have to move, neither branch runs and their bytes stay where they are.
        c->BeginObject(xbc_end_record_id, 1, 0);
    }
    m_file->ExtendFileSize(c->Tell());
    m_file->Flush();
}

// ---- load_statgrid

void load_statgrid(const std::string& path, std::int32_t layer, std::string& newPath, std::int32_t& newLayer)
{
    // The results tell three cases apart: an empty path when no companion file is found, a path
    // with layer -1 when the file cannot be read or lacks the layer, and a path with a layer
    // number when the layer is there.
    newPath.clear();
    newLayer = -1;
    const std::string statgridPath = WinPath::ReplaceExtension(path, ".statgrid");
    boost::system::error_code ec;
    if (!boost::filesystem::exists(boost::filesystem::path(win::ToSystemPath(statgridPath)), ec) || ec)
        return;
    newPath = statgridPath;
    try {
        grid surface;
        // Layer numbers in the companion file are one higher: layer 0 asks for id 1. Opening
        // read-only means that Close writes no metadata.
        if (surface.Open(NarrowToWide(statgridPath), true) && surface.HasLayer(layer + 1))
            newLayer = layer + 1;
        surface.Close();
    } catch (const Json::Parse_error& e) {
        // One damaged properties text must not make every monitor unreadable.
        VLog::PrintEx(0, VLog::Warning, "Surface grid %s has unreadable properties: %s", statgridPath.c_str(),
                      e.what());
        newLayer = -1;
    } catch (const std::exception& e) {
        VLog::PrintEx(0, VLog::Warning, "Surface grid %s cannot be read: %s", statgridPath.c_str(), e.what());
        newLayer = -1;
    }
}

} // namespace Vyk::Grid5
