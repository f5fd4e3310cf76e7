/*
 * Checks how FLS pings, their beams and the container that holds them are turned into bytes and
 * read back. FlsTestBeam and FlsTestPing build records with known values; the tests write them,
 * compare sizes and offsets, and read them into fresh or already filled objects. FlsContainerBytes
 * builds payloads entry by entry, so a ping number can appear twice, and several tests patch
 * counts or versions straight into the bytes. The offsets are worked out by hand from the layout,
 * so a change to the size or place of a field has to be followed here. Failing reads go through
 * the test support's reader and through an MFC archive.
 */
#include "server_results/fls_results.h"

#include "record_test_support.h"

#include "core/memory_files.h"
#include "core/mfc_archive_wrapper.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace rts = record_test_support;
using Vyk::FlsResult::FlsBeam;
using Vyk::FlsResult::FlsPing;
using Vyk::FlsResult::FlsResultsContainer;

FlsBeam FlsTestBeam(std::int32_t number, std::size_t samples)
{
    FlsBeam beam;
    beam.Number = number;
    // Adding the beam number gives each beam of a ping its own values, so beams read in the wrong
    // order compare unequal.
    beam.FirstValue = 1.0 + number;
    beam.NinthValue = 9.0 + number;
    // Sample i is i / 2, for example 0, 0.5 and 1 for three samples, so a lost or shifted sample
    // shows up in the comparison.
    for (std::size_t i = 0; i < samples; ++i)
        beam.Samples.push_back(0.5f * static_cast<float>(i));
    return beam;
}

FlsPing FlsTestPing(std::size_t beams, std::size_t samples, double sv = 1480.0)
{
    FlsPing ping;
    ping.FirstNumber = 3;
    ping.FirstValue = 0.125;
    ping.X = 1;
    ping.Y = 2;
    ping.Z = 3;
    ping.SecondValue = 4;
    ping.ThirdValue = 5;
    ping.FourthValue = 6;
    ping.Flag = 1;
    ping.SV = sv;
    // Not zero on purpose: the old layout lacks this field, and a test tells "read" from "left at
    // its default" by 8 against 0.
    ping.SecondNumber = 8;
    for (std::size_t i = 0; i < beams; ++i)
        ping.Beams.push_back(FlsTestBeam(static_cast<std::int32_t>(i), samples));
    return ping;
}

// A container payload of the given entries, pings written as they are.
std::vector<std::uint8_t> FlsContainerBytes(const std::vector<std::pair<std::int32_t, FlsPing>>& entries)
{
    std::vector<std::uint8_t> bytes;
    Vyk::ByteVectorArchive archive(bytes);
    // The count is that of the entries, not of the distinct numbers. Writing past
    // FlsResultsContainer is what lets a number repeat, since SetPing keeps one ping for each
    // number.
    archive.WriteInt32(1).WriteUInt32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [number, ping] : entries) {
        archive.WriteInt32(number);
        ping.serialize_to(archive, 0);
    }
    return bytes;
}

// Reads the container through an MFC archive, which cannot tell the bytes
// left; answers the CArchiveException cause, -1 when none is thrown.
int FlsReadThroughMfcArchive(FlsResultsContainer& container, std::vector<std::uint8_t> bytes)
{
    // The file is declared outside the try block because the archive refers to it: on a throw the
    // archive is destroyed first, and the file is still there to be detached.
    ByteVectorFile file;
    file.Attach(&bytes, TRUE);
    // MFC's own causes start at 0, so -1 cannot be mistaken for one of them.
    int cause = -1;
    try {
        CArchive archive(&file, CArchive::load);
        Vyk::MFCArchiveWrapper wrapper(archive);
        container.serialize_from(wrapper);
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        // MFC exceptions caught by pointer are released with Delete, not with the delete operator.
        e->Delete();
    }
    file.Detach();
    return cause;
}

} // namespace

TEST(FlsResults, EmptyContainerIsEightBytes)
{
    const std::vector<std::uint8_t> bytes = rts::BytesOf(FlsResultsContainer());
    // The version 1 and the ping count 0, both as four little-endian bytes.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
    FlsResultsContainer read;
    FlsPing ping = FlsTestPing(1, 1);
    // The ping put in beforehand has to be gone after the read: reading replaces the content and
    // does not add to it.
    read.SetPing(4, ping);
    EXPECT_EQ(rts::ReadFrom(read, bytes), 8u);
    EXPECT_TRUE(read.GetPingNumbers().empty());
}

TEST(FlsResults, PingAndBeamSizes)
{
    EXPECT_EQ(rts::BytesOf(FlsBeam()).size(), 84u);
    struct Case
    {
        std::size_t beams, samples;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 3}, Case{3, 5}}) {
        SCOPED_TRACE(testing::Message() << c.beams << " beams of " << c.samples);
        const FlsPing ping = FlsTestPing(c.beams, c.samples);
        const std::vector<std::uint8_t> bytes = rts::BytesOf(ping);
        // 81 bytes are the 77 up to and including SecondNumber plus the beam count; a beam takes
        // 84 and 4 for each sample. Two beams of three samples give 81 + 2 * (84 + 12) = 273.
        EXPECT_EQ(bytes.size(), 81 + c.beams * (84 + 4 * c.samples));
        EXPECT_EQ(rts::ValueAt<std::int32_t>(bytes, 0), 20231127);
        FlsPing read;
        EXPECT_EQ(rts::ReadFrom(read, bytes), bytes.size());
        EXPECT_EQ(read, ping);
    }
}

TEST(FlsResults, PingWithoutSecondNumberIsWrittenBackInTheNewLayout)
{
    FlsPing written = FlsTestPing(1, 2);
    std::vector<std::uint8_t> bytes = rts::BytesOf(written);
    // SecondNumber sits after version, FirstNumber, 7 doubles, Flag and SV.
    const std::size_t secondNumber = 4 + 4 + 7 * 8 + 1 + 8;
    ASSERT_EQ(rts::ValueAt<std::uint32_t>(bytes, secondNumber), 8u);
    // Turns the new layout into the old one: the four bytes at 73 to 76 go, and the version is set
    // back by one, which tells the reader not to expect them.
    bytes.erase(bytes.begin() + secondNumber, bytes.begin() + secondNumber + 4);
    rts::PutAt(bytes, 0, std::int32_t{20231126});

    FlsPing read;
    EXPECT_EQ(rts::ReadFrom(read, bytes), bytes.size());
    EXPECT_EQ(read.SecondNumber, 0u);
    EXPECT_EQ(read.SV, written.SV);
    ASSERT_EQ(read.Beams.size(), 1u);
    EXPECT_EQ(read.Beams[0], written.Beams[0]);

    const std::vector<std::uint8_t> rewritten = rts::BytesOf(read);
    EXPECT_EQ(rts::ValueAt<std::int32_t>(rewritten, 0), 20231127);
    // The version written does not depend on the one read, so the rewritten ping is four bytes
    // longer and carries SecondNumber as 0.
    EXPECT_EQ(rewritten.size(), bytes.size() + 4);
    EXPECT_EQ(rts::ValueAt<std::uint32_t>(rewritten, secondNumber), 0u);
}

TEST(FlsResults, RepeatedPingNumberKeepsOnePingWithTheLaterValues)
{
    const FlsPing first = FlsTestPing(3, 4, 1450.0);
    const FlsPing second = FlsTestPing(1, 2, 1500.0);
    // The later ping 7 has fewer beams and samples than the earlier, so anything left over from
    // the first read would make the comparison fail. Number 7 also keeps its place before 9.
    const std::vector<std::uint8_t> bytes = FlsContainerBytes({{7, first}, {9, FlsTestPing(0, 0)}, {7, second}});
    FlsResultsContainer read;
    EXPECT_EQ(rts::ReadFrom(read, bytes), bytes.size());
    EXPECT_EQ(read.GetPingNumbers(), (std::vector<std::int32_t>{7, 9}));
    EXPECT_EQ(read.FindPing(7), second);

    // The later entry is read over the earlier: an old layout keeps its
    // SecondNumber.
    FlsPing oldLayout = FlsTestPing(0, 0);
    std::vector<std::uint8_t> pingBytes = rts::BytesOf(oldLayout);
    rts::PutAt(pingBytes, 0, std::int32_t{20231126});
    // SecondNumber: after version, FirstNumber, 7 doubles, Flag and SV.
    pingBytes.erase(pingBytes.begin() + 73, pingBytes.begin() + 77);
    FlsPing withNumber = FlsTestPing(0, 0);
    withNumber.SecondNumber = 55;
    std::vector<std::uint8_t> twice = FlsContainerBytes({{1, withNumber}});
    // The payload was built with one entry; raising the count at offset 4 to 2 makes the reader go
    // on to the entry appended below.
    rts::PutAt(twice, 4, std::uint32_t{2});
    const std::uint8_t numberOne[] = {1, 0, 0, 0};
    twice.insert(twice.end(), std::begin(numberOne), std::end(numberOne));
    twice.insert(twice.end(), pingBytes.begin(), pingBytes.end());
    rts::ReadFrom(read, twice);
    ASSERT_TRUE(read.FindPing(1).has_value());
    // 55 comes from the first entry. The bytes of the second have no SecondNumber, and a fresh
    // ping would have given 0.
    EXPECT_EQ(read.FindPing(1)->SecondNumber, 55u);
}

TEST(FlsResults, ReadingOverLongerBeamsShortensThem)
{
    FlsBeam beam = FlsTestBeam(1, 10);
    const FlsBeam shorter = FlsTestBeam(2, 3);
    // The ten old samples must shrink to three; the same is done below for beams, from five to
    // two.
    rts::ReadFrom(beam, rts::BytesOf(shorter));
    EXPECT_EQ(beam, shorter);

    FlsPing ping = FlsTestPing(5, 2);
    const FlsPing fewer = FlsTestPing(2, 1);
    rts::ReadFrom(ping, rts::BytesOf(fewer));
    EXPECT_EQ(ping, fewer);
}

TEST(FlsResults, CountsBeyondTheDataFailBeforeAllocating)
{
    const std::vector<std::uint8_t> good = FlsContainerBytes({{1, FlsTestPing(1, 2)}});
    // Ping count, beam count, sample count.
    const std::size_t beamCount = 8 + 4 + 77;
    // Past the beam count come two four-byte fields and 32 bytes of the first beam, so the sample
    // count is at 89 + 44 = 133. The two assertions below catch a layout change before the wrong
    // bytes are patched.
    const std::size_t sampleCount = beamCount + 4 + 4 + 4 + 32;
    ASSERT_EQ(rts::ValueAt<std::uint32_t>(good, beamCount), 1u);
    ASSERT_EQ(rts::ValueAt<std::uint32_t>(good, sampleCount), 2u);
    for (std::size_t offset : {std::size_t{4}, beamCount, sampleCount}) {
        // 1000 is a plausible count that the data cannot hold; 4000000000 does not fit a signed
        // 32-bit integer, and four times it does not fit 32 bits at all.
        for (std::uint32_t count : {1000u, 4000000000u}) {
            SCOPED_TRACE(testing::Message() << offset << ": " << count);
            std::vector<std::uint8_t> bytes = good;
            rts::PutAt(bytes, offset, count);
            FlsResultsContainer read;
            rts::ExpectReadFails(read, bytes, 7, rts::kOutsideBlock);
            EXPECT_TRUE(read.GetPingNumbers().empty());
        }
    }
}

TEST(FlsResults, ArchivesThatCannotTellTheBytesLeftGrowWithTheData)
{
    FlsResultsContainer written;
    // Three beams of 1500 samples make a ping of 81 + 3 * 6084 = 18333 bytes, long enough to need
    // many separate reads.
    FlsPing ping = FlsTestPing(3, 1500);
    written.SetPing(2, ping);
    const std::vector<std::uint8_t> good = rts::BytesOf(written);
    FlsResultsContainer read;
    EXPECT_EQ(FlsReadThroughMfcArchive(read, good), -1);
    EXPECT_EQ(read.FindPing(2), written.FindPing(2));

    // Huge ping, beam and sample counts run into the end of the data.
    const std::size_t beamCount = 8 + 4 + 77;
    const std::size_t sampleCount = beamCount + 4 + 4 + 4 + 32;
    for (std::size_t offset : {std::size_t{4}, beamCount, sampleCount}) {
        SCOPED_TRACE(offset);
        std::vector<std::uint8_t> bytes = good;
        rts::PutAt(bytes, offset, 4000000000u);
        EXPECT_EQ(FlsReadThroughMfcArchive(read, bytes), CArchiveException::endOfFile);
        // With a huge ping count the one ping present is read.
        EXPECT_EQ(read.GetPingNumbers().size(), offset == 4 ? 1u : 0u);
    }
}

TEST(FlsResults, AFailingPingIsDroppedAndThoseBeforeItStay)
{
    const FlsPing first = FlsTestPing(1, 1);
    std::vector<std::uint8_t> bytes = FlsContainerBytes({{1, first}, {2, FlsTestPing(2, 2)}, {1, FlsTestPing(0, 0)}});
    // The last ping has no beams and ends with its beam count, so the missing byte cuts that count
    // short while the two entries before it stay whole.
    bytes.resize(bytes.size() - 1);
    FlsResultsContainer read;
    rts::ExpectReadFails(read, bytes, 7, rts::kOutsideBlock);
    EXPECT_EQ(read.GetPingNumbers(), (std::vector<std::int32_t>{1, 2}));
    // The third entry, read over ping 1, failed: ping 1 is as first read.
    EXPECT_EQ(read.FindPing(1), first);
}

TEST(FlsResults, PingsKeepTheOrderOfFirstInsertion)
{
    FlsResultsContainer container;
    // Neither rising nor falling, so a container that sorted its numbers would be noticed.
    for (std::int32_t number : {9, 3, 12}) {
        FlsPing ping = FlsTestPing(1, 1, 1400.0 + number);
        container.SetPing(number, ping);
    }
    FlsPing replacement = FlsTestPing(2, 0, 1.0);
    // Replacing ping 3 changes its values but not its place between 9 and 12.
    container.SetPing(3, replacement);
    EXPECT_EQ(container.GetPingNumbers(), (std::vector<std::int32_t>{9, 3, 12}));
    EXPECT_EQ(container.FindPing(3)->SV, 1.0);
    EXPECT_EQ(container.FindPing(3)->Beams.size(), 2u);
    EXPECT_FALSE(container.FindPing(4).has_value());

    FlsResultsContainer read;
    rts::ReadFrom(read, rts::BytesOf(container));
    EXPECT_EQ(read.GetPingNumbers(), container.GetPingNumbers());
    for (std::int32_t number : container.GetPingNumbers())
        EXPECT_EQ(read.FindPing(number), container.FindPing(number));

    container.Clear();
    EXPECT_TRUE(container.GetPingNumbers().empty());
}

TEST(FlsResults, Dump)
{
    FlsResultsContainer container;
    FlsPing ping = FlsTestPing(2, 0, 1500.0);
    container.SetPing(7, ping);
    // The text is compared whole, so labels, spaces and the blank line after a ping count too.
    // Beams appear as a number only.
    EXPECT_EQ(container.Dump(), "Dumping Fls result. 1 pings\n"
                                "Ping: 7\n"
                                "Beams: 2\n"
                                "SV: 1500\n"
                                "Position -X: 1 Y: 2 Z: 3\n"
                                "\n");
    EXPECT_EQ(FlsResultsContainer().Dump(), "Dumping Fls result. 0 pings\n");
}
