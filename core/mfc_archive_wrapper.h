#pragma once
// Vyk::IArchive over an MFC CArchive, so that objects serialised the older
// way can embed newer ones in the same stream. Numbers keep the widths and
// byte order of the byte-vector archive; strings take MFC's string layout.
// Short reads raise MFC's own CArchiveException* (end of file), as does any
// read of a storing or write of a loading archive.
#include "core/serializable.h"
#include "platform/mfc/carchive.h"
#include "platform/mfc/carray.h"

namespace Vyk {

class MFCArchiveWrapper : public IArchive
{
public:
    explicit MFCArchiveWrapper(CArchive& archive) : m_archive(&archive) {}

    IArchive& WriteString(const std::string& value) override;
    IArchive& WriteBool(bool value) override { return Put(value); }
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
    IArchive& ReadBool(bool& value) override { return Get(value); }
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
    // Raises the end-of-file exception when fewer bytes are left than asked.
    void ReadBytes(void* buffer, std::int32_t count) override;

private:
    template <typename T> IArchive& Put(T value)
    {
        *m_archive << value;
        return *this;
    }
    template <typename T> IArchive& Get(T& value)
    {
        *m_archive >> value;
        return *this;
    }

    CArchive* m_archive;
};

} // namespace Vyk

// Archive a whole MFC object into a byte array and back, through a memory
// file on the array. Every exception is caught and gives false.
bool StoreObjectToByteArray(CByteArray& array, CObject& object, UINT growBytes);
bool LoadObjectFromByteArray(CObject& object, CByteArray& array);
