/*
 * Checks how the terrain, closure and replay definitions keep their values in an MFC archive, in
 * the registry and under their own consistency rules. The archive tests store an object or
 * hand-made bytes, load them back and spoil the leading version to see the load refused with
 * badSchema and a text naming the class. The registry tests save through one object and load
 * through a second, so a matching value must have come from the stored keys. The remaining tests
 * drive mode flags, range limits and texts directly.
 */
#include "survey/closure_replay_def.h"
#include "survey/terrain_def.h"

#include "core/list_sink.h"
#include "platform/mfc/tests/archive_bytes.h"
#include "settings/tests/registry_test_fixture.h"
#include "settings/vyk_registry.h"

#include <gtest/gtest.h>

namespace {

using archive_test::ArchiveFailure;
using archive_test::LoadFailureOf;
using archive_test::LoadFrom;
using archive_test::PutValue;
using archive_test::StoreOf;

TEST(TerrainDef, ArchiveRoundTripAndSchema)
{
    CTerrainDef def;
    def.m_strFileName = "C:\\dtm\\seabed.grd";
    def.m_strDescription = "Seabed";
    def.m_nType = CTerrainDef::TYPE_GRID;
    // The layer is packed into one value: 196610 is 3 * 65536 + 2, so the low word gives id 2 and
    // the high word property 3.
    def.SetLayer(196610);
    def.m_dManual = -12.5;
    EXPECT_EQ(def.m_nLayerId, 2);
    EXPECT_EQ(def.m_nLayerProperty, 3);
    EXPECT_EQ(def.GetLayer(), 196610u);

    const auto bytes = StoreOf(def);
    CTerrainDef back;
    LoadFrom(bytes, back);
    EXPECT_TRUE(back == def);

    auto bad = bytes;
    bad[0] = 2;
    const ArchiveFailure failure = LoadFailureOf(bad, back);
    EXPECT_EQ(failure.cause, CArchiveException::badSchema);
    EXPECT_EQ(failure.text, "File : (CTerrainDef class)");
    // The target still held the values of the good load, so equality with a fresh object shows
    // that a refused load resets it.
    EXPECT_TRUE(back == CTerrainDef());
}

TEST(TerrainDef, TypesAndModels)
{
    const char* const names[] = {"<not used>", "Manual Height", "Grid", "Zelvo Mapping", "Design Model"};
    for (int type = 0; type < 5; ++type) {
        EXPECT_STREQ(CTerrainDef::GetTypeName(type), names[type]);
        CTerrainDef def;
        def.m_nType = type;
        EXPECT_EQ(def.IsModel(), type >= 2);
    }
    EXPECT_STREQ(CTerrainDef::GetTypeName(7), "unknown type");
}

TEST(ClosureDef, BadVersionRestoresDefaults)
{
    CClosureDef def;
    def.StartClsFix = 1;
    def.Flags = 5;
    std::vector<BYTE> bytes;
    PutValue<std::int32_t>(bytes, 2);
    const ArchiveFailure failure = LoadFailureOf(bytes, def);
    EXPECT_EQ(failure.cause, CArchiveException::badSchema);
    EXPECT_EQ(failure.text, "File : (CClosureDef class)");
    EXPECT_EQ(def.StartClsFix, 100);
    EXPECT_EQ(def.StopClsFix, 250);
    EXPECT_EQ(def.Flags, 0);
}

TEST(ClosureDef, ModesAndInfo)
{
    CClosureDef def;
    def.SetMode(1);
    // The mode sits in the two low bits and SetMode replaces them: after 1 and then 2 they hold 2,
    // not 3.
    def.SetMode(2);
    EXPECT_EQ(def.Flags & 3, 2);
    EXPECT_STREQ(def.GetModeName(), "Use fixnumber criteria");
    def.SetAlwaysActive(true);
    EXPECT_EQ(def.Flags & 3, 1);
    EXPECT_STREQ(def.GetModeName(), "Always active");
    def.Flags = 3;  // a stored value with both: always active wins
    EXPECT_STREQ(def.GetModeName(), "Always active");
    def.SetMode(0);
    EXPECT_STREQ(def.GetModeName(), "Disabled");

    // Bit 0x04 asks for the start fix and 0x08 for the stop fix. 0x06 is mode 2 + 4 and gives the
    // start fix alone; 0x05 is 1 + 4, always active, and gives neither.
    struct Case {
        int flags, useStart, useStop;
    } const cases[] = {{0x06, 1, 0}, {0x05, 0, 0}, {0x0E, 1, 1}, {0x0A, 0, 1}};
    for (const auto& c : cases) {
        def.Flags = c.flags;
        sClosureInfo info{};
        def.GetInfo(info);
        EXPECT_EQ(info.bUseStartFix, c.useStart) << c.flags;
        EXPECT_EQ(info.bUseStopFix, c.useStop) << c.flags;
        // The fix numbers are filled in even when their use flag is 0, so a reader of the info
        // must look at the flag first.
        EXPECT_EQ(info.nStartFix, 100);
        EXPECT_EQ(info.nStopFix, 250);
    }
}

TEST(ReplayDef, TimesArchiveInAlphabeticalFieldOrder)
{
    CReplayDef def;
    def.Mode = 2;
    def.From = 1;
    def.FromTime = CVYKTime(2024, 3, 5, 14, 7, 9.25);
    const auto bytes = StoreOf(def);
    ASSERT_EQ(bytes.size(), 4u * 6 + 16 + 16 + 4);
    std::uint16_t fields[8];
    // FromTime starts after six 32-bit values, at offset 24. Its words run day, day of week, hour,
    // milliseconds, minute, month, second, year; 9.25 seconds splits into 9 and 250.
    std::memcpy(fields, bytes.data() + 24, sizeof fields);
    EXPECT_EQ(fields[0], 5);
    EXPECT_EQ(fields[1], 2);  // Tuesday
    EXPECT_EQ(fields[2], 14);
    EXPECT_EQ(fields[3], 250);
    EXPECT_EQ(fields[4], 7);
    EXPECT_EQ(fields[5], 3);
    EXPECT_EQ(fields[6], 9);
    EXPECT_EQ(fields[7], 2024);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[40 + i * 2], 0);  // the unset ToTime

    CReplayDef back;
    LoadFrom(bytes, back);
    EXPECT_FALSE(back != def);
    EXPECT_FALSE(back.ToTime.IsValid());

    auto bad = bytes;
    bad[0] = 3;
    const ArchiveFailure failure = LoadFailureOf(bad, back);
    EXPECT_EQ(failure.cause, CArchiveException::badSchema);
    EXPECT_EQ(failure.text, "File : (CReplayDef class)");
}

TEST(ReplayDef, ValidateFixRanges)
{
    CReplayDef def;
    def.Mode = 1;
    def.From = def.To = 1;
    def.FromFix = 600;
    def.ToFix = 100;
    // Fix 600 lies outside 1 to 500 and becomes the first database fix, while 100 is kept. The
    // call also drops the mode from 1 to 0.
    def.SetDatabaseRange(1, 500, CVYKTime(), CVYKTime());
    EXPECT_EQ(def.FromFix, 1);
    EXPECT_EQ(def.ToFix, 100);
    EXPECT_EQ(def.Mode, 0);

    CReplayDef down;
    down.Mode = 1;
    down.From = down.To = 1;
    down.FromFix = 500;
    down.ToFix = 1;
    // A database may count down. From 500 to 1 is then a valid order, so neither limit is swapped
    // and the mode stays.
    down.DbFirstFix = 500;
    down.DbLastFix = 1;
    down.Validate(true);
    EXPECT_EQ(down.FromFix, 500);
    EXPECT_EQ(down.ToFix, 1);
    EXPECT_EQ(down.Mode, 1);

    CReplayDef open;  // without From and To the limits follow the database
    open.Mode = 1;
    open.DbFirstFix = 10;
    open.DbLastFix = 20;
    open.Validate(false);
    EXPECT_EQ(open.FromFix, 10);
    EXPECT_EQ(open.ToFix, 20);
    EXPECT_TRUE(open.IsModeAvailable(1));
    EXPECT_FALSE(open.IsModeAvailable(2));
    EXPECT_FALSE(open.IsModeAvailable(3));
}

TEST(ReplayDef, DescriptionsAndModeList)
{
    // Pins the local time zone, so that the clock times in the texts below do not depend on the
    // machine.
    setenv("TZ", "UTC", 1);
    tzset();
    CReplayDef def;
    def.Mode = 1;
    EXPECT_STREQ(def.GetDescription(), "Replay Entire Database");
    def.From = 1;
    def.FromFix = 7;
    // To is not set, so the end of the range in the text comes from DbLastFix and not from ToFix.
    def.DbLastFix = 90;
    EXPECT_STREQ(def.GetDescription(), "Partial Replay between Fixnumber 7 and 90");
    def.FromTime = CVYKTime(2024, 3, 5, 14, 7, 9.0);
    EXPECT_STREQ(def.GetDescription(2), "Partial Replay between 14:07:09 and Invalid");
    EXPECT_STREQ(def.GetDescription(5), "");

    Vyk::ListSinkItems list;
    list.AddString("old");
    // The list is emptied first: had the old entry stayed, index 2 would hold mode 1 rather than
    // mode 2.
    EXPECT_EQ(def.FillModeList(list), 3);
    EXPECT_STREQ(list.Items()[2].text, "Partial (Timespan)");
    EXPECT_EQ(list.Items()[2].data, 2u);
}

class DefinitionSettings : public TempRegistryTest {};

TEST_F(DefinitionSettings, ClosureImportDisablesTheMode)
{
    CVYKRegistry session("Session", 2, 1);
    CClosureDef def;
    // 0x0D is 8 + 4 + 1. Loading clears the two mode bits and leaves 8 + 4 = 0x0C, so the start
    // and stop flags survive.
    def.Flags = 0x0D;
    def.StartClsFix = 3;
    def.SaveSettings(session);
    CClosureDef back;
    EXPECT_TRUE(back.LoadSettings(session));
    EXPECT_EQ(back.Flags, 0x0C);
    EXPECT_EQ(back.StartClsFix, 3);
}

TEST_F(DefinitionSettings, ReplayKeysFollowTheMode)
{
    CVYKRegistry session("Session", 2, 1);
    CReplayDef def;
    def.Mode = 1;
    def.From = 1;
    def.FromFix = 40;
    def.ToFix = 50;
    def.SaveSettings(session);
    def.Mode = 2;
    // This zero must not reach the registry: saving in mode 2 leaves the fix keys alone, and the
    // load below still finds 40.
    def.FromFix = 0;
    def.FromTime = CVYKTime(2024, 3, 5, 14, 7, 9.0);
    def.SaveSettings(session);  // keeps the fix keys of the earlier mode

    const std::string path = std::string(BuildRegistryKeyPath("Session", "ReplayDef", 2, 1)) + "\\Settings";
    EXPECT_EQ(TypeAndSize(HKEY_CURRENT_USER, path.c_str(), "FromTime"), (std::pair<DWORD, DWORD>{REG_BINARY, 16}));
    CReplayDef back;
    EXPECT_TRUE(back.LoadSettings(session));
    EXPECT_EQ(back.Mode, 2);
    EXPECT_EQ(back.FromFix, 40);
    EXPECT_TRUE(back.FromTime == def.FromTime);
    EXPECT_FALSE(back.ToTime.IsValid());
}

}  // namespace
