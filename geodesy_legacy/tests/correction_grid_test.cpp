// Correction-grid pairs written by the test writer: node and edge positions,
// both node orders, missing nodes, the inverse, refused headers.
#include "geodesy_legacy/correction_grid.h"
#include "geodesy_legacy/tests/correction_grid_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace correction_grid_test {

using legacy_test::CorrectionGridHeader;

// 11 x 6 nodes over [1000, 2000] x [5000, 5500].
constexpr CorrectionGridHeader kHeader{1000.0f, 2000.0f, 100.0f, 5000.0f, 5500.0f, 100.0f};

// Linear in column and row with unequal slopes, so bilinear interpolation reproduces it and
// swapped axes would show: node (3, 2) gives 0.5 + 0.03 + 0.04 = 0.57, node (2, 3) gives 0.58.
float EastShift(int c, int r)
{
    return 0.5f + 0.01f * c + 0.02f * r;
}

// Unlike EastShift in value and sign, so exchanged E and N files would show: node (3, 2) gives
// -0.3 + 0.045 - 0.02 = -0.275.
float NorthShift(int c, int r)
{
    return -0.3f + 0.015f * c - 0.01f * r;
}

class CorrectionGrid : public ::testing::Test
{
protected:
    void SetUp() override { folder_ = legacy_test::ShiftTestFolder(); }

    // Returns the bare base name, not the path, because the grid class is given a name and looks
    // for it in the "Shift" folder itself.
    std::string Write(const std::string& base, int type, const CorrectionGridHeader& h = kHeader)
    {
        legacy_test::WriteCorrectionGridPair(folder_, base, h, type, EastShift, NorthShift);
        return base;
    }

    std::string folder_;
};

TEST_F(CorrectionGrid, NodesEdgesAndInterpolationInBothNodeOrders)
{
    // Type 13 is written by columns from the east and type 16 by rows from the north; identical
    // expectations for both prove that the reader undoes each order.
    for (const int type : {13, 16}) {
        SCOPED_TRACE(type);
        const std::string base = "h60-grid-" + std::to_string(type) + "-";
        CCorrectionGrid grid(CString(Write(base, type)), -999.0, type);
        ASSERT_TRUE(grid.IsLoaded());
        EXPECT_TRUE(CorrectionGridFilesExist(CString(base)));
        // The pair check accepts names with and without the ".bin" ending.
        EXPECT_TRUE(CorrectionGridPairExists(CString(base + "E"), CString(base + "N.bin")));
        EXPECT_EQ(grid.GetColumns(), 11);
        EXPECT_EQ(grid.GetRows(), 6);

        // Node column (1300 - 1000) / 100 = 3 and row (5200 - 5000) / 100 = 2.
        double e = 1300.0, n = 5200.0;
        ASSERT_TRUE(grid.Apply(e, n));
        EXPECT_NEAR(e, 1300.0 + EastShift(3, 2), 1e-9);
        EXPECT_NEAR(n, 5200.0 + NorthShift(3, 2), 1e-9);

        e = 2000.0, n = 5500.0; // exactly on the maxima: inside
        ASSERT_TRUE(grid.Apply(e, n));
        EXPECT_NEAR(e, 2000.0 + EastShift(10, 5), 1e-9);

        // Between nodes the shifts are linear here, so bilinear interpolation is exact.
        e = 1325.0, n = 5260.0;
        // Column 3.25 and row 2.6 give an east shift of 0.5 + 0.0325 + 0.052 = 0.5845. The
        // tolerance is wider than at the nodes because the float32 nodes round the linear
        // function.
        ASSERT_TRUE(grid.Apply(e, n));
        EXPECT_NEAR(e, 1325.0 + 0.5 + 0.01 * 3.25 + 0.02 * 2.6, 1e-6);
        EXPECT_NEAR(n, 5260.0 - 0.3 + 0.015 * 3.25 - 0.01 * 2.6, 1e-6);

        // One position beyond each of the four sides. A failed Apply must leave both coordinates
        // exactly as they were.
        for (const auto& [x, y] : {std::pair{999.0, 5200.0}, {2000.5, 5200.0}, {1500.0, 4999.0}, {1500.0, 5501.0}}) {
            double ex = x, ny = y;
            EXPECT_FALSE(grid.Apply(ex, ny));
            EXPECT_EQ(ex, x);
            EXPECT_EQ(ny, y);
        }
    }
}

TEST_F(CorrectionGrid, NodeZeroComesFromTheLastRowOrTheLastColumnBlock)
{
    // Every node 0 but the one the layout puts at (0, 0).
    const int columns = 11, rows = 6;
    std::vector<float> rowOrder(columns * rows, 0.0f);
    // Rows start in the north, so the node at (xmin, ymin) opens the last row: index 5 * 11 = 55.
    rowOrder[(rows - 1) * columns] = 7.0f;
    legacy_test::WriteRawGridFile(folder_ + "/h60-raw16E.bin", kHeader, rowOrder);
    legacy_test::WriteRawGridFile(folder_ + "/h60-raw16N.bin", kHeader, rowOrder);
    std::vector<float> columnOrder(columns * rows, 0.0f);
    // Columns start in the east, so the same node opens the last column block: index 10 * 6 = 60.
    columnOrder[(columns - 1) * rows] = 7.0f; // byte 24 + 4 (columns - 1) rows
    legacy_test::WriteRawGridFile(folder_ + "/h60-raw13E.bin", kHeader, columnOrder);
    legacy_test::WriteRawGridFile(folder_ + "/h60-raw13N.bin", kHeader, columnOrder);
    for (const int type : {13, 16}) {
        CCorrectionGrid grid(CString("h60-raw" + std::to_string(type)), -999.0, type);
        ASSERT_TRUE(grid.IsLoaded());
        double e = 1000.0, n = 5000.0;
        ASSERT_TRUE(grid.Apply(e, n));
        EXPECT_EQ(e, 1007.0) << type;
        EXPECT_EQ(n, 5007.0) << type;
    }
}

TEST_F(CorrectionGrid, ANullCornerFailsAndRemoveUndoesApply)
{
    legacy_test::WriteCorrectionGridPair(
        folder_, "h60-holes", kHeader, 16, [](int c, int r) { return c == 4 && r == 3 ? -999.0f : EastShift(c, r); },
        NorthShift);
    CCorrectionGrid grid(CString("h60-holes"), -999.0, 16);
    ASSERT_TRUE(grid.IsLoaded());
    // Column 4.5, row 2.5: the cell's corners include the null node (4, 3), and one null corner is
    // enough to fail.
    double e = 1450.0, n = 5250.0;
    EXPECT_FALSE(grid.Apply(e, n));
    EXPECT_EQ(e, 1450.0);
    // Exactly on the null node itself.
    e = 1400.0, n = 5300.0;
    EXPECT_FALSE(grid.Apply(e, n));

    // These positions stay clear of the cells around the null node, so Apply and Remove both have
    // four valid corners.
    for (const auto& [x, y] : {std::pair{1234.5, 5111.1}, {1900.0, 5400.0}, {1010.0, 5010.0}}) {
        double ae = x, an = y;
        ASSERT_TRUE(grid.Apply(ae, an));
        ASSERT_TRUE(grid.Remove(ae, an));
        EXPECT_NEAR(ae, x, 1e-3);
        EXPECT_NEAR(an, y, 1e-3);
    }
    double far = 5000.0, farN = 9000.0;
    EXPECT_FALSE(grid.Remove(far, farN));
    EXPECT_EQ(far, 5000.0);
}

TEST_F(CorrectionGrid, UnsoundHeadersAndPositionsAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> few(4, 0.0f);
    // Header values run xmin, xmax, dx, ymin, ymax, dy. A NaN or zero step gives no usable node
    // count, 1e30 over a step of 1 exceeds an int, and reversed limits give a negative extent. The
    // last case has a sound header asking for 66 nodes over a file holding 4.
    struct Bad
    {
        const char* base;
        CorrectionGridHeader header;
        bool shortFile;
    } const bad[] = {
        {"h60-nan-dx", {1000.0f, 2000.0f, nan, 5000.0f, 5500.0f, 100.0f}, false},
        {"h60-huge", {0.0f, 1e30f, 1.0f, 0.0f, 1e30f, 1.0f}, false},
        {"h60-zero-dy", {1000.0f, 2000.0f, 100.0f, 5000.0f, 5500.0f, 0.0f}, false},
        {"h60-reversed", {2000.0f, 1000.0f, 100.0f, 5000.0f, 5500.0f, 100.0f}, false},
        {"h60-short", kHeader, true},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.base);
        const std::string base = folder_ + "/" + b.base;
        legacy_test::WriteRawGridFile(base + "E.bin", b.header, few);
        legacy_test::WriteRawGridFile(base + "N.bin", b.header, few);
        CCorrectionGrid grid(CString(b.base), -999.0, 16);
        EXPECT_FALSE(grid.IsLoaded());
        // Inside the extent of kHeader, so a refusal here comes from the grid not being loaded.
        double e = 1500.0, n = 5200.0;
        EXPECT_FALSE(grid.Apply(e, n));
        EXPECT_FALSE(grid.Remove(e, n));
    }
    CCorrectionGrid missing(CString("h60-absent"), -999.0, 16);
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_FALSE(CorrectionGridFilesExist(CString("h60-absent")));
    EXPECT_FALSE(CorrectionGridFilesExist(CString()));

    CCorrectionGrid grid(CString(Write("h60-nanpos", 16)), -999.0, 16);
    ASSERT_TRUE(grid.IsLoaded());
    // Comparisons with NaN are false, so a range check that only looks for "below minimum" or
    // "above maximum" would let it through.
    double e = std::numeric_limits<double>::quiet_NaN(), n = 5200.0;
    EXPECT_FALSE(grid.Apply(e, n));
    e = 1500.0, n = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(grid.Apply(e, n));
    EXPECT_EQ(e, 1500.0);
}

} // namespace correction_grid_test
