/*
 * Checks that an MFC CArchive behind the IArchive interface writes the same bytes as
 * ByteVectorArchive and reports failures the MFC way. Stored and Loaded run a callback over a
 * wrapper on an in-memory file, and InByteVector supplies the reference bytes. The last test goes
 * one level up and sends a whole CObject through a byte array, with its Serialize using the
 * archive both directly and through the wrapper.
 */
#include "core/byte_vector_archive.h"
#include "core/memory_files.h"
#include "core/mfc_archive_wrapper.h"
#include "core/vyk_time.h"

#include <gtest/gtest.h>

#include <functional>

using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes Stored(const std::function<void(Vyk::IArchive&)>& write)
{
    Bytes bytes;
    ByteVectorFile file;
    file.Attach(&bytes, TRUE);
    CArchive archive(&file, CArchive::store);
    Vyk::MFCArchiveWrapper wrapper(archive);
    write(wrapper);
    // Close flushes the archive's buffer into the file, and Detach then trims the vector to the
    // written length. The other way round, the buffered bytes would have no vector to go to.
    archive.Close();
    file.Detach();
    return bytes;
}

// Runs read over a loading archive on the bytes; gives the MFC cause, or 0.
int Loaded(Bytes bytes, const std::function<void(Vyk::IArchive&)>& read)
{
    // The bytes arrive by value, so nothing done to the container here reaches the caller's
    // vector.
    ByteVectorFile file;
    file.Attach(&bytes, TRUE);
    int cause = 0;
    // The archive lives inside the try block and the file outside, so the archive is gone before
    // Detach. Other exception types are not caught and reach the test.
    try {
        CArchive archive(&file, CArchive::load);
        Vyk::MFCArchiveWrapper wrapper(archive);
        read(wrapper);
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    file.Detach();
    return cause;
}

Bytes InByteVector(const std::function<void(Vyk::IArchive&)>& write)
{
    Bytes bytes;
    Vyk::ByteVectorArchive archive(bytes);
    write(archive);
    return bytes;
}

} // namespace

TEST(MFCArchiveWrapper, NumbersHaveTheByteVectorLayout)
{
    // Widths and signs are mixed so that a wrong size or byte order shows up. The 300-character
    // string no longer fits a one-byte length and brings the longer length form into the
    // comparison.
    const std::function<void(Vyk::IArchive&)> writes[] = {
        [](auto& a) { a.WriteBool(true).WriteBool(false); },
        [](auto& a) { a.WriteDouble(1.0).WriteFloat(-2.5f); },
        [](auto& a) { a.WriteInt64(-3).WriteUInt64(4); },
        [](auto& a) { a.WriteInt32(-5).WriteUInt32(6).WriteInt16(-7).WriteUInt16(8); },
        [](auto& a) { a.WriteInt8(-9).WriteUInt8(10); },
        [](auto& a) { a.WriteBytes("xyz", 3); },
        [](auto& a) { Vyk::WriteCompactString(a, std::string(300, 'q')); },
    };
    for (const auto& write : writes)
        EXPECT_EQ(Stored(write), InByteVector(write));

    std::int64_t i64 = 0;
    std::uint16_t u16 = 0;
    double d = 0;
    const Bytes bytes = Stored([](auto& a) { a.WriteInt64(-3).WriteUInt16(8).WriteDouble(0.5); });
    EXPECT_EQ(Loaded(bytes, [&](auto& a) { a.ReadInt64(i64).ReadUInt16(u16).ReadDouble(d); }), 0);
    EXPECT_EQ(i64, -3);
    EXPECT_EQ(u16, 8);
    EXPECT_EQ(d, 0.5);
}

TEST(MFCArchiveWrapper, StringsMeetTheCompactString)
{
    // Written by the wrapper's WriteString and read by ReadCompactString; the second half goes the
    // opposite way, so the two string forms are interchangeable.
    const Bytes viaWrapper = Stored([](auto& a) { a.WriteString("survey line 7"); });
    Bytes copy = viaWrapper;
    Vyk::ByteVectorArchive reader(copy);
    std::string back;
    Vyk::ReadCompactString(reader, back);
    EXPECT_EQ(back, "survey line 7");

    // 70000 exceeds 65535, so even a 16-bit length is too small and the longest length form is
    // used.
    const Bytes compact =
        InByteVector([](auto& a) { Vyk::WriteCompactString(a, std::string(70000, 'z')); });
    EXPECT_EQ(Loaded(compact, [&](auto& a) { a.ReadString(back); }), 0);
    EXPECT_EQ(back, std::string(70000, 'z'));

    // WriteString stops at the first zero byte: of five characters two are stored, with a length
    // of 2.
    EXPECT_EQ(Stored([](auto& a) { a.WriteString(std::string("ab\0cd", 5)); }),
              (Bytes{2, 'a', 'b'}));
}

TEST(MFCArchiveWrapper, ReadsWideStringsAndAnyNonZeroBool)
{
    std::string text;
    // FF FE FF is MFC's mark for a wide string; the 3 counts characters, not bytes, and two bytes
    // follow for each.
    EXPECT_EQ(Loaded(Bytes{0xFF, 0xFE, 0xFF, 3, 'a', 0, 'b', 0, 'c', 0},
                     [&](auto& a) { a.ReadString(text); }),
              0);
    EXPECT_EQ(text, "abc");

    bool value = false;
    EXPECT_EQ(Loaded(Bytes{2}, [&](auto& a) { a.ReadBool(value); }), 0);
    EXPECT_TRUE(value);
}

TEST(MFCArchiveWrapper, FailuresRaiseMfcCauses)
{
    Bytes bytes{1, 2, 3, 4};
    // Loaded opens the archive for loading, so a write is refused with the readOnly cause.
    EXPECT_EQ(Loaded(bytes, [](auto& a) { a.WriteInt32(1); }), CArchiveException::readOnly);

    std::int32_t value = 0;
    EXPECT_EQ(Loaded(Bytes{1, 2}, [&](auto& a) { a.ReadInt32(value); }),
              CArchiveException::endOfFile);

    // A short raw read must not leave stale bytes behind as if it succeeded.
    char buffer[8] = {};
    EXPECT_EQ(Loaded(Bytes{1, 2, 3}, [&](auto& a) { a.ReadBytes(buffer, 8); }),
              CArchiveException::endOfFile);
    std::string text = "stale";
    // The length byte promises five characters, but two follow.
    EXPECT_EQ(Loaded(Bytes{5, 'a', 'b'}, [&](auto& a) { Vyk::ReadCompactString(a, text); }),
              CArchiveException::endOfFile);

    // An object meeting data it cannot read raises the Vyk exception as usual.
    Bytes version2 = InByteVector([](auto& a) { a.WriteInt32(2).WriteInt32(0).WriteDouble(0); });
    CVYKTime time;
    // Loaded handles CArchiveException pointers alone, so this exception passes through it to the
    // check.
    EXPECT_THROW(Loaded(version2, [&](auto& a) { time.serialize_from(a); }),
                 Vyk::IArchiveException);
}

namespace {

class CSample : public CObject
{
public:
    std::int32_t number = 0;
    CVYKTime time;
    int calls = 0;

    void Serialize(CArchive& ar) override
    {
        ++calls;
        // The wrapper and the archive's own operators work on the same stream, so number and time
        // must be stored and loaded in the same order.
        Vyk::MFCArchiveWrapper wrapper(ar);
        if (ar.IsStoring()) {
            ar << number;
            time.serialize_to(wrapper, 0);
        } else {
            ar >> number;
            time.serialize_from(wrapper);
        }
    }
};

} // namespace

TEST(MFCArchiveWrapper, WholeObjectsThroughByteArrays)
{
    CSample sample;
    sample.number = 42;
    sample.time = CVYKTime(TimeRecord{60374, 0, 1.0});

    CByteArray array;
    // The old size of 100 must not survive: storing replaces the content and leaves exactly 20
    // bytes.
    array.SetSize(100);
    ASSERT_TRUE(StoreObjectToByteArray(array, sample, 4096));
    // 4 bytes for number, low byte first, so array[0] is 42; the 16 bytes of the time start at
    // index 4.
    ASSERT_EQ(array.GetSize(), 4 + 16);
    EXPECT_EQ(array[0], 42);
    EXPECT_EQ(array[4], 1);

    CSample loaded;
    EXPECT_TRUE(LoadObjectFromByteArray(loaded, array));
    EXPECT_EQ(loaded.number, 42);
    EXPECT_EQ(loaded.time, sample.time);
    EXPECT_EQ(array.GetSize(), 20);

    CByteArray empty;
    CSample untouched;
    // An empty array counts as success, but Serialize is not called and the object keeps its
    // values.
    EXPECT_TRUE(LoadObjectFromByteArray(untouched, empty));
    EXPECT_EQ(untouched.calls, 0);

    // Ten bytes hold the number and only 6 of the 16 that the time needs, so loading runs out of
    // data.
    array.SetSize(10);
    EXPECT_FALSE(LoadObjectFromByteArray(loaded, array));
    EXPECT_EQ(array.GetSize(), 10); // the caller's bytes survive a failed load
}
