/*
 * Checks the functions that fill, normalise, compare and copy height model references: byte
 * records with a geoid part, a level part and an offset, each model part having a code, an id and
 * a file name. MakeRef writes the fields raw, so tests can pass in input that is not yet
 * normalised, and GeoidFile and LevelFile read the names back. The id decides what happens to a
 * name: it may be kept, erased or left out of a comparison. Dual records hold two such references,
 * whose fields are reached by adding the reference's offset to the field's.
 */
#include "projdb/datum_tests.h"
#include "projdb/height_model_ref.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace height_model_ref_test {

namespace rb = Vyk::RecordBytes;

// Both codes start at -2, the value that normalising may turn into -3, so a test can see whether
// the id caused a change. Fields not written here stay zero.
std::vector<std::uint8_t> MakeRef(int geoid, const std::string& geoidFile, int level, const std::string& levelFile,
                                  double offset = 0.0)
{
    std::vector<std::uint8_t> ref(kHeightModelRefSize, 0);
    rb::WriteInt32(ref, kHmrGeoidCodeOffset, -2);
    rb::WriteInt32(ref, kHmrGeoidIdOffset, geoid);
    rb::WriteText(ref, kHmrGeoidFileOffset, kHmrFileNameWidth, geoidFile);
    rb::WriteInt32(ref, kHmrLevelCodeOffset, -2);
    rb::WriteInt32(ref, kHmrLevelIdOffset, level);
    rb::WriteText(ref, kHmrLevelFileOffset, kHmrFileNameWidth, levelFile);
    rb::WriteDouble(ref, kHmrOffsetValueOffset, offset);
    return ref;
}

// Reading ends at the terminator, so leftover bytes behind a short name do not show here; tests
// that care about them look at the raw bytes.
std::string GeoidFile(const std::vector<std::uint8_t>& ref)
{
    return rb::ReadText(ref, kHmrGeoidFileOffset, kHmrFileNameWidth);
}

std::string LevelFile(const std::vector<std::uint8_t>& ref)
{
    return rb::ReadText(ref, kHmrLevelFileOffset, kHmrFileNameWidth);
}

TEST(HeightModelRef, FileNames)
{
    struct Case
    {
        const char* name;
        bool fileNameOnly;
        const char* expected;
    };
    // Forward slashes become backslashes, an ending of .pro in either case becomes .zkfvom, and
    // the flag cuts everything up to the last separator. A path that ends in a separator therefore
    // gives an empty name, and .prof is left alone because the whole extension has to match.
    const Case cases[] = {
        {"C:\\Geoids\\north.PRO", false, "C:\\Geoids\\north.zkfvom"},
        {"C:\\Geoids\\north.pro", true, "north.zkfvom"},
        {"C:/Geoids\\sub/egm08.gri", false, "C:\\Geoids\\sub\\egm08.gri"},
        {"C:/Geoids\\sub/egm08.gri", true, "egm08.gri"},
        {"egm08.gri", true, "egm08.gri"},
        {"C:\\Geoids\\", true, ""},
        {"", false, ""},
        {"model.prof", false, "model.prof"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NormaliseModelFileName(c.name, c.fileNameOnly), c.expected);
    }
}

TEST(HeightModelRef, NormaliseGeoidPart)
{
    auto ref = MakeRef(5, "D:/models\\geoid.pro", 1000, "");
    EXPECT_TRUE(NormaliseHeightModelRef(ref, false));
    EXPECT_EQ(GeoidFile(ref), "D:\\models\\geoid.zkfvom");
    EXPECT_EQ(rb::ReadInt32(ref, kHmrGeoidCodeOffset), -3); // 5 lies in an adjustment range

    // Id 900 keeps its file name as 5 does, but lies in no adjustment range, so its code stays -2.
    auto nameOnly = MakeRef(900, "D:/models\\geoid.pro", 1000, "");
    EXPECT_TRUE(NormaliseHeightModelRef(nameOnly, true));
    EXPECT_EQ(GeoidFile(nameOnly), "geoid.zkfvom");
    EXPECT_EQ(rb::ReadInt32(nameOnly, kHmrGeoidCodeOffset), -2);

    // None of these ids keeps a file name, and that includes the negative one.
    for (const int id : {1, 999, 0, -4}) {
        SCOPED_TRACE(id);
        auto cleared = MakeRef(id, "geoid.gri", 1000, "");
        // This text lies behind the terminator of geoid.gri, where a text read would miss it. The
        // loop below checks that all 261 bytes are cleared, not just the first.
        rb::WriteText(cleared, kHmrGeoidFileOffset + 100, 20, "tail bytes");
        EXPECT_TRUE(NormaliseHeightModelRef(cleared, false));
        for (int i = 0; i < kHmrFileNameWidth; ++i)
            ASSERT_EQ(cleared[kHmrGeoidFileOffset + i], 0) << i;
    }
}

TEST(HeightModelRef, NormaliseLevelPart)
{
    // A level id of 0 becomes 1000, the value for no level model, and the file name goes with it.
    auto none = MakeRef(0, "", 0, "level.gri");
    EXPECT_TRUE(NormaliseHeightModelRef(none, false));
    EXPECT_EQ(rb::ReadInt32(none, kHmrLevelIdOffset), 1000);
    EXPECT_EQ(LevelFile(none), "");

    // An id below 1000 is moved up by 1000, here 900 to 1900, and the name is then kept and
    // normalised under the new id.
    auto lines = MakeRef(0, "", 900, "E:/levels/l.pro");
    EXPECT_TRUE(NormaliseHeightModelRef(lines, false));
    EXPECT_EQ(rb::ReadInt32(lines, kHmrLevelIdOffset), 1900);
    EXPECT_EQ(LevelFile(lines), "E:\\levels\\l.zkfvom");
    EXPECT_EQ(rb::ReadInt32(lines, kHmrLevelCodeOffset), -2);

    auto model = MakeRef(0, "", 1002, "lvl.gri");
    EXPECT_TRUE(NormaliseHeightModelRef(model, false));
    EXPECT_EQ(rb::ReadInt32(model, kHmrLevelCodeOffset), -3);
    EXPECT_EQ(LevelFile(model), "lvl.gri");

    // An id beyond the known levels is kept as it stands and only loses its name; the call still
    // succeeds.
    auto outside = MakeRef(0, "", 2500, "lvl.gri");
    EXPECT_TRUE(NormaliseHeightModelRef(outside, false));
    EXPECT_EQ(rb::ReadInt32(outside, kHmrLevelIdOffset), 2500);
    EXPECT_EQ(LevelFile(outside), "");

    // One byte less than a full reference is enough to be refused.
    std::vector<std::uint8_t> shortRef(kHeightModelRefSize - 1, 0);
    EXPECT_FALSE(NormaliseHeightModelRef(shortRef, false));
}

// A stored name without a terminator is read within its 261-byte field.
TEST(HeightModelRef, UnterminatedFileNameStaysInItsField)
{
    auto ref = MakeRef(5, "", 1000, "");
    rb::FillBytes(ref, kHmrGeoidFileOffset, 'g', kHmrFileNameWidth);
    // These bytes lie just past the field. A read that ran on would add them to the name, and a
    // write that ran over would change the first, which is checked at the end.
    rb::FillBytes(ref, kHmrGeoidFileOffset + kHmrFileNameWidth, 'p', 3);
    EXPECT_EQ(GeoidModelFileName(ref, false), std::string(261, 'g'));
    EXPECT_TRUE(NormaliseHeightModelRef(ref, false));
    // Stored again as 260 characters and a terminator.
    EXPECT_EQ(GeoidFile(ref), std::string(260, 'g'));
    EXPECT_EQ(ref[kHmrGeoidFileOffset + 260], 0);
    EXPECT_EQ(ref[kHmrGeoidFileOffset + kHmrFileNameWidth], 'p');
}

TEST(HeightModelRef, AdjustModelCode)
{
    // Only code -2 ever changes, and only for ids inside a range: 5 and 95 give -3, their
    // neighbours 4 and 96 do not. Code 7 passes through whatever the id, and -3 is not turned back
    // for an id outside.
    struct Case
    {
        int code;
        int id;
        int expected;
    };
    const Case cases[] = {
        {-2, 4, -2}, {-2, 5, -3},  {-2, 1003, -3}, {-2, 1004, -2}, {7, 5, 7},   {7, 4, 7},
        {-2, 2, -3}, {-2, 95, -3}, {-2, 96, -2},   {-2, 1000, -2}, {-3, 4, -3}, {-2, 69, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.id);
        EXPECT_EQ(AdjustModelCode(c.code, c.id), c.expected);
    }
}

TEST(HeightModelRef, Equality)
{
    // Folder and letter case do not count, so C:\a\Geoid.GRI equals geoid.gri.
    EXPECT_TRUE(HeightModelRefsEqual(MakeRef(900, "C:\\a\\Geoid.GRI", 1000, ""), MakeRef(900, "geoid.gri", 1000, "")));
    EXPECT_FALSE(HeightModelRefsEqual(MakeRef(900, "geoid1.gri", 1000, ""), MakeRef(900, "geoid2.gri", 1000, "")));
    // File names of other models are not compared.
    EXPECT_TRUE(HeightModelRefsEqual(MakeRef(5, "one.gri", 1000, ""), MakeRef(5, "two.gri", 1000, "")));
    // Ids are compared even where the names are not.
    EXPECT_FALSE(HeightModelRefsEqual(MakeRef(5, "", 1000, ""), MakeRef(6, "", 1000, "")));
    EXPECT_TRUE(HeightModelRefsEqual(MakeRef(0, "", 1900, "x/L.gri"), MakeRef(0, "", 1900, "l.GRI")));
    EXPECT_FALSE(HeightModelRefsEqual(MakeRef(0, "", 1900, "a.gri"), MakeRef(0, "", 1900, "b.gri")));
    EXPECT_FALSE(HeightModelRefsEqual(MakeRef(0, "", 1001, ""), MakeRef(0, "", 1002, "")));

    // Offsets may differ by about 0.001: 1.0 and 1.001 are equal, 1.0011 is too far off.
    EXPECT_TRUE(HeightModelRefsEqual(MakeRef(0, "", 1000, "", 1.0), MakeRef(0, "", 1000, "", 1.001)));
    EXPECT_FALSE(HeightModelRefsEqual(MakeRef(0, "", 1000, "", 1.0), MakeRef(0, "", 1000, "", 1.0011)));
}

TEST(HeightModelRef, InitAndCopy)
{
    // The 0xAA fill makes any byte that initialising skips stand out, down to the last one.
    std::vector<std::uint8_t> ref(kHeightModelRefSize, 0xAA);
    // A negative source code is stored as given, but the geoid and level codes become 0 instead of
    // taking it over.
    EXPECT_TRUE(InitHeightModelRef(ref, -5));
    EXPECT_EQ(rb::ReadInt32(ref, kHmrSourceCodeOffset), -5);
    EXPECT_EQ(rb::ReadInt32(ref, kHmrGeoidCodeOffset), 0);
    EXPECT_EQ(rb::ReadInt32(ref, kHmrLevelCodeOffset), 0);
    EXPECT_EQ(rb::ReadInt32(ref, kHmrGeoidIdOffset), 0);
    EXPECT_EQ(rb::ReadInt32(ref, kHmrLevelIdOffset), 1000);
    EXPECT_EQ(ref[kHeightModelRefSize - 1], 0);

    std::vector<std::uint8_t> record(kDualHeightModelRecordSize, 0xAA);
    // The source code, 4 here, is returned and also reaches the codes of the references inside the
    // record. A negative one comes back as 0, as the call with -1 shows.
    EXPECT_EQ(InitDualHeightModelRecord(record, 4), 4);
    EXPECT_EQ(rb::ReadInt32(record, 8), -999);
    EXPECT_EQ(rb::ReadInt32(record, 0), 0);
    EXPECT_EQ(rb::ReadInt32(record, kDualHmrSecondRefOffset + kHmrLevelIdOffset), 1000);
    EXPECT_EQ(rb::ReadInt32(record, kDualHmrFirstRefOffset + kHmrGeoidCodeOffset), 4);
    EXPECT_EQ(InitDualHeightModelRecord(record, -1), 0);

    std::vector<std::uint8_t> copy(kHeightModelRefSize, 0);
    // Copying also normalises: with the flag set, a/b/c.pro loses its folders and gets the new
    // extension.
    CopyHeightModelRef(copy, MakeRef(900, "a/b/c.pro", 1000, ""), true);
    EXPECT_EQ(GeoidFile(copy), "c.zkfvom");

    auto source = record;
    rb::WriteText(source, kDualHmrSecondRefOffset + kHmrLevelFileOffset, kHmrFileNameWidth, "x\\y.gri");
    // Without an id such as 1900 the copy would erase the level name, since the initial 1000
    // stands for no level model.
    rb::WriteInt32(source, kDualHmrSecondRefOffset + kHmrLevelIdOffset, 1900);
    std::vector<std::uint8_t> dual(kDualHeightModelRecordSize, 0);
    CopyDualHeightModelRecord(dual, source);
    EXPECT_EQ(rb::ReadText(dual, kDualHmrSecondRefOffset + kHmrLevelFileOffset, kHmrFileNameWidth), "y.gri");
    // The copy has lost the folder x, yet the records are equal because folders are ignored. The
    // integer at offset 0 does count, as the next change shows.
    EXPECT_TRUE(DualHeightModelRecordsEqual(dual, source));
    rb::WriteInt32(dual, 0, 9);
    EXPECT_FALSE(DualHeightModelRecordsEqual(dual, source));
}

TEST(HeightModelRef, AdoptFileNames)
{
    auto a = MakeRef(900, "old.gri", 1900, "same.gri");
    const auto b = MakeRef(900, "C:\\new.gri", 1900, "x/same.gri");
    // Only the geoid name is new; the level names differ by folder alone. After that nothing is
    // left to adopt, so the second call returns false.
    EXPECT_TRUE(AdoptModelFileNames(a, b));
    EXPECT_EQ(GeoidFile(a), "new.gri");
    EXPECT_EQ(LevelFile(a), "same.gri");
    EXPECT_FALSE(AdoptModelFileNames(a, b));

    // The ids differ from those in b, so its names belong to other models and are not taken.
    auto other = MakeRef(5, "old.gri", 1000, "");
    EXPECT_FALSE(AdoptModelFileNames(other, b));
    EXPECT_EQ(GeoidFile(other), "old.gri");

    std::vector<std::uint8_t> recA(kDualHeightModelRecordSize, 0);
    std::vector<std::uint8_t> recB(kDualHeightModelRecordSize, 0);
    InitDualHeightModelRecord(recA, 0);
    InitDualHeightModelRecord(recB, 0);
    EXPECT_FALSE(DualHeightModelFileNamesDiffer(recA, recB));
    // Only a name is written, without a geoid id, and the difference is still reported.
    rb::WriteText(recB, kDualHmrSecondRefOffset + kHmrGeoidFileOffset, kHmrFileNameWidth, "g.gri");
    // Adopting names would change the first record, so the snapshot proves that this check only
    // looks.
    const auto before = recA;
    EXPECT_TRUE(DualHeightModelFileNamesDiffer(recA, recB));
    EXPECT_EQ(recA, before);
}

TEST(HeightModelRef, InitFromPacked)
{
    std::vector<std::uint8_t> ref(kHeightModelRefSize, 0xAA);
    // A packed value of 0 means no model: both codes take the source code 3, and the offset 2.5 is
    // dropped in favour of 0.0. The second value, 7.0, is kept regardless.
    EXPECT_TRUE(InitHeightModelRefFromPacked(ref, 3, 0, 2.5, 7.0));
    EXPECT_EQ(rb::ReadInt32(ref, kHmrSourceCodeOffset), 3);
    EXPECT_EQ(rb::ReadInt32(ref, kHmrGeoidCodeOffset), 3);
    EXPECT_EQ(rb::ReadInt32(ref, kHmrLevelCodeOffset), 3);
    EXPECT_EQ(rb::ReadInt32(ref, kHmrGeoidIdOffset), 0);
    EXPECT_EQ(rb::ReadInt32(ref, kHmrLevelIdOffset), 1000);
    EXPECT_EQ(rb::ReadDouble(ref, kHmrOffsetValueOffset), 0.0);
    EXPECT_EQ(rb::ReadDouble(ref, kHmrSecondValueOffset), 7.0);
    EXPECT_EQ(ref[kHmrGeoidFileOffset], 0);
    EXPECT_EQ(ref[kHeightModelRefSize - 1], 0);

    // 65536005 is 1000 * 65536 + 5, so the level id sits in the upper 16 bits and the geoid id in
    // the lower. With a geoid model present both codes become -2 and the offset 2.5 is kept.
    EXPECT_TRUE(InitHeightModelRefFromPacked(ref, 3, 65536005, 2.5, 0.0));
    EXPECT_EQ(rb::ReadInt32(ref, kHmrGeoidCodeOffset), -2);
    EXPECT_EQ(rb::ReadInt32(ref, kHmrLevelCodeOffset), -2);
    EXPECT_EQ(rb::ReadInt32(ref, kHmrGeoidIdOffset), 5);
    EXPECT_EQ(rb::ReadInt32(ref, kHmrLevelIdOffset), 1000);
    EXPECT_EQ(rb::ReadDouble(ref, kHmrOffsetValueOffset), 2.5);

    // Geoid 1 with a level model: only the level code changes.
    EXPECT_TRUE(InitHeightModelRefFromPacked(ref, 3, PackHeightModelIds(1, 1005), 0.0, 0.0));
    EXPECT_EQ(rb::ReadInt32(ref, kHmrGeoidCodeOffset), 3);
    EXPECT_EQ(rb::ReadInt32(ref, kHmrLevelCodeOffset), -2);
    EXPECT_EQ(rb::ReadInt32(ref, kHmrLevelIdOffset), 1005);

    // No model: |source + geoid|.
    EXPECT_TRUE(InitHeightModelRefFromPacked(ref, 2, -5, 1.0, 0.0));
    EXPECT_EQ(rb::ReadInt32(ref, kHmrGeoidCodeOffset), 3);
    EXPECT_EQ(rb::ReadInt32(ref, kHmrGeoidIdOffset), -5);

    std::vector<std::uint8_t> shortRef(100, 0);
    EXPECT_FALSE(InitHeightModelRefFromPacked(shortRef, 3, 0, 0.0, 0.0));
}

TEST(HeightModelRef, ReferenceKind)
{
    struct Case
    {
        std::vector<std::uint8_t> ref;
        int plain;
        int fixed;
    };
    // A geoid model alone gives 1 or 0, no model at all 0 or 4, and a level model or an offset 2
    // or 5. A NaN offset counts as an offset, just like 0.5.
    const Case cases[] = {
        {MakeRef(5, "", 1000, ""), 1, 0},
        {MakeRef(0, "", 1000, ""), 0, 4},
        {MakeRef(0, "", 1001, ""), 2, 5},
        {MakeRef(5, "", 1000, "", 0.5), 2, 5},
        {MakeRef(0, "", 1000, "", std::numeric_limits<double>::quiet_NaN()), 2, 5},
    };
    // The same reference is classified under both numbers, since the second argument selects which
    // set of results applies.
    for (const auto& c : cases) {
        EXPECT_EQ(GetHeightReferenceKind(c.ref, 258), c.plain);
        EXPECT_EQ(GetHeightReferenceKind(c.ref, 204), c.fixed);
    }
    // Both -1 and a null pointer give 0; other values, such as 7, pass through.
    const std::int32_t unset = -1;
    const std::int32_t seven = 7;
    EXPECT_EQ(ValueOrZeroForUnset(&unset), 0);
    EXPECT_EQ(ValueOrZeroForUnset(&seven), 7);
    EXPECT_EQ(ValueOrZeroForUnset(nullptr), 0);
}

} // namespace height_model_ref_test
