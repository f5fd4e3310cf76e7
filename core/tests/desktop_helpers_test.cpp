/*
 * Checks the desktop helpers without a real desktop. The monitor layout and the message box come
 * from installed functions that stay in force until replaced, so the tests that install one remove
 * it again with nullptr. The report tests work in a temporary folder and compare the merged
 * SystemReport.txt with an expected text put together from fixed banners.
 */
#include "core/desktop_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace stdfs = std::filesystem;

namespace {

// Two monitors: the primary 1920x1080 and a second one to its right.
class DisplayLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetDisplayLayoutProvider([] {
            return DisplayLayout{{RECT{0, 0, 1920, 1080}, RECT{1920, 0, 3200, 1024}}, SIZE{1920, 1080}};
        });
    }
    void TearDown() override { SetDisplayLayoutProvider(nullptr); }
};

TEST_F(DisplayLayoutTest, RectanglesMoveOntoThePrimaryScreen)
{
    // The top-left corner decides: with it on a monitor the rectangle stays, even if it sticks
    // out. Otherwise it moves onto the primary screen with its size kept, so 3300..3500 becomes
    // 1720..1920.
    const struct {
        RECT in;
        RECT out;
    } cases[] = {
        {{-100, 50, 300, 250}, {0, 50, 400, 250}},         // left of every monitor
        {{3000, 900, 3500, 1200}, {3000, 900, 3500, 1200}}, // corner on the second monitor: left alone
        {{3300, 100, 3500, 300}, {1720, 100, 1920, 300}},   // right of everything
        {{100, -40, 300, 60}, {100, 0, 300, 100}},           // above
        {{2000, 1050, 2100, 1150}, {1820, 980, 1920, 1080}}, // below the second monitor
        {{10, 10, 20, 20}, {10, 10, 20, 20}},
    };
    for (const auto& c : cases) {
        RECT rect = c.in;
        EnsureRectOnScreen(&rect);
        EXPECT_EQ(rect.left, c.out.left) << c.in.left << "," << c.in.top;
        EXPECT_EQ(rect.top, c.out.top) << c.in.left << "," << c.in.top;
        EXPECT_EQ(rect.right, c.out.right) << c.in.left << "," << c.in.top;
        EXPECT_EQ(rect.bottom, c.out.bottom) << c.in.left << "," << c.in.top;
    }
    EnsureRectOnScreen(static_cast<RECT*>(nullptr));
}

TEST_F(DisplayLayoutTest, PointsAndDesktop)
{
    EXPECT_TRUE(IsPointOnMonitor({0, 0}));
    // Right and bottom edges are exclusive: x = 1920 belongs to the second monitor, x = 3200 to
    // none. That monitor ends at y = 1024, so y = 1050 misses it.
    EXPECT_TRUE(IsPointOnMonitor({1920, 1000}));
    EXPECT_FALSE(IsPointOnMonitor({3200, 0}));
    EXPECT_FALSE(IsPointOnMonitor({2500, 1050}));
    RECT desktop{1, 2, 3, 4};
    EXPECT_TRUE(GetDesktopRect(desktop));
    // The desktop is the primary screen's size, not the 3200-wide union of both monitors.
    EXPECT_EQ(desktop.right, 1920);
    EXPECT_EQ(desktop.bottom, 1080);
}

TEST(DisplayLayout, UnknownLayoutChangesNothing)
{
    // No provider is installed here: the rectangle stays as it is, but the output of
    // GetDesktopRect is overwritten, its right edge going from 3 to 0.
    RECT rect{-100, -100, 0, 0};
    EnsureRectOnScreen(rect);
    EXPECT_EQ(rect.left, -100);
    EXPECT_FALSE(IsPointOnMonitor({0, 0}));
    RECT desktop{1, 2, 3, 4};
    EXPECT_FALSE(GetDesktopRect(desktop));
    EXPECT_EQ(desktop.right, 0);
}

TEST(ShowMessageOnce, SameTextIsDroppedWhileItIsShown)
{
    std::vector<std::string> shown;
    int nested = 0;
    SetMessageBoxFunction([&](const CString& text, UINT type) {
        shown.push_back(text.Str());
        // Only the text being shown is blocked: the nested "first" returns 0 at once, while
        // "other" opens its own box.
        if (text == "first") {
            // A timer during the box's loop asks again.
            nested = ShowMessageOnce("first", type);
            ShowMessageOnce("other", type);
        }
        return 6;
    });
    EXPECT_EQ(ShowMessageOnce("first", 0), 6);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(ShowMessageOnce("first", 0), 6); // closed: shown again
    EXPECT_EQ(ShowMessageOnce("", 0), 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "other", "first", "other"}));
    // The function refers to locals of this test, so it must be gone before they are.
    SetMessageBoxFunction(nullptr);
    EXPECT_EQ(ShowMessageOnce("no box installed", 0), 0);
}

class SystemReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart.
        folder = stdfs::temp_directory_path() / ("vyk_report_" + std::to_string(getpid()));
        stdfs::remove_all(folder);
        stdfs::create_directories(folder);
    }
    void TearDown() override
    {
        // A test may have taken the write permission away, and without it the folder's contents
        // could not be deleted.
        stdfs::permissions(folder, stdfs::perms::owner_all, stdfs::perm_options::add);
        stdfs::remove_all(folder);
    }

    std::string Report() const
    {
        std::ifstream in(folder / "SystemReport.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    stdfs::path folder;
};

const char kDirectXBanner[] = " ==================== DirectX report (dxdiag) ====================================\n\n";
const char kSystemInfoBanner[] =
    "\n\n\n\n\n\n ==================== MS System Information report (msinfo32) ====================\n\n";
const char kEndBanner[] =
    "\n\n\n\n\n\n ==================== END OF SYSTEM REPORT =======================================\n";

std::string Expected(const char* directX, const char* systemInfo)
{
    std::string text = kDirectXBanner;
    text += directX;
    text += kSystemInfoBanner;
    text += systemInfo;
    text += kEndBanner;
    return text;
}

TEST_F(SystemReportTest, NothingFoundStillWritesTheBanners)
{
    ASSERT_TRUE(CreateSystemReport(folder.c_str()));
    EXPECT_EQ(Report(), Expected(" **** DirectX report NOT FOUND.", " **** MS System Information report NOT FOUND."));
}

TEST_F(SystemReportTest, ReportsAreMergedAndDeleted)
{
    std::ofstream(folder / "dxdiagReport.txt", std::ios::binary) << "DirectX lines\r\n";
    // The msinfo text is UTF-16 with a byte order mark, written low byte first. The report has it
    // as UTF-8 without the mark, so U+00E9 becomes C3 A9; the other file's bytes pass unchanged.
    const std::u16string wide = u"\uFEFFSystem \u00e9t\u00e9";
    std::ofstream info(folder / "msinfoReport.txt", std::ios::binary);
    for (char16_t c : wide)
        info.put(static_cast<char>(c & 0xFF)).put(static_cast<char>(c >> 8));
    // Closing flushes the bytes before CreateSystemReport reads them.
    info.close();

    ASSERT_TRUE(CreateSystemReport(folder.c_str()));
    EXPECT_EQ(Report(), Expected("DirectX lines\r\n", "System \xC3\xA9t\xC3\xA9"));
    EXPECT_FALSE(stdfs::exists(folder / "dxdiagReport.txt"));
    EXPECT_FALSE(stdfs::exists(folder / "msinfoReport.txt"));
}

TEST_F(SystemReportTest, UnwritableFolderGivesFalse)
{
    // Nobody, root included, creates files in /proc.
    EXPECT_FALSE(CreateSystemReport("/proc"));
    // A folder without write permission stops everyone but root.
    if (geteuid() != 0) {
        stdfs::permissions(folder, stdfs::perms::owner_read | stdfs::perms::owner_exec);
        EXPECT_FALSE(CreateSystemReport(folder.c_str()));
    }
}

TEST_F(SystemReportTest, MissingFolderGivesFalse)
{
    EXPECT_FALSE(CreateSystemReport((folder / "missing").c_str()));
}

} // namespace
