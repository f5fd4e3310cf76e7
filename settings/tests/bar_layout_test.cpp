/*
 * Tests how bar layouts are checked, serialized and kept by the two settings providers. A fake
 * frame stands in for the window: it answers which bars exist and records what is applied to it.
 * The first tests call the check and the serializer directly; the later ones write a layout
 * through a registry or XML provider, read it back into a frame and compare. Refused layouts must
 * return 0 and leave the frame's apply count at 0.
 */
#include "settings/bar_layout.h"
#include "settings/vyk_registry.h"
#include "settings/vyk_settings.h"

#include "registry_test_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

namespace {

// A frame of a few bars; remembers what was applied and which bars were
// enabled for bottom docking.
class FakeBarFrame : public IBarLayoutTarget {
public:
    explicit FakeBarFrame(std::set<UINT> bars, std::set<UINT> statusBars = {})
        : m_bars(std::move(bars)), m_statusBars(std::move(statusBars))
    {
    }
    bool HasBar(UINT id) const override { return m_bars.count(id) != 0; }
    bool IsStatusBar(UINT id) const override { return m_statusBars.count(id) != 0; }
    void EnableBottomDocking(UINT id) override { bottomDocking.insert(id); }
    // Accepts whatever it gets, so a count of 0 after a read means that the provider turned the
    // layout down before coming here.
    bool Apply(const BarLayout& layout) override
    {
        applied = layout;
        ++applyCount;
        return true;
    }

    std::set<UINT> bottomDocking;
    std::optional<BarLayout> applied;
    int applyCount = 0;

private:
    std::set<UINT> m_bars;
    std::set<UINT> m_statusBars;
};

BarLayoutEntry Bar(UINT id, bool floating = false, std::vector<DWORD> docked = {})
{
    BarLayoutEntry e;
    e.barId = id;
    e.floating = floating;
    e.dockedBarIds = std::move(docked);
    return e;
}

// Five bars, the first of which lists docked ids. The list mixes plain ids with a 0 and with an id
// that has a bit set above the low 16, since the check and the serializer must cope with both.
// Each nonzero docked id, taken by its low 16 bits, also has an entry of its own in the layout.
BarLayout SampleLayout()
{
    BarLayout layout;
    layout.bars = {Bar(59419, false, {100, 0, 101, 0x10000 | 102}), Bar(100), Bar(101), Bar(102), Bar(59393)};
    // Index 2 is bar 101; hiding it gives the round trips an explicitly set flag to carry.
    layout.bars[2].visible = false;
    layout.frameState = {1, 2, 3, 250, 0};
    return layout;
}

TEST(DockStateCheck, FiveRules)
{
    struct Case {
        const char* what;
        BarLayout layout;
        bool valid;
    };
    // The two lists sit on either side of the limit: 256 docked ids pass and 257 do not. Both
    // repeat id 100, so they also show that a repeat inside a docked list is allowed, while a bar
    // that has two entries is refused.
    BarLayout tooMany;
    tooMany.bars = {Bar(59419, false, std::vector<DWORD>(257, 100))};
    BarLayout justEnough;
    justEnough.bars = {Bar(59419, false, std::vector<DWORD>(256, 100))};
    const Case cases[] = {
        {"empty layout", BarLayout{}, true},
        {"sample", SampleLayout(), true},
        {"same bar twice", BarLayout{{Bar(100), Bar(101), Bar(100)}, {}}, false},
        {"257 docked ids", tooMany, false},
        {"256 docked ids", justEnough, true},
        {"missing bar that did not float", BarLayout{{Bar(555)}, {}}, false},
        {"unknown floating bar", BarLayout{{Bar(555, true)}, {}}, true},
        {"docked list names a missing bar", BarLayout{{Bar(59419, false, {100, 0x10000 | 556})}, {}}, false},
        {"docked id above 0xFFFF by its low bits", BarLayout{{Bar(59419, false, {0x30000 | 101})}, {}}, true},
    };
    for (const Case& c : cases) {
        // Each case gets a new frame with the same five bars. 0x10000 | 556 is refused because its
        // low 16 bits give 556, which is not among them; 0x30000 | 101 passes because they give
        // 101.
        FakeBarFrame frame({59419, 100, 101, 102, 59393});
        EXPECT_EQ(IsDockStateValid(frame, c.layout), c.valid) << c.what;
    }
}

TEST(DockStateCheck, StatusBarGetsBottomDocking)
{
    FakeBarFrame frame({59419, 100, 101, 102, 59393}, {59393});
    EXPECT_TRUE(IsDockStateValid(frame, SampleLayout()));
    // Nothing is applied here, so the call comes from the check itself. The set must hold the
    // status bar and none of the four other bars.
    EXPECT_EQ(frame.bottomDocking, std::set<UINT>{59393});
}

TEST(BarLayoutArchive, RoundTripAndDamage)
{
    const BarLayout layout = SampleLayout();
    const std::vector<std::uint8_t> bytes = SerializeBarLayout(layout);
    const auto back = DeserializeBarLayout(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, layout);

    const auto empty = SerializeBarLayout(BarLayout{});
    ASSERT_TRUE(DeserializeBarLayout(empty.data(), empty.size()));
    EXPECT_TRUE(DeserializeBarLayout(empty.data(), empty.size())->bars.empty());

    // Every cut is refused, as are a longer block and a changed header.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(DeserializeBarLayout(bytes.data(), n)) << n;
    // One extra zero byte is enough for a refusal, so the block has to end exactly where the
    // layout does.
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(DeserializeBarLayout(longer.data(), longer.size()));
    std::vector<std::uint8_t> version = bytes;
    // Byte 4 follows the four header letters; the test expects a 2 there to be refused as an
    // unknown version.
    version[4] = 2;
    EXPECT_FALSE(DeserializeBarLayout(version.data(), version.size()));
    // A bar count far above what the bytes hold allocates nothing.
    std::vector<std::uint8_t> huge = bytes;
    // Bytes 8 to 11 then read as a 32-bit bar count of 4294967295, while the block holds five
    // bars.
    huge[8] = huge[9] = huge[10] = huge[11] = 0xFF;
    EXPECT_FALSE(DeserializeBarLayout(huge.data(), huge.size()));
}

class RegistryBarStateTest : public TempRegistryTest {};

TEST_F(RegistryBarStateTest, WrittenLayoutIsReadBackAndApplied)
{
    CVYKRegistry provider("Tallyvane", "Frame", 2, 1);
    EXPECT_EQ(provider.GetBarStateKeyPath(""), "Software\\VYK\\Zelvo\\8.0\\Core\\Frame\\BarState");
    EXPECT_EQ(provider.GetBarStateKeyPath("Main"), "Software\\VYK\\Zelvo\\8.0\\Core\\Frame\\Main");
    CVYKRegistry noSection("Tallyvane", 2, 1);
    EXPECT_EQ(noSection.GetBarStateKeyPath(""), "Software\\VYK\\Zelvo\\8.0\\Core\\BarState");

    // The name chooses the registry key, but the value inside that key is called BarState whatever
    // the name is, as the lookup below expects.
    EXPECT_EQ(provider.WriteBarState(SampleLayout(), "Main"), 1);
    const auto [type, size] =
        TypeAndSize(HKEY_CURRENT_USER, "Software\\VYK\\Zelvo\\8.0\\Core\\Frame\\Main", "BarState");
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    // The stored value is as long as the serialized block, with nothing added around it.
    EXPECT_EQ(size, SerializeBarLayout(SampleLayout()).size());

    FakeBarFrame frame({59419, 100, 101, 102, 59393});
    EXPECT_EQ(provider.ReadBarState(frame, "Main"), 1);
    ASSERT_TRUE(frame.applied);
    EXPECT_EQ(*frame.applied, SampleLayout());

    // Another name holds nothing.
    FakeBarFrame other({59419, 100, 101, 102, 59393});
    EXPECT_EQ(provider.ReadBarState(other, "Other"), 0);
    EXPECT_EQ(other.applyCount, 0);
}

TEST_F(RegistryBarStateTest, TurnedDownOrDamagedLayoutIsNotApplied)
{
    CVYKRegistry provider("Tallyvane", 2, 1);
    provider.WriteBarState(SampleLayout(), "");
    // Bars 101, 102 and 59393 of the sample are missing from this frame and do not float, so the
    // check must turn the intact layout down.
    FakeBarFrame lessBars({59419, 100});
    EXPECT_EQ(provider.ReadBarState(lessBars, ""), 0);
    EXPECT_EQ(lessBars.applyCount, 0);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, provider.GetBarStateKeyPath(""), 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // The four letters and the version are right, but only one byte follows where the four bytes
    // of the bar count belong, so the block is cut short.
    const BYTE junk[] = {'V', 'Y', 'K', 'B', 1, 0, 0, 0, 9};
    RegSetValueEx(key, "BarState", 0, REG_BINARY, junk, sizeof junk);
    RegCloseKey(key);
    // This frame has all the bars of the sample, so a refusal can come only from the damaged
    // bytes.
    FakeBarFrame frame({59419, 100, 101, 102, 59393});
    EXPECT_EQ(provider.ReadBarState(frame, ""), 0);
    EXPECT_EQ(frame.applyCount, 0);
}

// Gives each test a scratch folder named after the process id and the test, so that tests running
// at the same time in different processes do not share files.
class XmlBarStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("vyk-barstate-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::filesystem::path m_dir;
};

TEST_F(XmlBarStateTest, WrittenLayoutIsReadBackFromTheFile)
{
    const CString folder(m_dir.string());
    {
        // The inner block destroys the writer before the reader exists, so the layout read later
        // has to come from the saved file.
        CVYKSettings writer("Displays", "Night", "Frame");
        EXPECT_EQ(writer.WriteBarState(SampleLayout(), "Main"), 1);
        EXPECT_EQ(writer.WriteBarState(SampleLayout(), ""), 1);
        ASSERT_TRUE(writer.Save(folder, true));
    }
    CVYKSettings reader("Displays", "Night", "Frame");
    ASSERT_TRUE(reader.Load(folder));
    DWORD size = 0;
    // The XML provider puts the name in front of BarState to form one value name, where the
    // registry provider makes a key of it: "Main" gives MainBarState and an empty name gives
    // BarState.
    EXPECT_EQ(reader.GetBinarySize("MainBarState", size), 1);
    EXPECT_EQ(size, SerializeBarLayout(SampleLayout()).size());
    EXPECT_EQ(reader.GetBinarySize("BarState", size), 1);

    FakeBarFrame frame({59419, 100, 101, 102, 59393});
    EXPECT_EQ(reader.ReadBarState(frame, "Main"), 1);
    ASSERT_TRUE(frame.applied);
    EXPECT_EQ(*frame.applied, SampleLayout());

    // The first bar of the sample, 59419, is already missing here and does not float, so the
    // stored layout is refused although it is intact.
    FakeBarFrame lessBars({100});
    EXPECT_EQ(reader.ReadBarState(lessBars, "Main"), 0);
    EXPECT_EQ(lessBars.applyCount, 0);
    FakeBarFrame none({100});
    EXPECT_EQ(reader.ReadBarState(none, "Missing"), 0);
}

TEST_F(XmlBarStateTest, ValueThatIsNotALayoutIsRefused)
{
    CVYKSettings provider("Displays", "Night");
    // The value sits under the very name that ReadBarState looks up for "Main", so the refusal is
    // about its content: first a text, then a binary value of three bytes, too short even for the
    // header letters.
    provider.WriteCString("MainBarState", "text");
    FakeBarFrame frame({100});
    EXPECT_EQ(provider.ReadBarState(frame, "Main"), 0);
    const BYTE junk[] = {1, 2, 3};
    provider.WriteBinary("MainBarState", junk, sizeof junk);
    EXPECT_EQ(provider.ReadBarState(frame, "Main"), 0);
    EXPECT_EQ(frame.applyCount, 0);
}

} // namespace
