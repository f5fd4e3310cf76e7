/*
 * Turns values into the bytes of a std::vector and back, and offers free functions for such
 * vectors. Fixed-size numbers go through the Put and Get templates, which copy the value's bytes
 * as they lie in memory; strings, bools and blocks have methods of their own. A read that would
 * pass the end goes to OutsideBlock and does not come back. SaveToByteVector and
 * LoadFromByteVector put an archive around a whole vector for one object.
 */
#pragma once
// Archive over a caller's byte vector: writes append, reads walk from a read
// position. The layout is little-endian with no tags between the values.
#include "core/serializable.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace Vyk {

// Text of archive error 7 raised for a read past the end of the block.
inline constexpr char kArchiveOutsideBlockText[] = "Tried to serialize outside block";

// Writing does not move the read position, so one archive can write and then read back. After
// WriteInt32 and WriteInt8 on an empty vector the size is 5 and the next read still starts at 0.
class ByteVectorArchive : public IArchive
{
public:
    // The position is not checked here. One past the end makes BytesLeft 0 and the number reads
    // fail.
    explicit ByteVectorArchive(std::vector<std::uint8_t>& vector, std::uint32_t readPosition = 0)
        : m_vector(&vector)
        , m_readPosition(readPosition)
    {
    }

    std::uint32_t ReadPosition() const { return m_readPosition; }
    // Bytes between the read position and the end of the vector. Never fails.
    std::uint64_t BytesLeft() const;

    IArchive& WriteString(const std::string& value) override;
    IArchive& WriteBool(bool value) override;
    IArchive& WriteDouble(double value) override { return Put(value); }
    IArchive& WriteFloat(float value) override { return Put(value); }
    IArchive& WriteInt64(std::int64_t value) override { return Put(value); }
    IArchive& WriteUInt64(std::uint64_t value) override { return Put(value); }
    IArchive& WriteInt32(std::int32_t value) override { return Put(value); }
    IArchive& WriteUInt32(std::uint32_t value) override { return Put(value); }
    IArchive& WriteInt16(std::int16_t value) override { return Put(value); }
    IArchive& WriteUInt16(std::uint16_t value) override { return Put(value); }
    IArchive& WriteInt8(std::int8_t value) override { return Put(value); }
    IArchive& WriteUInt8(std::uint8_t value) override { return Put(value); }
    void WriteBytes(const void* data, std::int32_t count) override;

    IArchive& ReadString(std::string& value) override;
    IArchive& ReadBool(bool& value) override;
    IArchive& ReadDouble(double& value) override { return Get(value); }
    IArchive& ReadFloat(float& value) override { return Get(value); }
    IArchive& ReadInt64(std::int64_t& value) override { return Get(value); }
    IArchive& ReadUInt64(std::uint64_t& value) override { return Get(value); }
    IArchive& ReadInt32(std::int32_t& value) override { return Get(value); }
    IArchive& ReadUInt32(std::uint32_t& value) override { return Get(value); }
    IArchive& ReadInt16(std::int16_t& value) override { return Get(value); }
    IArchive& ReadUInt16(std::uint16_t& value) override { return Get(value); }
    IArchive& ReadInt8(std::int8_t& value) override { return Get(value); }
    IArchive& ReadUInt8(std::uint8_t& value) override { return Get(value); }
    // A count of 0 or less leaves both the buffer and the position alone.
    void ReadBytes(void* buffer, std::int32_t count) override;

private:
    template <typename T> IArchive& Put(T value);
    template <typename T> IArchive& Get(T& value);
    bool Fits(std::uint64_t count) const;
    // Must not return: Get, ReadString and ReadBytes go straight on to their copy.
    [[noreturn]] void OutsideBlock();

    // Not owned; the caller's vector must outlive the archive.
    std::vector<std::uint8_t>* m_vector;
    // Index of the next byte to read, moved only after a copy is done.
    std::uint32_t m_readPosition;
};

template <typename T> IArchive& ByteVectorArchive::Put(T value)
{
    // Takes the machine's own byte order, so the little-endian layout rests on a little-endian
    // machine such as x86-64.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    m_vector->insert(m_vector->end(), bytes, bytes + sizeof(T));
    return *this;
}

template <typename T> IArchive& ByteVectorArchive::Get(T& value)
{
    // Tested before the copy, so a refused read changes neither the value nor the position.
    if (!Fits(sizeof(T)))
        OutsideBlock();
    // Values are packed without padding and may be unaligned: an Int32 after an Int8 starts at
    // offset 1. memcpy allows that, a pointer cast would not.
    std::memcpy(&value, m_vector->data() + m_readPosition, sizeof(T));
    m_readPosition += sizeof(T);
    return *this;
}

// Bytes left to read in a ByteVectorArchive; no value ("unknown") for other
// archives, whose readers must grow their containers in bounded steps. Never
// fails.
std::optional<std::uint64_t> ArchiveBytesLeft(const IArchive& archive);

// Replaces the vector's contents. `reserve` is only a capacity hint, and a failure shows as an
// exception, not as false.
bool SaveToByteVector(std::vector<std::uint8_t>& vector, const ISerializable& object,
                      std::size_t reserve);
bool LoadFromByteVector(ISerializable& object, const std::vector<std::uint8_t>& vector);

void ByteVectorAppend(std::vector<std::uint8_t>& vector, const void* data, std::size_t count);
std::uint8_t* ByteVectorData(std::vector<std::uint8_t>& vector);
const std::uint8_t* ByteVectorData(const std::vector<std::uint8_t>& vector);
// Returns the number of bytes cut off: size 10 and position 4 give 6, a position at or past the
// end gives 0.
std::size_t ByteVectorTruncate(std::vector<std::uint8_t>& vector, std::size_t position);
std::size_t ByteVectorErase(std::vector<std::uint8_t>& vector, std::size_t position,
                            std::size_t count);
void ByteVectorAppendFrom(std::vector<std::uint8_t>& vector,
                          const std::vector<std::uint8_t>& source, std::size_t offset,
                          std::size_t count);
bool ByteVectorEquals(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);
int ByteVectorFind(const std::vector<std::uint8_t>& vector, std::uint8_t value,
                   std::size_t start);
int ByteVectorFindAny(const std::vector<std::uint8_t>& vector,
                      const std::vector<std::uint8_t>& values, std::size_t start);

} // namespace Vyk
