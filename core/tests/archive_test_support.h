#pragma once
// Test support: objects of the newer archive interface into bytes and back.
#include "core/byte_vector_archive.h"
#include "core/serializable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vyk_archive_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Archive(const Vyk::ISerializable& object)
{
    Bytes bytes;
    Vyk::ByteVectorArchive archive(bytes);
    object.serialize_to(archive, 0);
    return bytes;
}

// Runs the reader and returns the archive error text ("" when none); a
// failed read must raise the archive's read-error code.
inline std::string ReadError(const Bytes& bytes, Vyk::ISerializable& object)
{
    try {
        Bytes copy = bytes;
        Vyk::ByteVectorArchive archive(copy);
        object.serialize_from(archive);
        return "";
    } catch (const Vyk::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        return e.what();
    }
}

} // namespace vyk_archive_test
