/*
 * Checks the guards that keep a count read from an archive from causing a huge allocation. For a
 * byte vector the bytes left are known and a count beyond them raises an error; for a wrapped
 * CArchive the count passes, and only the first reservation is limited.
 */
#include "server_results/archive_bounds.h"

#include "core/byte_vector_archive.h"
#include "core/memory_files.h"
#include "core/mfc_archive_wrapper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

TEST(ArchiveBounds, CountBeyondTheBytesLeftRaisesOutsideBlock)
{
    std::vector<std::uint8_t> bytes(10);
    // Starting at position 2 leaves 8 of the 10 bytes, so 1 x 8 and 2 x 4 just fit while 1 x 9 and
    // 3 x 3 do not.
    Vyk::ByteVectorArchive archive(bytes, 2);
    struct Case
    {
        std::uint64_t count;
        std::uint64_t size;
        bool fits;
    };
    const Case cases[] = {
        {0, 16, true},
        {1, 8, true},
        {2, 4, true},
        {1, 9, false},
        {3, 3, false},
        {4000000000u, 16, false},
        {std::numeric_limits<std::uint64_t>::max(), 2, false}, // product would overflow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.size);
        try {
            Vyk::Results::RequireBytesForCount(archive, c.count, c.size);
            EXPECT_TRUE(c.fits);
        } catch (const Vyk::IArchiveException& e) {
            EXPECT_FALSE(c.fits);
            EXPECT_EQ(e.code(), 7);
            EXPECT_STREQ(e.what(),
                         "Vyk archive exception: Tried to serialize outside block - code: \"7\"");
        }
    }
    EXPECT_EQ(archive.ReadPosition(), 2u);
}

TEST(ArchiveBounds, OtherArchivesGrowInBoundedSteps)
{
    std::vector<std::uint8_t> bytes{1, 2, 3, 4};
    ByteVectorFile file;
    file.Attach(&bytes, TRUE);
    {
        CArchive archive(&file, CArchive::load);
        Vyk::MFCArchiveWrapper wrapper(archive);
        EXPECT_NO_THROW(Vyk::Results::RequireBytesForCount(wrapper, 4000000000u, 16));
        EXPECT_EQ(Vyk::Results::ReserveForCount(wrapper, 4000000000u),
                  Vyk::Results::kUnboundedReadStep);
        // A count below the step is reserved as it is.
        EXPECT_EQ(Vyk::Results::ReserveForCount(wrapper, 3), 3u);
    }
    // Detached only after the inner block, since the CArchive destructor still uses the file.
    file.Detach();

    std::vector<std::uint8_t> known(100);
    Vyk::ByteVectorArchive archive(known);
    EXPECT_EQ(Vyk::Results::ReserveForCount(archive, 5000), 5000u);
}
