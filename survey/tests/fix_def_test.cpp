/*
 * Checks CFixDef, which says when fixes are made, through its texts and the three forms it is kept
 * in: an MFC archive, a packed file record and registry settings. Each form is written from one
 * object and read into another, and the two are compared by field or with the != operator. The
 * archive keeps the flags as they are, whereas the record and the settings drop certain
 * combinations on the way back. Loading from an archive or the settings starts from the defaults,
 * while a record that is too short changes nothing.
 */
#include "survey/fix_def.h"

#include "platform/mfc/tests/archive_bytes.h"
#include "platform/units/units.h"
#include "settings/tests/registry_test_fixture.h"
#include "settings/vyk_registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using archive_test::LoadFrom;
using archive_test::StoreOf;

TEST(FixDef, DefaultsAndDescription)
{
    CFixDef fix;
    // Changed first, so that SetDefaults has something to undo before the comparison with a new
    // object.
    fix.Mode = 4;
    fix.Flags = 0x1F;
    fix.SetDefaults();
    const CFixDef fresh;
    EXPECT_FALSE(fix != fresh);
    EXPECT_EQ(fresh.Schema, 1);
    EXPECT_EQ(fresh.Mode, 1);
    EXPECT_EQ(fresh.SOLFix, 100);
    EXPECT_EQ(fresh.Increment, 1);
    EXPECT_EQ(fresh.PortNumber, 0);
    EXPECT_EQ(fresh.Interval, 10.0);
    EXPECT_EQ(fresh.PreloadTime, 0.0);
    EXPECT_EQ(fresh.TriggerTimeout, 5.0);
    EXPECT_EQ(fresh.Flags, 0);
    EXPECT_STREQ(fresh.GetDescription(), "Every 10.000 seconds");
}

TEST(FixDef, DescriptionsByMode)
{
    // The unit is shared state outside CFixDef. It is set up before metres are expected and again
    // after the switch to feet, so that later checks don't inherit feet.
    ControlUnitDLL();
    CFixDef fix;
    fix.Interval = 2.5;
    EXPECT_STREQ(fix.GetDescription(0), "Manual");
    EXPECT_STREQ(fix.GetDescription(1), "Every 2.500 seconds");
    EXPECT_STREQ(fix.GetDescription(2), "Every incoming trigger");
    EXPECT_STREQ(fix.GetDescription(3), "Every 2.500 m");
    EXPECT_STREQ(fix.GetDescription(7), "");
    // Three decimals are the minimum: 2.5 is shown as 2.500, but 0.12345 keeps all its digits.
    fix.Interval = 0.12345;
    EXPECT_STREQ(fix.GetDescription(1), "Every 0.12345 seconds");

    SetUnit(Units::kFoot);
    // Only the unit's label changes; the interval of 25 is shown as it is and not converted from
    // metres.
    fix.Interval = 25;
    EXPECT_STREQ(fix.GetDescription(4), "Every 25.000 ft");
    ControlUnitDLL();

    // The recording note is added even when the mode has no text of its own, which leaves the
    // space at its start.
    fix.Flags = CFixDef::FLAG_GENERATE_ON_RECORD;
    EXPECT_STREQ(fix.GetDescription(7), " (When recording)");
    EXPECT_STREQ(fix.GetDescription(0), "Manual (When recording)");
}

TEST(FixDef, ModeNames)
{
    // Valid modes run from 0 to 6, so -1 and 7 test the values just outside both ends.
    EXPECT_STREQ(GetFixModeName(-1), "Unknown");
    EXPECT_STREQ(GetFixModeName(7), "Unknown");
    EXPECT_STREQ(GetFixModeName(0), "Manual (F9)");
    EXPECT_STREQ(GetFixModeName(6), "Distance Preload");
    CFixDef fix;
    fix.Mode = 5;
    EXPECT_STREQ(fix.GetModeName(), "Distance Seismic");
    EXPECT_STREQ(fix.GetModeName(2), "Trigger");

    CStringArray names;
    CDWordArray modes;
    // The old entry has to go: the call replaces the contents of the arrays, giving 7 names and
    // not 8.
    names.Add("stale");
    EXPECT_EQ(CFixDef::GetModeNames(names, modes), 7);
    ASSERT_EQ(names.GetSize(), 7);
    ASSERT_EQ(modes.GetSize(), 7);
    EXPECT_STREQ(names[3], "Distance Sailed");
    EXPECT_EQ(modes[6], 6u);
}

TEST(FixDef, ArchiveIs48BytesAndKeepsFlags)
{
    CFixDef fix;
    fix.Mode = 3;
    fix.SOLFix = 7;
    fix.Increment = -1;
    fix.PortNumber = 4;
    fix.Interval = 12.5;
    fix.PreloadTime = 3.25;
    fix.TriggerTimeout = 9.0;
    fix.Flags = 9;
    const auto bytes = StoreOf(fix);
    // Six four-byte integers and three doubles make 24 + 24 = 48 bytes. Five of the integers come
    // before the interval, which puts it at offset 20.
    ASSERT_EQ(bytes.size(), 48u);
    std::uint32_t schema = 0;
    std::memcpy(&schema, bytes.data(), 4);
    EXPECT_EQ(schema, 1u);
    double interval = 0;
    std::memcpy(&interval, bytes.data() + 20, 8);
    EXPECT_EQ(interval, 12.5);

    CFixDef back;
    LoadFrom(bytes, back);
    EXPECT_FALSE(back != fix);
    EXPECT_EQ(back.Flags, 9);
}

TEST(FixDef, UnknownSchemaThrowsWithFileName)
{
    const std::string path = testing::TempDir() + "fixdef-schema-" + std::to_string(getpid()) + ".bin";
    {
        // The block closes the file before it is opened again for reading.
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        const std::uint32_t schema = 2;
        file.Write(&schema, 4);
    }
    CFixDef fix;
    // Must be back at the default 1 after the failed load, although Schema keeps the 2 that was
    // read.
    fix.Mode = 5;
    CFile file(path.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    try {
        fix.Serialize(ar);
        ADD_FAILURE() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::badSchema);
        EXPECT_STREQ(e->m_strFileName, ("File " + std::string(file.GetFilePath()) + ": (CFixDef class)").c_str());
        // MFC throws exceptions by pointer, and the handler has to release them with Delete.
        e->Delete();
    }
    EXPECT_EQ(fix.Schema, 2);
    EXPECT_EQ(fix.Mode, 1);
    // The archive has to let go of the file first, because the file is closed while the archive
    // object still exists.
    ar.Abort();
    file.Close();
    std::remove(path.c_str());
}

TEST(FixDef, RecordLayoutAndRoundTrip)
{
    CFixDef fix;
    fix.Mode = 6;
    // The record has one byte each for the port and the flags, so 257 becomes 1 and 0x11F becomes
    // 0x1F.
    fix.PortNumber = 257;
    fix.Interval = 0.1;
    fix.PreloadTime = 2.5;
    fix.TriggerTimeout = 7.0;
    fix.SOLFix = 300;
    fix.Increment = 2;
    fix.Flags = 0x1F | 0x100;
    sFixRecord record;
    fix.ToRecord(record);
    const auto* raw = reinterpret_cast<const BYTE*>(&record);
    EXPECT_EQ(raw[24], 1);
    EXPECT_EQ(raw[25], 0x1F);
    EXPECT_EQ(raw[26], 0);
    EXPECT_EQ(raw[27], 0);

    CMemFile file;
    EXPECT_EQ(fix.WriteRecord(file), 1);
    // One version byte comes before the 28 bytes of the record, so it is read back with TRUE.
    EXPECT_EQ(file.GetLength(), 29u);
    file.SeekToBegin();
    CFixDef back;
    back.Flags = 0x200;  // bits beyond the record survive
    EXPECT_EQ(back.ReadRecord(file, TRUE), 1);
    EXPECT_EQ(back.Mode, 6);
    EXPECT_EQ(back.PortNumber, 1);
    // The record holds the interval as a float, so 0.1 comes back as the nearest float and not as
    // the original double.
    EXPECT_EQ(back.Interval, static_cast<double>(0.1f));
    EXPECT_EQ(back.PreloadTime, 2.5);
    EXPECT_EQ(back.TriggerTimeout, 7.0);
    EXPECT_EQ(back.SOLFix, 300);
    EXPECT_EQ(back.Increment, 2);
    // The two lowest bits of 0x1F are dropped on reading, which leaves 0x1C; 0x200 was already in
    // the object.
    EXPECT_EQ(back.Flags, 0x200 | 0x1C);
}

TEST(FixDef, ShortRecordLeavesObjectUnchanged)
{
    // Eight bytes short of a record. The 0x55 filling would show in the fields if a part of it
    // were copied.
    std::vector<BYTE> bytes(20, 0x55);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CFixDef fix;
    EXPECT_EQ(fix.ReadRecord(file, FALSE), 0);
    EXPECT_FALSE(fix != CFixDef());
}

TEST(FixDef, NegativeZeroIntervalIsEqual)
{
    CFixDef a, b;
    a.Interval = 0.0;
    // Zero and minus zero differ in their bytes but are equal as numbers, so != must compare
    // values and not memory.
    b.Interval = -0.0;
    EXPECT_FALSE(a != b);
    b.Increment = 3;
    EXPECT_TRUE(a != b);
}

TEST(FixDef, DumpListsEveryField)
{
    CFixDef fix;
    // Bits 1 and 4 are set, which gives Yes for the two "on record" lines and No for the rest.
    fix.Flags = 0x05;
    const CString text = fix.Dump("Vessel");
    EXPECT_STREQ(text,
                 "Location  :         Vessel\n"
                 "Fix mode  :         Time\n"
                 "Fix mode  :         1\n"
                 "SOL fix   :         100\n"
                 "Increment :         1\n"
                 "COM Port  :         0\n"
                 "Interval  :         10.00\n"
                 "Preload ms:         0.000\n"
                 "Timeout ms:         5.000\n"
                 "Reset on record:    Yes\n"
                 "Reset unique:       No\n"
                 "Generate on record: Yes\n"
                 "Generate unique:    No\n"
                 "Beep on fix:        No\n");
}

class FixDefSettings : public TempRegistryTest {};

TEST_F(FixDefSettings, ImportNormalisesFlags)
{
    CVYKRegistry session("Session", 2, 1);
    struct Case {
        int stored, imported;
    } const cases[] = {{9, 8}, {3, 1}, {0x1F, 0x1C}, {0x10, 0x10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        CFixDef fix;
        fix.Mode = 3;
        fix.Interval = 2.25;
        fix.Flags = c.stored;
        fix.SaveSettings(session);
        CFixDef back;
        EXPECT_EQ(back.LoadSettings(session), 1);
        EXPECT_EQ(back.Flags, c.imported);
        EXPECT_EQ(back.Mode, 3);
        EXPECT_EQ(back.Interval, 2.25);
    }
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, BuildRegistryKeyPath("Session", "FixDef", 2, 1) + "\\Settings"));
}

TEST_F(FixDefSettings, MissingValuesKeepDefaults)
{
    CVYKRegistry session("Session", "Main", 2, 1);
    {
        CVYKRegistry fixKey("Session\\Main", "FixDef", 2, 1);
        fixKey.WriteInt("SOLFix", 42);
    }
    CFixDef fix;
    // The registry has no mode here, so the load has to put back the default 1 and not keep this
    // 0.
    fix.Mode = 0;
    fix.LoadSettings(session);
    EXPECT_EQ(fix.SOLFix, 42);
    EXPECT_EQ(fix.Mode, 1);
    EXPECT_EQ(fix.Interval, 10.0);
}

TEST_F(FixDefSettings, SaveDeletesStaleValues)
{
    CVYKRegistry session("Session", 2, 1);
    {
        CVYKRegistry fixKey("Session", "FixDef", 2, 1);
        // A value that CFixDef doesn't write itself; saving has to remove it from the key.
        fixKey.WriteInt("Stale", 1);
    }
    CFixDef().SaveSettings(session);
    CVYKRegistry fixKey("Session", "FixDef", 2, 1);
    // ReadInt returns 0 for a value that is missing and 1 for one it found.
    int stale = 0;
    EXPECT_EQ(fixKey.ReadInt("Stale", stale), 0);
    int mode = 0;
    EXPECT_EQ(fixKey.ReadInt("Mode", mode), 1);
    EXPECT_EQ(mode, 1);
}

}  // namespace
