/*
 * Implements the variable-length reads and writes of the vector archive, the save and load entry
 * points, and helpers for plain byte vectors. Writes end up in ByteVectorAppend or Put, at the end
 * of the vector; reads ask Fits first, copy from the read position and only then advance it. An
 * object's serialize_to and serialize_from meet here only through the bytes, so both must handle
 * the same values in the same order.
 */
#include "core/byte_vector_archive.h"

#include <algorithm>
#include <cstring>

namespace Vyk {

namespace {
const char* const kOutsideBlock = kArchiveOutsideBlockText;
}

bool ByteVectorArchive::Fits(std::uint64_t count) const
{
    // Added in 64 bits, so a 32-bit position plus a 32-bit length cannot wrap. With 10 bytes and
    // position 6, a count of 4 fits and 5 does not.
    return std::uint64_t{m_readPosition} + count <= m_vector->size();
}

std::uint64_t ByteVectorArchive::BytesLeft() const
{
    const std::uint64_t size = m_vector->size();
    // A start position given to the constructor may lie past the end; the comparison keeps the
    // unsigned subtraction from wrapping.
    return m_readPosition < size ? size - m_readPosition : 0;
}

std::optional<std::uint64_t> ArchiveBytesLeft(const IArchive& archive)
{
    if (const auto* vectorArchive = dynamic_cast<const ByteVectorArchive*>(&archive))
        return vectorArchive->BytesLeft();
    return std::nullopt;
}

void ByteVectorArchive::OutsideBlock()
{
    // The readers have no return after this call, so Error must leave by an exception.
    Error(ARCHIVE_BAD_SCHEMA, kOutsideBlock);
}

IArchive& ByteVectorArchive::WriteString(const std::string& value)
{
    // A 4-byte length comes first, then the characters without a terminator: "abc" takes 7 bytes.
    WriteUInt32(static_cast<std::uint32_t>(value.size()));
    ByteVectorAppend(*m_vector, value.data(), value.size());
    return *this;
}

IArchive& ByteVectorArchive::WriteBool(bool value)
{
    return WriteUInt8(value ? 1 : 0);
}

void ByteVectorArchive::WriteBytes(const void* data, std::int32_t count)
{
    // A negative count would become a huge size_t in the cast below.
    if (count <= 0)
        return;
    ByteVectorAppend(*m_vector, data, static_cast<std::size_t>(count));
}

IArchive& ByteVectorArchive::ReadString(std::string& value)
{
    // Cleared first, so a refused read leaves an empty string and not the old text.
    value.clear();
    std::uint32_t length = 0;
    ReadUInt32(length);
    // Checked before anything is allocated: a corrupt length must not allocate.
    if (!Fits(length))
        OutsideBlock();
    const auto* first = m_vector->data() + m_readPosition;
    value.assign(first, first + length);
    m_readPosition += length;
    return *this;
}

IArchive& ByteVectorArchive::ReadBool(bool& value)
{
    std::uint8_t byte = 0;
    ReadUInt8(byte);
    value = byte != 0;
    return *this;
}

void ByteVectorArchive::ReadBytes(void* buffer, std::int32_t count)
{
    if (count > 0 && !Fits(static_cast<std::uint64_t>(count)))
        OutsideBlock();
    if (count <= 0)
        return;
    std::memcpy(buffer, m_vector->data() + m_readPosition, static_cast<std::size_t>(count));
    m_readPosition += static_cast<std::uint32_t>(count);
}

bool SaveToByteVector(std::vector<std::uint8_t>& vector, const ISerializable& object,
                      std::size_t reserve)
{
    // Old contents go but the capacity stays, so a vector used again need not allocate.
    vector.clear();
    if (vector.capacity() < reserve)
        vector.reserve(reserve);
    ByteVectorArchive archive(vector);
    object.serialize_to(archive, 0);
    return true;
}

bool LoadFromByteVector(ISerializable& object, const std::vector<std::uint8_t>& vector)
{
    // No bytes means nothing was saved: the object keeps its state and the call succeeds.
    if (vector.empty())
        return true;
    // Reads never change the vector.
    ByteVectorArchive archive(const_cast<std::vector<std::uint8_t>&>(vector));
    object.serialize_from(archive);
    return true;
}

void ByteVectorAppend(std::vector<std::uint8_t>& vector, const void* data, std::size_t count)
{
    if (count == 0 || data == nullptr)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The bytes must not lie in `vector` itself; insert does not accept a range from its own
    // container.
    vector.insert(vector.end(), bytes, bytes + count);
}

std::uint8_t* ByteVectorData(std::vector<std::uint8_t>& vector)
{
    return vector.empty() ? nullptr : vector.data();
}

const std::uint8_t* ByteVectorData(const std::vector<std::uint8_t>& vector)
{
    return vector.empty() ? nullptr : vector.data();
}

std::size_t ByteVectorTruncate(std::vector<std::uint8_t>& vector, std::size_t position)
{
    if (position >= vector.size())
        return 0;
    const std::size_t removed = vector.size() - position;
    vector.resize(position);
    return removed;
}

std::size_t ByteVectorErase(std::vector<std::uint8_t>& vector, std::size_t position,
                            std::size_t count)
{
    // Compared by subtraction because position + count could wrap. For size 10, position 8 and
    // count 3, 3 > 2 refuses the call and nothing is erased.
    if (position > vector.size() || count > vector.size() - position)
        return 0;
    const auto first = vector.begin() + static_cast<std::ptrdiff_t>(position);
    vector.erase(first, first + static_cast<std::ptrdiff_t>(count));
    return count;
}

void ByteVectorAppendFrom(std::vector<std::uint8_t>& vector,
                          const std::vector<std::uint8_t>& source, std::size_t offset,
                          std::size_t count)
{
    if (source.empty() || count == 0)
        return;
    // The caller must keep offset + count within source.size().
    ByteVectorAppend(vector, source.data() + offset, count);
}

bool ByteVectorEquals(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    return a == b;
}

int ByteVectorFind(const std::vector<std::uint8_t>& vector, std::uint8_t value,
                   std::size_t start)
{
    if (start >= vector.size())
        return -1;
    const auto found = std::find(vector.begin() + static_cast<std::ptrdiff_t>(start),
                                 vector.end(), value);
    // The index counts from the beginning of the vector, not from `start`.
    return found == vector.end() ? -1 : static_cast<int>(found - vector.begin());
}

int ByteVectorFindAny(const std::vector<std::uint8_t>& vector,
                      const std::vector<std::uint8_t>& values, std::size_t start)
{
    if (start >= vector.size() || values.empty())
        return -1;
    const auto found = std::find_first_of(vector.begin() + static_cast<std::ptrdiff_t>(start),
                                          vector.end(), values.begin(), values.end());
    return found == vector.end() ? -1 : static_cast<int>(found - vector.begin());
}

} // namespace Vyk
