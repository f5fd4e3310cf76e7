#pragma once
// The archive interface of the newer library code, the archivable-object
// interface and the compact encodings shared with MFC's archive layout.
#include <cstdint>
#include <exception>
#include <string>

namespace Vyk {

// Codes follow the causes of MFC's archive exception.
enum eArchiveError : int
{
    ARCHIVE_GENERIC = 1,
    ARCHIVE_BAD_SCHEMA = 7,
};

class IArchiveException : public std::exception
{
public:
    IArchiveException(int code, const std::string& text);

    const char* what() const noexcept override { return m_message.c_str(); }
    int code() const noexcept { return m_code; }

private:
    int m_code;
    std::string m_message;
};

class IArchive
{
public:
    virtual IArchive& WriteString(const std::string& value) = 0;
    virtual IArchive& WriteBool(bool value) = 0;
    virtual IArchive& WriteDouble(double value) = 0;
    virtual IArchive& WriteFloat(float value) = 0;
    virtual IArchive& WriteInt64(std::int64_t value) = 0;
    virtual IArchive& WriteUInt64(std::uint64_t value) = 0;
    virtual IArchive& WriteInt32(std::int32_t value) = 0;
    virtual IArchive& WriteUInt32(std::uint32_t value) = 0;
    virtual IArchive& WriteInt16(std::int16_t value) = 0;
    virtual IArchive& WriteUInt16(std::uint16_t value) = 0;
    virtual IArchive& WriteInt8(std::int8_t value) = 0;
    virtual IArchive& WriteUInt8(std::uint8_t value) = 0;
    virtual void WriteBytes(const void* data, std::int32_t count) = 0;

    virtual IArchive& ReadString(std::string& value) = 0;
    virtual IArchive& ReadBool(bool& value) = 0;
    virtual IArchive& ReadDouble(double& value) = 0;
    virtual IArchive& ReadFloat(float& value) = 0;
    virtual IArchive& ReadInt64(std::int64_t& value) = 0;
    virtual IArchive& ReadUInt64(std::uint64_t& value) = 0;
    virtual IArchive& ReadInt32(std::int32_t& value) = 0;
    virtual IArchive& ReadUInt32(std::uint32_t& value) = 0;
    virtual IArchive& ReadInt16(std::int16_t& value) = 0;
    virtual IArchive& ReadUInt16(std::uint16_t& value) = 0;
    virtual IArchive& ReadInt8(std::int8_t& value) = 0;
    virtual IArchive& ReadUInt8(std::uint8_t& value) = 0;
    virtual void ReadBytes(void* buffer, std::int32_t count) = 0;

    // One body for every archive, so all raise the same exception.
    [[noreturn]] void Error(int code, const std::string& text);

protected:
    // Archives live on the stack and are used by reference, never deleted
    // through this interface.
    ~IArchive() = default;
};

// Raises archive error 7 "Unsupported version in <reader>", reader being the
// qualified name of the reading method.
[[noreturn]] void ThrowUnsupportedVersion(IArchive& archive, const char* reader);

class ISerializable
{
public:
    virtual ~ISerializable() = default;
    virtual void serialize_to(IArchive& archive, unsigned flags) const = 0;
    virtual void serialize_from(IArchive& archive) = 0;
};

// MFC's layout of an 8-bit string's length.
void WriteCompactLength(IArchive& archive, std::uint32_t length);
std::uint32_t ReadCompactLength(IArchive& archive);

void WriteCompactString(IArchive& archive, const std::string& value);
void ReadCompactString(IArchive& archive, std::string& value);

// MFC's layout of an element count.
void WriteCompactCount(IArchive& archive, std::uint32_t count);
std::uint32_t ReadCompactCount(IArchive& archive);

void WriteFixedString(IArchive& archive, const std::string& value, std::uint32_t width);

} // namespace Vyk
