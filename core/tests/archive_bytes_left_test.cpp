/*
 * Checks the count of unread bytes an archive reports. For a byte-vector archive it shrinks with
 * each read, while an archive wrapped around MFC's CArchive gives an empty optional instead of a
 * number. The last test checks the code and the text of the exception raised for an unsupported
 * version.
 */
#include "core/byte_vector_archive.h"
#include "core/memory_files.h"
#include "core/mfc_archive_wrapper.h"
#include "core/serializable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ArchiveBytesLeft, FollowsTheReadPositionOfAByteVector)
{
    std::vector<std::uint8_t> bytes{1, 0, 0, 0, 2, 0};
    Vyk::ByteVectorArchive archive(bytes);
    EXPECT_EQ(Vyk::ArchiveBytesLeft(archive), 6u);
    std::int32_t value = 0;
    // Six bytes minus the four of an Int32 leave the two that the UInt16 below uses up.
    archive.ReadInt32(value);
    EXPECT_EQ(Vyk::ArchiveBytesLeft(archive), 2u);
    std::uint16_t last = 0;
    archive.ReadUInt16(last);
    EXPECT_EQ(archive.BytesLeft(), 0u);

    // A start position past the end leaves nothing, not a wrapped count.
    Vyk::ByteVectorArchive beyond(bytes, 10);
    EXPECT_EQ(Vyk::ArchiveBytesLeft(beyond), 0u);
}

TEST(ArchiveBytesLeft, UnknownForOtherArchives)
{
    std::vector<std::uint8_t> bytes{1, 2, 3, 4};
    ByteVectorFile file;
    file.Attach(&bytes, TRUE);
    {
        // The inner scope destroys the CArchive before Detach, because its destructor closes the
        // archive and may still use the file.
        CArchive archive(&file, CArchive::load);
        Vyk::MFCArchiveWrapper wrapper(archive);
        EXPECT_FALSE(Vyk::ArchiveBytesLeft(wrapper).has_value());
    }
    file.Detach();
}

TEST(ArchiveBytesLeft, UnsupportedVersionNamesTheReader)
{
    std::vector<std::uint8_t> bytes;
    Vyk::ByteVectorArchive archive(bytes);
    try {
        Vyk::ThrowUnsupportedVersion(archive, "Vyk::Sample::serialize_from");
        FAIL() << "no exception";
    } catch (const Vyk::IArchiveException& e) {
        EXPECT_EQ(e.code(), Vyk::ARCHIVE_BAD_SCHEMA);
        EXPECT_STREQ(e.what(), "Vyk archive exception: Unsupported version in "
                               "Vyk::Sample::serialize_from - code: \"7\"");
    }
}
