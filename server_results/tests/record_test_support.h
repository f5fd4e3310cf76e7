#pragma once
// Bytes of records and expected archive errors, for the record tests.
#include "core/byte_vector_archive.h"
#include "core/serializable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace record_test_support {

inline std::vector<std::uint8_t> BytesOf(const Vyk::ISerializable& record)
{
    std::vector<std::uint8_t> bytes;
    Vyk::ByteVectorArchive archive(bytes);
    record.serialize_to(archive, 0);
    return bytes;
}

// Reads the record from the bytes; answers how many bytes it consumed.
inline std::uint32_t ReadFrom(Vyk::ISerializable& record, std::vector<std::uint8_t> bytes)
{
    Vyk::ByteVectorArchive archive(bytes);
    record.serialize_from(archive);
    return archive.ReadPosition();
}

// The text IArchiveException gives for a code and message.
inline std::string ArchiveErrorText(int code, const std::string& text)
{
    return "Vyk archive exception: " + text + " - code: \"" + std::to_string(code) + "\"";
}

// Reading the bytes into the record fails with that code and text.
inline void ExpectReadFails(Vyk::ISerializable& record, const std::vector<std::uint8_t>& bytes, int code,
                            const std::string& text)
{
    try {
        ReadFrom(record, bytes);
        ADD_FAILURE() << "no archive error, expected " << text;
    } catch (const Vyk::IArchiveException& e) {
        EXPECT_EQ(e.code(), code);
        EXPECT_EQ(std::string(e.what()), ArchiveErrorText(code, text));
    }
}

template <typename T>
T ValueAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

template <typename T>
void PutAt(std::vector<std::uint8_t>& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

inline const char* const kOutsideBlock = "Tried to serialize outside block";

} // namespace record_test_support
