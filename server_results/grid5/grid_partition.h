#pragma once
// Partitions of a surface grid and the per-level index that finds a
// layer's partition from its level and tile.
#include "server_results/grid5/grid_file.h"
#include "server_results/grid5/grid_types.h"

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Vyk::Grid5 {

// Area of a partition of the level at (column, row): the column and row
// snapped down to the level, width 2^level * 128 * d. With d <= 0 the
// corner is (x0 - 1, y0 - 1); a level outside 0..7 gives that corner and
// width 128 * d. Never fails.
grid_box PartitionExtent(int level, std::int32_t column, std::int32_t row, double x0, double y0, double d);

// Sparse table of int32 as a fixed-depth trie.
class grid_sparse_matrix
{
public:
    grid_sparse_matrix() = default;
    virtual ~grid_sparse_matrix();
    grid_sparse_matrix(const grid_sparse_matrix&) = delete;
    grid_sparse_matrix& operator=(const grid_sparse_matrix&) = delete;

    // False (nothing changes) unless columns > 1, rows > 1, depth > 1 and
    // round(log2(min(columns, rows))) >= depth.
    bool Init(std::int32_t columns, std::int32_t rows, int depth, std::int32_t defaultValue);
    // The default outside the table or where nothing was set. Never fails.
    std::int32_t Get(std::int32_t column, std::int32_t row) const;
    // False outside the table; else stores the value. Throws std::bad_alloc
    // only when memory runs out.
    bool Set(std::int32_t column, std::int32_t row, std::int32_t value);
    // Frees everything; the table is then uninitialised. Never fails.
    void Clear();

    std::int32_t Columns() const { return m_columns; }
    std::int32_t Rows() const { return m_rows; }
    std::int32_t Count() const { return m_count; }
    int Depth() const { return m_depth; }
    std::int32_t FanoutColumns() const { return m_fanoutColumns; }
    std::int32_t FanoutRows() const { return m_fanoutRows; }
    std::int32_t LeafWidth() const { return m_leafWidth; }
    std::int32_t LeafHeight() const { return m_leafHeight; }
    // Bytes of nodes, counted with this platform's pointer size.
    std::int64_t BytesAllocated() const { return m_bytes; }

private:
    struct node;
    void FreeNode(void* node, int level);

    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    std::int32_t m_count = 0;
    std::int32_t m_default = -1;
    int m_depth = 0;
    int m_innerDepth = 0;
    int m_leafIndex = 0;
    std::int32_t m_fanoutColumns = 0;
    std::int32_t m_fanoutRows = 0;
    std::int32_t m_leafWidth = 0;
    std::int32_t m_leafHeight = 0;
    std::vector<int> m_columnShifts;
    std::vector<int> m_rowShifts;
    std::vector<std::int32_t> m_columnMasks;
    std::vector<std::int32_t> m_rowMasks;
    // Inner nodes are arrays of void* (children); leaves arrays of int32.
    void** m_root = nullptr;
    std::int64_t m_bytes = 0;
};

// One tile of one layer at one level.
class grid_partition
{
public:
    grid_partition() = default;
    virtual ~grid_partition();
    grid_partition(const grid_partition&) = delete;
    grid_partition& operator=(const grid_partition&) = delete;

    // False when this partition is itself chained behind another; else links
    // other behind the last partition of this chain. Never throws.
    bool Chain(grid_partition* other);
    // Writes the data behind its block header when the partition has an open
    // writable file and is dirty. Never throws.
    void Flush();

    // Block header written in front of the data.
    std::int32_t headerKind = 3;
    std::int32_t headerLength = 28;
    std::array<std::int32_t, 4> headerWords{};
    std::int32_t headerWritten = 0;

    std::int32_t layerId = 0;
    std::int32_t level = 0;
    grid_box area;
    double keptDouble = 1.0;
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::int64_t dataOffset = 0; // relative to the data region
    std::shared_ptr<std::vector<std::uint8_t>> data;
    std::int32_t dataLength = 0;
    std::int32_t configurationId = 0;
    std::int32_t keptFirst = 0;
    std::int32_t keptSecond = 0;
    std::unique_ptr<grid_file> file;
    std::vector<std::uint8_t> extraA;
    std::vector<std::uint8_t> extraB;
    grid_partition* previous = nullptr;
    grid_partition* next = nullptr;
    bool dirty = false;
};

// The partitions of one layer and, per level, the tile index.
class grid_partition_container
{
public:
    grid_partition_container();
    virtual ~grid_partition_container();
    grid_partition_container(const grid_partition_container&) = delete;
    grid_partition_container& operator=(const grid_partition_container&) = delete;

    // Takes the partition. Refused (false, the partition is destroyed) when
    // null, of a level outside 0..7, or when the index points nowhere. A
    // second partition of one tile is chained behind the first. Throws
    // std::bad_alloc only when memory runs out.
    bool Insert(std::unique_ptr<grid_partition> partition);

    const std::vector<std::unique_ptr<grid_partition>>& Partitions() const { return m_partitions; }
    const grid_sparse_matrix& Matrix(int level) const { return m_matrices[level]; }

private:
    std::vector<std::unique_ptr<grid_partition>> m_partitions;
    std::array<grid_sparse_matrix, grid_level_count> m_matrices;
};

// Partitions in use order; not owned.
class grid_partition_cache
{
public:
    virtual ~grid_partition_cache();
    std::list<grid_partition*> partitions;
    std::unordered_map<std::int64_t, std::list<grid_partition*>::iterator> index;
};

class grid_cache
{
public:
    virtual ~grid_cache();
    // Flushes every cached partition, levels 0 to 7. Never throws.
    void FlushAll();
    // Empties every level and zeroes the counters. Never fails.
    void Clear();

    std::map<int, grid_partition_cache> levels;
    std::array<std::int32_t, grid_level_count> counters{};
    std::array<std::int32_t, grid_level_count> limits{128, 64, 32, 16, 8, 4, 2, 1};
};

class grid;

// Reads the partition index blocks of a grid's file.
class grid_partition_manager
{
public:
    explicit grid_partition_manager(grid& owner);
    virtual ~grid_partition_manager();
    // False when an index block cannot be read (also when the chain of
    // blocks leaves the data region or loops). Throws std::bad_alloc only
    // when memory runs out.
    bool LoadPartitions();

private:
    grid& m_grid;
    std::vector<std::uint8_t> m_block;
};

} // namespace Vyk::Grid5
