/*
 * Pins the byte layouts of stored definition records: echosounder records of 568, 768 and 968
 * bytes, object definitions of 384, system definitions of 776 with their older forms, and an
 * 80-byte record that grows to 128. A typical test fills a source with Patterned, sets a few known
 * fields, runs a converter and compares runs of bytes at their separate offsets with
 * ExpectSameBytes. Targets are often prefilled with a nonzero byte, so that a place the converter
 * should clear shows when it is left alone. The archive tests write an object definition as a
 * stream and read it back, also from hand-built streams of older versions.
 */
#include "core/byte_vector_archive.h"
#include "projdb/definition_records.h"
#include "projdb/echosounder_layouts.h"
#include "projdb/record_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace layouts_test {

namespace rbytes = Vyk::RecordBytes;

// A record whose every byte differs from its neighbours, so a field copied
// from the wrong offset shows.
template <std::size_t N>
std::array<std::uint8_t, N> Patterned(std::uint8_t seed)
{
    std::array<std::uint8_t, N> record{};
    // With seed 3 the bytes start 3, 10, 17. As 7 is odd, the values repeat only after 256 bytes,
    // so a field copied from exactly 256 bytes away would not be noticed.
    for (std::size_t i = 0; i < N; ++i)
        record[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return record;
}

// The two runs may lie at different offsets in records of different sizes. The caller must keep
// both runs inside their arrays, since the index is not checked; each differing byte is reported
// with both offsets.
template <std::size_t N, std::size_t M>
void ExpectSameBytes(const std::array<std::uint8_t, N>& a, int atA, const std::array<std::uint8_t, M>& b, int atB,
                     int width)
{
    for (int i = 0; i < width; ++i)
        EXPECT_EQ(a[static_cast<std::size_t>(atA + i)], b[static_cast<std::size_t>(atB + i)])
            << "bytes " << atA + i << " and " << atB + i;
}

// A 568-byte record with every flag field 0 and byte 332 zero.
std::array<std::uint8_t, kEsDef568Size> FlaglessEsDef568()
{
    auto record = Patterned<kEsDef568Size>(3);
    rbytes::WriteInt32(record, 0, 568);
    for (const EsFlagField& f : EsDefFlagFields())
        rbytes::WriteInt32(record, f.at568, f.at568 % 2 == 0 ? 0 : -5);
    // The pattern leaves 23 in this byte, which would count as a set flag.
    rbytes::WriteUInt8(record, kEsDef568FlagByteAt, 0);
    // All bits are set, so a conversion shows which of them it takes from this word.
    rbytes::WriteUInt32(record, kEsDef568FlagBitsAt, 0xFFFFFFFF);
    return record;
}

TEST(EchosounderLayouts, DefaultForms)
{
    std::array<std::uint8_t, kEsDef968Size> r968;
    // The fill makes sure that the zeros checked below were written by the initialiser.
    r968.fill(0xAB);
    InitEsDef968(r968);
    EXPECT_EQ(rbytes::ReadInt32(r968, 0), 968);
    // The int32 at 4 tells the layouts apart: 2 for 968 bytes, 1 for 768.
    EXPECT_EQ(rbytes::ReadInt32(r968, 4), 2);
    EXPECT_TRUE(std::all_of(r968.begin() + 8, r968.end(), [](std::uint8_t b) { return b == 0; }));

    std::array<std::uint8_t, kEsDef768Size> r768;
    r768.fill(0xAB);
    InitEsDef768(r768);
    EXPECT_EQ(rbytes::ReadInt32(r768, 0), 768);
    EXPECT_EQ(rbytes::ReadInt32(r768, 4), 1);
    EXPECT_TRUE(std::all_of(r768.begin() + 8, r768.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(EchosounderLayouts, FlagWordOf568WithoutFlagFieldsKeepsItsLowBits)
{
    const auto source = FlaglessEsDef568();
    std::array<std::uint8_t, kEsDef968Size> target{};
    ConvertEsDef568(target, source);
    // Of the 32 set bits only 0, 1, 16 and 17 come through. Bits 2 to 8, 12 to 15 and 18 are taken
    // from separate flag fields, which are all clear here.
    EXPECT_EQ(rbytes::ReadUInt32(target, kEsDef968FlagsAt), 0x00030003u);
}

TEST(EchosounderLayouts, EachFlagFieldOf568SetsItsBit)
{
    struct Case
    {
        int at568;
        bool isByte;
        std::uint32_t bit;
    };
    // Eleven flags are int32 fields and the one at 332 is a single byte. Together they supply bits
    // 2 to 8, 12 to 15 and 18 of the flag word.
    const Case cases[] = {
        {8, false, 0x1000},   {16, false, 0x2000}, {40, false, 0x4000}, {308, false, 0x4},
        {328, false, 0x8},    {352, false, 0x10},  {376, false, 0x20},  {392, false, 0x40},
        {460, false, 0x8000}, {500, false, 0x80},  {532, false, 0x100}, {332, true, 0x40000},
    };
    for (const Case& c : cases) {
        auto source = FlaglessEsDef568();
        // Without this, bits 0, 1, 16 and 17 of the word would join the bit under test.
        rbytes::WriteUInt32(source, kEsDef568FlagBitsAt, 0);
        // The values are deliberately not 1. A field is tested, not shifted in: 3 at offset 8 must
        // give 0x1000, not 0x3000, and the byte 0x80 must count as set although it is negative as
        // a signed char.
        if (c.isByte)
            rbytes::WriteUInt8(source, c.at568, 0x80);
        else
            rbytes::WriteInt32(source, c.at568, 3);
        std::array<std::uint8_t, kEsDef968Size> target{};
        ConvertEsDef568(target, source);
        EXPECT_EQ(rbytes::ReadUInt32(target, kEsDef968FlagsAt), c.bit) << c.at568;
    }
}

TEST(EchosounderLayouts, ConversionUpFrom568)
{
    const auto source = FlaglessEsDef568();
    std::array<std::uint8_t, kEsDef968Size> target;
    target.fill(0x5A);
    ConvertEsDef568(target, source);
    // The first int32 keeps the size of the record converted from, 568 and not 968, so the version
    // at 4 is what identifies the layout of the result.
    EXPECT_EQ(rbytes::ReadInt32(target, 0), 568);
    EXPECT_EQ(rbytes::ReadInt32(target, 4), 2);
    // These 40 bytes have no source in the older layout and are filled with ones, which reads as
    // -1 for every int32.
    for (int i = 488; i < 528; ++i)
        EXPECT_EQ(target[static_cast<std::size_t>(i)], 0xFF) << i;
    // A sample of the table, one row of each kind.
    ExpectSameBytes(target, 8, source, 4, 4);
    ExpectSameBytes(target, 12, source, 304, 4);
    ExpectSameBytes(target, 20, source, 61, 227);
    ExpectSameBytes(target, 280, source, 336, 8);
    ExpectSameBytes(target, 424, source, 24, 8);
    ExpectSameBytes(target, 465, source, 333, 3);
    ExpectSameBytes(target, 528, source, 544, 4);
    ExpectSameBytes(target, 544, source, 44, 17);
    // Offsets no source field reaches, such as 247, the first byte after the run of 227 that
    // starts at 20. They must be cleared, not keep the 0x5A.
    for (const int zero : {247, 351, 356, 420, 532, 564, 856, 876, 964})
        EXPECT_EQ(rbytes::ReadUInt8(target, zero), 0) << zero;
}

TEST(EchosounderLayouts, ConversionUpFrom768)
{
    auto source = Patterned<kEsDef768Size>(5);
    rbytes::WriteInt32(source, 0, 768);
    rbytes::WriteUInt32(source, kEsDef768FlagsAt, 0xFFFFFFFF);
    std::array<std::uint8_t, kEsDef968Size> target;
    target.fill(0x5A);
    ConvertEsDef768(target, source);
    EXPECT_EQ(rbytes::ReadInt32(target, 0), 768);
    EXPECT_EQ(rbytes::ReadInt32(target, 4), 2);
    // Bits 9 to 11 and 20 and above are dropped.
    EXPECT_EQ(rbytes::ReadUInt32(target, kEsDef968FlagsAt), 0x000FF1FFu);
    for (int i = 488; i < 528; ++i)
        EXPECT_EQ(target[static_cast<std::size_t>(i)], 0xFF) << i;
    ExpectSameBytes(target, 8, source, 8, 239);
    // From here on the two layouts drift apart: offsets grow by 40 after the block of 0xFF bytes,
    // by 160 at 584 and by 200 from 656.
    ExpectSameBytes(target, 528, source, 488, 4);
    ExpectSameBytes(target, 536, source, 496, 8);
    ExpectSameBytes(target, 744, source, 584, 20);
    ExpectSameBytes(target, 856, source, 656, 4);
    ExpectSameBytes(target, 876, source, 676, 1);
    ExpectSameBytes(target, 964, source, 764, 4);
    for (const int zero : {247, 351, 356, 420, 532, 561, 877, 959})
        EXPECT_EQ(rbytes::ReadUInt8(target, zero), 0) << zero;
}

TEST(EchosounderLayouts, ConversionsDown)
{
    auto source = Patterned<kEsDef968Size>(9);
    // Version 1 in a record passed as version 2 is refused with -1, and the target keeps its fill
    // of 0x77.
    rbytes::WriteInt32(source, 4, 1);
    std::array<std::uint8_t, kEsDef568Size> old;
    old.fill(0x77);
    EXPECT_EQ(ConvertEsDefV2ToV0(old, source), -1);
    EXPECT_TRUE(std::all_of(old.begin(), old.end(), [](std::uint8_t b) { return b == 0x77; }));

    rbytes::WriteInt32(source, 4, 2);
    // Every bit that 568 bytes can hold, and bits 9 and 19 it cannot.
    rbytes::WriteUInt32(source, kEsDef968FlagsAt, 0x0007F1FF | 0x200 | 0x80000);
    ASSERT_EQ(ConvertEsDefV2ToV0(old, source), 0);
    EXPECT_EQ(rbytes::ReadInt32(old, 0), 568);
    // Bits 0, 1, 16 and 17 stay in the word; the other bits that fit are spread over the flag
    // fields, each written as 1. Bits 9 and 19 have no place and are lost.
    EXPECT_EQ(rbytes::ReadUInt32(old, kEsDef568FlagBitsAt), 0x00030003u);
    for (const EsFlagField& f : EsDefFlagFields())
        EXPECT_EQ(rbytes::ReadInt32(old, f.at568), 1) << f.at568;
    EXPECT_EQ(rbytes::ReadUInt8(old, kEsDef568FlagByteAt), 1);
    ExpectSameBytes(old, 61, source, 20, 227);
    ExpectSameBytes(old, 552, source, 536, 8);

    // Down to 768 bytes and back up: every 768-byte field survives, but the
    // int16 at 656, the int32 at 764 and the flag bits 568 bytes lacks.
    std::array<std::uint8_t, kEsDef768Size> middle{};
    ASSERT_EQ(ConvertEsDefV2ToV1(middle, source), 0);
    EXPECT_EQ(rbytes::ReadInt32(middle, 4), 1);
    std::array<std::uint8_t, kEsDef968Size> back{};
    ConvertEsDefV1ToV2(back, middle);
    for (const EsDefField& f : EsDefFields()) {
        // A negative offset marks a field that 768 bytes do not have. The field at 0 is the size,
        // which need not match the pattern.
        if (f.at768 < 0 || f.at968 == 0)
            continue;
        if (f.at968 == 856 || f.at968 == 964) {
            // The value is read at the width of its field: 2 bytes at 856, 4 bytes at 964.
            EXPECT_EQ(f.width == 2 ? rbytes::ReadInt16(back, f.at968) : rbytes::ReadInt32(back, f.at968), 0);
            continue;
        }
        ExpectSameBytes(back, f.at968, source, f.at968, f.width);
    }
    // Bits 9 and 19, set in the source, are missing after the trip down and up.
    EXPECT_EQ(rbytes::ReadUInt32(back, kEsDef968FlagsAt), 0x0007F1FFu);

    // An all-zero record has version 0, so the conversion from version 1 refuses it.
    std::array<std::uint8_t, kEsDef768Size> wrong{};
    EXPECT_EQ(ConvertEsDefV1ToV0(old, wrong), -1);
}

TEST(EchosounderLayouts, ConversionsBetweenOlderLayouts)
{
    const auto source = FlaglessEsDef568();
    std::array<std::uint8_t, kEsDef768Size> v1{};
    ConvertEsDefV0ToV1(v1, source);
    EXPECT_EQ(rbytes::ReadInt32(v1, 0), 568);
    EXPECT_EQ(rbytes::ReadInt32(v1, 4), 1);
    // The flags are packed as in the conversion to 968 bytes: with the flag fields clear, the same
    // four bits remain.
    EXPECT_EQ(rbytes::ReadUInt32(v1, kEsDef768FlagsAt), 0x00030003u);
    ExpectSameBytes(v1, 488, source, 544, 4);

    std::array<std::uint8_t, kEsDef568Size> back{};
    ASSERT_EQ(ConvertEsDefV1ToV0(back, v1), 0);
    // The condition leaves out the size at 0 and the fields that have no place in 568 bytes.
    for (const EsDefField& f : EsDefFields())
        if (f.at568 > 0)
            ExpectSameBytes(back, f.at568, source, f.at568, f.width);

    // Both ways from 568 to 968 bytes must agree in every byte.
    std::array<std::uint8_t, kEsDef968Size> direct{}, twoSteps{};
    ConvertEsDefV0ToV2(direct, source);
    ConvertEsDef568(twoSteps, source);
    EXPECT_EQ(direct, twoSteps);
}

// ---- Object definition

std::array<std::uint8_t, kObjDefSize> ObjectWithId(std::int32_t id, std::int32_t classCode = 0)
{
    std::array<std::uint8_t, kObjDefSize> record{};
    rbytes::WriteInt32(record, kObjDefIdAt, id);
    rbytes::WriteInt32(record, kObjDefClassCodeAt, classCode);
    return record;
}

TEST(ObjectDefinition, ClassCodeFromObjectId)
{
    struct Case
    {
        std::int32_t id;
        std::int32_t classCode;
        std::int32_t expected;
    };
    // A code that is already set stays, as with 250 and 7. Otherwise ids from 200 to 499 give
    // their hundreds less one, so 399 gives 3 - 1 = 2; -2 and -1 give 101 and 102, and the other
    // ids here give 0.
    const Case cases[] = {
        {250, 0, 1}, {250, 7, 7}, {500, 0, 0}, {-2, 0, 101}, {-1, 0, 102}, {200, 0, 1}, {299, 0, 1},
        {300, 0, 2}, {399, 0, 2}, {400, 0, 3}, {499, 0, 3},  {199, 0, 0},  {0, 0, 0},
    };
    for (const Case& c : cases) {
        auto record = ObjectWithId(c.id, c.classCode);
        SetObjectClassCode(record);
        EXPECT_EQ(rbytes::ReadInt32(record, kObjDefClassCodeAt), c.expected) << c.id;
    }
}

TEST(ObjectDefinition, InitialisedRecord)
{
    auto record = Patterned<kObjDefSize>(1);
    // Id 310 must lead to class code 2. The pattern leaves a nonzero code in the record, which
    // SetObjectClassCode would keep, so the initialiser has to discard it first.
    rbytes::WriteInt32(record, kObjDefIdAt, 310);
    rbytes::WriteText(record, kObjDefNameAt, kObjDefNameWidth, "Vessel");
    const auto before = record;
    InitObjectDefinition(record);
    EXPECT_EQ(rbytes::ReadInt32(record, 0), 384);
    EXPECT_EQ(rbytes::ReadUInt16(record, 4), 5);
    ExpectSameBytes(record, 6, before, 6, 46); // 6, 7, id, name and 48 to 51 kept
    for (const int at : {212, 216, 220, 224, 248, 252})
        EXPECT_EQ(rbytes::ReadInt32(record, at), -1) << at;
    EXPECT_EQ(rbytes::ReadInt32(record, 256), 0);
    EXPECT_EQ(rbytes::ReadInt32(record, 260), 5);
    EXPECT_EQ(rbytes::ReadInt32(record, kObjDefClassCodeAt), 2);
    EXPECT_EQ(rbytes::ReadFloat(record, kObjDefEnvironment1At), 1.01325f);
    EXPECT_EQ(rbytes::ReadFloat(record, kObjDefEnvironment2At), 1000.0f);
    // Samples of the cleared bytes, several at the edge of a range: 211 is the last one before the
    // -1 at 212, and 247 the last before the -1 at 248.
    for (const int at : {52, 211, 232, 247, 264, 312, 319, 324, 332, 383})
        EXPECT_EQ(record[static_cast<std::size_t>(at)], 0) << at;
    EXPECT_TRUE(HasDefaultObjectEnvironment(record));

    auto stamped = ObjectWithId(-1);
    StampObjectDefinition(stamped);
    EXPECT_EQ(rbytes::ReadInt32(stamped, 0), 384);
    EXPECT_EQ(rbytes::ReadUInt16(stamped, 4), 5);
    EXPECT_EQ(rbytes::ReadInt32(stamped, kObjDefClassCodeAt), 102);
}

TEST(ObjectDefinition, Environment)
{
    auto record = Patterned<kObjDefSize>(2);
    EXPECT_FALSE(HasDefaultObjectEnvironment(record));
    ResetObjectEnvironment(record);
    EXPECT_TRUE(HasDefaultObjectEnvironment(record));
    // Besides the 1000 an initialised record holds, 0 and 1 also pass as defaults for the second
    // value. The first may be 0 as well as 1.01325, but 999 in the second matches nothing.
    for (const float second : {0.0f, 1.0f}) {
        rbytes::WriteFloat(record, kObjDefEnvironment2At, second);
        EXPECT_TRUE(HasDefaultObjectEnvironment(record)) << second;
    }
    rbytes::WriteFloat(record, kObjDefEnvironment1At, 0.0f);
    EXPECT_TRUE(HasDefaultObjectEnvironment(record));
    rbytes::WriteFloat(record, kObjDefEnvironment2At, 999.0f);
    EXPECT_FALSE(HasDefaultObjectEnvironment(record));
    ResetObjectEnvironment(record);
    // The int32 at 324 belongs to the check too: with both floats at their defaults, a 1 here is
    // enough to fail it.
    rbytes::WriteInt32(record, 324, 1);
    EXPECT_FALSE(HasDefaultObjectEnvironment(record));
}

TEST(ObjectDefinition, CodedIds)
{
    // An id carries its code in the millions, so 51000002 has code 51. The code asked for is not
    // always the stored one: 35 finds 30000125 and 77 below finds 68000009, while 30 finds
    // nothing.
    const std::array<std::int32_t, 10> ids = {30000125, 51000002, 1000000, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(FindCodedId(ids, 35), 30000125);
    EXPECT_EQ(FindCodedId(ids, 30), 0);
    EXPECT_EQ(FindCodedId(ids, 51), 51000002);
    EXPECT_EQ(FindCodedId(ids, 1), 0); // exactly 1 000 000 is not coded
    EXPECT_EQ(FindCodedId(ids, 0), 0);

    auto record = ObjectWithId(1);
    // The three lists follow each other, ten int32 or 40 bytes each. This is the third id of the
    // second list, and offset 80 is the first id of the third.
    rbytes::WriteInt32(record, kObjDefIdListsAt + 40 + 8, 68000009);
    rbytes::WriteInt32(record, kObjDefIdListsAt + 80, 12000000);
    EXPECT_EQ(FindCodedIdInList2(record, 77), 68000009);
    EXPECT_EQ(FindCodedIdInList1(record, 77), 0);
    // A remainder of zero is no obstacle: 12000000 is coded, although 1000000 is not.
    EXPECT_EQ(FindCodedIdInList3(record, 12), 12000000);
}

TEST(ObjectDefinition, ArchiveRoundTripAndEquality)
{
    auto record = Patterned<kObjDefSize>(4);
    // Numbers that compare as numbers: no NaN among the floating fields.
    for (const int at : {232, 240, 352, 360, 368, 376})
        rbytes::WriteDouble(record, at, at * 0.5);
    rbytes::WriteFloat(record, 320, 2.5f);
    rbytes::WriteFloat(record, 328, 3.5f);
    rbytes::WriteInt32(record, 228, 0); // between two fields, not in the form
    std::vector<std::uint8_t> bytes;
    Vyk::ByteVectorArchive out(bytes);
    WriteObjectDefinition(record, out);
    // The sum is 332: the id, and the 332 bytes from offset 52 to the end less the four at 228
    // that are not written.
    EXPECT_EQ(bytes.size(), 4u + 160 + 16 + 16 + 20 + 40 + 12 + 4 + 4 + 4 + 20 + 32);

    // The fill shows that reading also clears what the stream does not carry: the size, the name
    // and the int32 at 228 must come back as zero.
    std::array<std::uint8_t, kObjDefSize> read;
    read.fill(0xEE);
    Vyk::ByteVectorArchive in(bytes);
    ReadObjectDefinition(read, in, 5, 0);
    EXPECT_EQ(in.ReadPosition(), bytes.size());
    // Name, size and version are not part of the form.
    EXPECT_EQ(rbytes::ReadInt32(read, 0), 0);
    EXPECT_EQ(rbytes::ReadText(read, kObjDefNameAt, kObjDefNameWidth), "");
    ExpectSameBytes(read, 52, record, 52, 384 - 52);
    EXPECT_FALSE(ObjectDefinitionsEqual(read, record));

    ExpectSameBytes(read, 8, record, 8, 4);
    std::array<std::uint8_t, kObjDefSize> copy = record;
    EXPECT_TRUE(ObjectDefinitionsEqual(copy, record));
    EXPECT_FALSE(ObjectDefinitionsDiffer(copy, record));
    // Bytes after a name's terminator do not count; the name itself does.
    rbytes::WriteText(copy, kObjDefNameAt, kObjDefNameWidth, "Name");
    rbytes::WriteText(record, kObjDefNameAt, kObjDefNameWidth, "Name");
    copy[static_cast<std::size_t>(kObjDefNameAt + 20)] = 'x';
    EXPECT_TRUE(ObjectDefinitionsEqual(copy, record));
    copy[static_cast<std::size_t>(kObjDefNameAt + 3)] = 'E';
    EXPECT_TRUE(ObjectDefinitionsDiffer(copy, record));
    copy = record;
    rbytes::WriteInt32(copy, 348, rbytes::ReadInt32(record, 348) + 1);
    EXPECT_TRUE(ObjectDefinitionsDiffer(copy, record));
    copy = record;
    // Byte 7 is not part of the archive form, but it still takes part in the comparison.
    copy[7] ^= 1;
    EXPECT_TRUE(ObjectDefinitionsDiffer(copy, record));
}

TEST(ObjectDefinition, OlderArchiveForms)
{
    struct Case
    {
        std::uint8_t major;
        int tailBytes; // what version 3.0 and 4.0 have in place of the 32 bytes at 352
    };
    // Both tails come to 39 bytes, though their parts differ. The reader must consume them and
    // leave the doubles from 352 on at zero.
    for (const Case c : {Case{3, 3 + 36}, Case{4, 4 + 4 + 4 + 3 + 24}}) {
        SCOPED_TRACE(int(c.major));
        std::vector<std::uint8_t> bytes;
        Vyk::ByteVectorArchive out(bytes);
        out.WriteInt32(410);
        for (int i = 0; i < 30; ++i)
            out.WriteInt32(i);
        out.WriteInt32(7000001).WriteInt32(0).WriteFloat(1.0f).WriteInt32(0);
        // The older forms hold 1060 bytes here that the reader passes over. A wrong length would
        // shift every later field, which the values checked below reveal.
        const std::vector<std::uint8_t> dropped(16 + 1044, 0x33);
        out.WriteBytes(dropped.data(), static_cast<std::int32_t>(dropped.size()));
        for (int i = 0; i < 4; ++i)
            out.WriteInt32(-1);
        out.WriteDouble(1.5).WriteDouble(2.5);
        for (int i = 0; i < 5; ++i)
            out.WriteInt32(i + 100);
        const std::vector<std::uint8_t> forty(40, 0x44);
        out.WriteBytes(forty.data(), 40);
        out.WriteInt32(3).WriteInt32(4).WriteInt32(0).WriteFloat(1.01325f);
        out.WriteUInt8(200);
        out.WriteFloat(1000.0f);
        for (int i = 0; i < 5; ++i)
            out.WriteInt32(i + 200);
        const std::vector<std::uint8_t> tail(static_cast<std::size_t>(c.tailBytes), 0x55);
        out.WriteBytes(tail.data(), c.tailBytes);

        std::array<std::uint8_t, kObjDefSize> record{};
        Vyk::ByteVectorArchive in(bytes);
        ReadObjectDefinition(record, in, c.major, 0);
        EXPECT_EQ(in.ReadPosition(), bytes.size());
        EXPECT_EQ(rbytes::ReadInt32(record, kObjDefIdAt), 410);
        // The 30 values fill offsets 52 to 171, the last one at 52 + 116 = 168, so the next value
        // lands at 172.
        EXPECT_EQ(rbytes::ReadInt32(record, 52 + 4 * 29), 29);
        EXPECT_EQ(rbytes::ReadInt32(record, 172), 7000001);
        EXPECT_EQ(rbytes::ReadInt32(record, 176), 0);
        EXPECT_EQ(rbytes::ReadDouble(record, 240), 2.5);
        EXPECT_EQ(rbytes::ReadInt32(record, 264), 104);
        // Written as one byte and widened to an int32. Sign extension would turn 200 into -56.
        EXPECT_EQ(rbytes::ReadInt32(record, 324), 200);
        EXPECT_EQ(rbytes::ReadInt32(record, 348), 204);
        EXPECT_EQ(rbytes::ReadDouble(record, 352), 0.0);
    }
}

TEST(ObjectDefinition, ShortArchiveThrows)
{
    // Ten bytes are enough for the id but not for the 160 bytes that come next.
    std::vector<std::uint8_t> bytes(10, 0);
    Vyk::ByteVectorArchive in(bytes);
    std::array<std::uint8_t, kObjDefSize> record{};
    EXPECT_THROW(ReadObjectDefinition(record, in, 5, 0), Vyk::IArchiveException);
}

// ---- System definition

TEST(SystemDefinition, From512AndBack)
{
    const auto source = Patterned<kSysDef512Size>(6);
    const auto record = ConvertSystemDefinitionFrom512(source);
    EXPECT_EQ(rbytes::ReadInt32(record, 0), 776);
    EXPECT_EQ(rbytes::ReadUInt16(record, 4), 2);
    // Three runs move: 0 to 8, 148 to 156 and 416 to 680. The byte after each run is nonzero in
    // the source, 11 at 147 for instance, but must be 0 in the target, so it is written and not
    // copied.
    ExpectSameBytes(record, 8, source, 0, 147);
    EXPECT_EQ(record[155], 0);
    ExpectSameBytes(record, 156, source, 148, 260);
    EXPECT_EQ(record[416], 0);
    ExpectSameBytes(record, 680, source, 416, 17);
    EXPECT_EQ(record[697], 0);

    const auto back = ConvertSystemDefinitionTo512(record);
    ExpectSameBytes(back, 0, source, 0, 147);
    EXPECT_EQ(back[147], 0);
    ExpectSameBytes(back, 148, source, 148, 260);
    EXPECT_EQ(back[408], 0);
    // The way back does not restore every byte: 147 and 408 become zero, and this int32 is set to
    // 1 whatever the source had.
    EXPECT_EQ(rbytes::ReadInt32(back, 412), 1);
    ExpectSameBytes(back, 416, source, 416, 17);
}

TEST(SystemDefinition, From148AndBack)
{
    const auto source = Patterned<kSysDef148Size>(8);
    const auto record = ConvertSystemDefinitionFrom148(source);
    EXPECT_EQ(rbytes::ReadInt32(record, 0), 776);
    ExpectSameBytes(record, 8, source, 0, 147);
    EXPECT_EQ(record[155], 0);
    // The 148-byte form supplies just the first run, so all that follows it stays zero.
    EXPECT_TRUE(std::all_of(record.begin() + 156, record.end(), [](std::uint8_t b) { return b == 0; }));

    const auto back = ConvertSystemDefinitionTo148(record);
    ExpectSameBytes(back, 0, source, 0, 147);
    EXPECT_EQ(back[147], 0);
}

TEST(OtherRecord, Upgrade80To128)
{
    const auto source = Patterned<80>(10);
    std::array<std::uint8_t, 128> target;
    target.fill(0x99);
    UpgradeRecord80To128(source, target);
    // The first two bytes are set to 1 and 0, not copied. Offsets then stay the same up to 56,
    // where 40 zero bytes are inserted; 56 moves to 96, eight more zero bytes follow, and 64 moves
    // to 112. Bytes 18, 19 and 28 to 31 are left unchecked.
    EXPECT_EQ(target[0], 1);
    EXPECT_EQ(target[1], 0);
    ExpectSameBytes(target, 2, source, 2, 16);
    ExpectSameBytes(target, 20, source, 20, 8);
    ExpectSameBytes(target, 32, source, 32, 8);
    ExpectSameBytes(target, 40, source, 40, 16);
    EXPECT_TRUE(std::all_of(target.begin() + 56, target.begin() + 96, [](std::uint8_t b) { return b == 0; }));
    ExpectSameBytes(target, 96, source, 56, 8);
    EXPECT_EQ(rbytes::ReadDouble(target, 104), 0.0);
    ExpectSameBytes(target, 112, source, 64, 16);
}

} // namespace layouts_test
