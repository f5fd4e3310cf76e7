/*
 * Grid partitions are placed, indexed, chained and written back here. The container gives each
 * level a sparse trie whose values are positions in its list of partitions, with -1 for no
 * partition. Insert puts the first partition of a tile in the trie and links later ones behind it,
 * so a tile is found through its first partition and then along the next pointers. The caches hold
 * plain pointers to partitions and pass a flush on to them. A partition writes itself through its
 * own file object.
 */
#include "server_results/grid5/grid_partition.h"

#include "server_results/grid5/grid.h"

#include <cmath>
#include <set>

namespace Vyk::Grid5 {

namespace grid_partition_detail {

// Rounds the logarithm to the nearest whole number instead of cutting it off: 100 has a log2 of
// about 6.64 and gives 7. The value must be above zero.
int RoundLog2(double value)
{
    return static_cast<int>(std::floor(std::log2(value) + 0.5));
}

} // namespace grid_partition_detail

// Tile numbers are stored with 32768 added, so that is taken off before snapping. At level 2,
// column 32773 becomes 5 and snaps to 4; with x0 = 0 and d = 1 the box runs from 4 * 128 = 512 to
// 1024 in x. Column 32767 becomes -1 and snaps to -4, not to 0.
grid_box PartitionExtent(int level, std::int32_t column, std::int32_t row, double x0, double y0, double d)
{
    double xmin = x0 - 1.0;
    double ymin = y0 - 1.0;
    double width = grid_partition_cells * d;
    if (level >= 0 && level < grid_level_count) {
        width = static_cast<double>(std::int64_t{1} << level) * grid_partition_cells * d;
        if (d > 0) {
            // Arithmetic shifts: negative tiles snap towards minus infinity.
            const std::int64_t col = (static_cast<std::int64_t>(column) - grid_index_offset) >> level << level;
            const std::int64_t rw = (static_cast<std::int64_t>(row) - grid_index_offset) >> level << level;
            xmin = x0 + static_cast<double>(col * grid_partition_cells) * d;
            ymin = y0 + static_cast<double>(rw * grid_partition_cells) * d;
        }
    }
    return MakeBox(xmin, xmin + width, ymin, ymin + width);
}

// ---- grid_sparse_matrix

grid_sparse_matrix::~grid_sparse_matrix()
{
    Clear();
}

// Splits the bits of a column and a row over depth steps: depth - 1 steps through pointer nodes
// and a last one inside a leaf. For 65536 columns and depth 4, 16 bits over 4 steps give a fanout
// of 16, and the leaf width is 65536 / 16^3 = 16.
bool grid_sparse_matrix::Init(std::int32_t columns, std::int32_t rows, int depth, std::int32_t defaultValue)
{
    using grid_partition_detail::RoundLog2;
    if (columns <= 1 || rows <= 1 || depth <= 1 || RoundLog2(std::min(columns, rows)) < depth)
        return false;
    // Must run before the new sizes are stored, because Clear works out how many children to free
    // from the old fanouts. It comes after the checks so that a refused call leaves the table as
    // it was.
    Clear();
    m_columns = columns;
    m_rows = rows;
    m_depth = depth;
    m_default = defaultValue;
    m_innerDepth = m_leafIndex = depth - 1;
    m_fanoutColumns = 1 << static_cast<int>(std::floor(RoundLog2(columns) / static_cast<double>(depth) + 0.5));
    m_fanoutRows = 1 << static_cast<int>(std::floor(RoundLog2(rows) / static_cast<double>(depth) + 0.5));
    m_leafWidth = static_cast<std::int32_t>(
        std::ceil(columns / std::pow(static_cast<double>(m_fanoutColumns), depth - 1) * 0.5) * 2);
    m_leafHeight =
        static_cast<std::int32_t>(std::ceil(rows / std::pow(static_cast<double>(m_fanoutRows), depth - 1) * 0.5) * 2);
    const int fanColumnBits = RoundLog2(m_fanoutColumns);
    const int fanRowBits = RoundLog2(m_fanoutRows);
    const int leafColumnBits = RoundLog2(m_leafWidth);
    const int leafRowBits = RoundLog2(m_leafHeight);
    m_columnShifts.clear();
    m_rowShifts.clear();
    m_columnMasks.clear();
    m_rowMasks.clear();
    // Shifts and masks are stored from the root downwards. In the 65536 by depth 4 case the column
    // shifts are 12, 8, 4 and then 0 for the leaf, with masks 0xF000, 0x0F00, 0x00F0 and 0x000F.
    for (int i = depth - 2; i >= 0; --i) {
        m_columnShifts.push_back(fanColumnBits * i + leafColumnBits);
        m_rowShifts.push_back(fanRowBits * i + leafRowBits);
        m_columnMasks.push_back((m_fanoutColumns - 1) << (fanColumnBits * i + leafColumnBits));
        m_rowMasks.push_back((m_fanoutRows - 1) << (fanRowBits * i + leafRowBits));
    }
    m_columnShifts.push_back(0);
    m_rowShifts.push_back(0);
    m_columnMasks.push_back(m_leafWidth - 1);
    m_rowMasks.push_back(m_leafHeight - 1);
    const std::size_t rootSize = static_cast<std::size_t>(m_fanoutColumns) * m_fanoutRows;
    // The trailing parentheses set every child to null, which Get, Set and FreeNode read as a
    // branch that was never created.
    m_root = new void*[rootSize]();
    m_bytes = static_cast<std::int64_t>(sizeof(void*) * rootSize);
    return true;
}

std::int32_t grid_sparse_matrix::Get(std::int32_t column, std::int32_t row) const
{
    if (m_root == nullptr || column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return m_default;
    // Each step picks a child by its column bits plus its row bits times the fanout. With the
    // masks of a 65536 table, column 0x1234 goes through 1, 2 and 3 and ends at leaf column 4. A
    // null child ends the search early, since nothing below it was set.
    void* const* node = m_root;
    for (int i = 0; i < m_innerDepth; ++i) {
        const std::size_t at = static_cast<std::size_t>((column & m_columnMasks[i]) >> m_columnShifts[i])
                               + static_cast<std::size_t>((row & m_rowMasks[i]) >> m_rowShifts[i]) * m_fanoutColumns;
        void* child = node[at];
        if (child == nullptr)
            return m_default;
        if (i + 1 == m_innerDepth) {
            const auto* leaf = static_cast<const std::int32_t*>(child);
            return leaf[static_cast<std::size_t>(row & m_rowMasks[m_leafIndex]) * m_leafWidth
                        + (column & m_columnMasks[m_leafIndex])];
        }
        node = static_cast<void* const*>(child);
    }
    return m_default;
}

// Walks the same path as Get but creates the nodes that are absent, even when the value being
// stored is the default.
bool grid_sparse_matrix::Set(std::int32_t column, std::int32_t row, std::int32_t value)
{
    if (m_root == nullptr || column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return false;
    void** node = m_root;
    const std::size_t innerSize = static_cast<std::size_t>(m_fanoutColumns) * m_fanoutRows;
    const std::size_t leafSize = static_cast<std::size_t>(m_leafWidth) * m_leafHeight;
    for (int i = 0; i < m_innerDepth; ++i) {
        const std::size_t at = static_cast<std::size_t>((column & m_columnMasks[i]) >> m_columnShifts[i])
                               + static_cast<std::size_t>((row & m_rowMasks[i]) >> m_rowShifts[i]) * m_fanoutColumns;
        const bool toLeaf = i + 1 == m_innerDepth;
        if (node[at] == nullptr) {
            if (toLeaf) {
                auto* leaf = new std::int32_t[leafSize];
                // The whole leaf takes the default, so neighbours of the slot being set still read
                // as unset.
                std::fill(leaf, leaf + leafSize, m_default);
                node[at] = leaf;
                m_bytes += static_cast<std::int64_t>(sizeof(std::int32_t) * leafSize);
            } else {
                node[at] = new void*[innerSize]();
                m_bytes += static_cast<std::int64_t>(sizeof(void*) * innerSize);
            }
        }
        if (toLeaf) {
            auto* leaf = static_cast<std::int32_t*>(node[at]);
            std::int32_t& slot =
                leaf[static_cast<std::size_t>(row & m_rowMasks[m_leafIndex]) * m_leafWidth
                     + (column & m_columnMasks[m_leafIndex])];
            // Count is the number of slots that differ from the default, so it moves only when a
            // slot changes between default and non-default. Replacing 5 by 7 leaves it alone.
            if (slot == m_default && value != m_default)
                ++m_count;
            else if (slot != m_default && value == m_default)
                --m_count;
            slot = value;
            return true;
        }
        node = static_cast<void**>(node[at]);
    }
    return false;
}

// The level tells which kind of array the untyped pointer is, and it must be right for delete[] to
// get the correct type. Root children are level 0; with depth 4, levels 0 and 1 are pointer arrays
// and level 2 is an int32 leaf.
void grid_sparse_matrix::FreeNode(void* node, int level)
{
    if (node == nullptr)
        return;
    if (level + 1 == m_innerDepth) {
        delete[] static_cast<std::int32_t*>(node);
        return;
    }
    auto** children = static_cast<void**>(node);
    const std::size_t innerSize = static_cast<std::size_t>(m_fanoutColumns) * m_fanoutRows;
    for (std::size_t i = 0; i < innerSize; ++i)
        FreeNode(children[i], level + 1);
    delete[] children;
}

void grid_sparse_matrix::Clear()
{
    if (m_root != nullptr) {
        const std::size_t rootSize = static_cast<std::size_t>(m_fanoutColumns) * m_fanoutRows;
        for (std::size_t i = 0; i < rootSize; ++i) {
            FreeNode(m_root[i], 0);
            m_root[i] = nullptr;
        }
        delete[] m_root;
        m_root = nullptr;
    }
    m_columns = m_rows = 0;
    m_depth = 0;
    m_count = 0;
    m_bytes = 0;
}

// ---- grid_partition

grid_partition::~grid_partition() = default;

// Only the head of a chain accepts a new member, which keeps one chain per tile in order of
// arrival. The links do not own anything.
bool grid_partition::Chain(grid_partition* other)
{
    if (previous != nullptr || other == nullptr || other == this)
        return false;
    grid_partition* last = this;
    while (last->next != nullptr)
        last = last->next;
    last->next = other;
    other->previous = last;
    return true;
}

void grid_partition::Flush()
{
    if (!file || !file->IsOpen() || file->IsReadOnly() || !dirty)
        return;
    // A result of 0 means the region start, where the default offset of 0 also leads. Such a
    // partition is not written and stays dirty.
    if (file->Seek(dataOffset, 0) == 0)
        return;
    if (headerWritten == 0) {
        // Set before the array is built so that the stored header carries 1. Later flushes skip
        // those 7 * 4 = 28 bytes and rewrite only the data.
        headerWritten = 1;
        const std::int32_t header[7] = {headerKind, headerLength, headerWords[0], headerWords[1],
                                        headerWords[2], headerWords[3], headerWritten};
        file->Write(header, sizeof header);
    } else {
        file->Seek(dataOffset + 28, 0);
    }
    if (data && dataLength > 0 && static_cast<std::size_t>(dataLength) <= data->size())
        file->Write(data->data(), static_cast<std::size_t>(dataLength));
    dirty = false;
}

// ---- grid_partition_container

grid_partition_container::grid_partition_container()
{
    // The sides run from 65536 at level 0 to 512 at level 7, all powers of two, so masks and
    // shifts split them exactly.
    for (int level = 0; level < grid_level_count; ++level)
        m_matrices[level].Init(65536 >> level, 65536 >> level, 4, -1);
}

grid_partition_container::~grid_partition_container() = default;

bool grid_partition_container::Insert(std::unique_ptr<grid_partition> partition)
{
    if (!partition || partition->level < 0 || partition->level >= grid_level_count)
        return false;
    const int level = partition->level;
    // Tiles of a level are numbered in level 0 steps, so dividing by the scale gives the index
    // cell: column 32773 at level 2 lands in cell 8193.
    const int k = LevelScale(level);
    const std::int32_t col = partition->column / k;
    const std::int32_t row = partition->row / k;
    grid_sparse_matrix& matrix = m_matrices[level];
    const std::int32_t i = matrix.Get(col, row);
    // Partitions are only ever appended, so a position stored in the matrix stays valid for the
    // life of the container.
    if (i == -1) {
        // A tile outside the index cannot be found again: refuse it.
        if (!matrix.Set(col, row, static_cast<std::int32_t>(m_partitions.size())))
            return false;
        m_partitions.push_back(std::move(partition));
        return true;
    }
    if (i < 0 || static_cast<std::size_t>(i) >= m_partitions.size())
        return false;
    // The matrix keeps pointing at the first partition. The new one is linked by raw pointer,
    // which stays good because the move below transfers ownership without moving the object.
    if (!m_partitions[static_cast<std::size_t>(i)]->Chain(partition.get()))
        return false;
    m_partitions.push_back(std::move(partition));
    return true;
}

// ---- caches

grid_partition_cache::~grid_partition_cache() = default;

grid_cache::~grid_cache() = default;

void grid_cache::FlushAll()
{
    for (int level = 0; level < grid_level_count; ++level)
        for (grid_partition* partition : levels[level].partitions)
            if (partition != nullptr)
                partition->Flush();
}

// Drops the pointers without flushing, so call FlushAll first if changes must reach the file. The
// index holds iterators into the list and has to be emptied with it. The limits are kept.
void grid_cache::Clear()
{
    for (int level = 0; level < grid_level_count; ++level) {
        auto found = levels.find(level);
        if (found != levels.end()) {
            found->second.partitions.clear();
            found->second.index.clear();
        }
    }
    counters.fill(0);
}

} // namespace Vyk::Grid5
