/*
 * Reads and writes definitions of four integers, and lists of them, as little-endian bytes on a
 * CFile. A list read takes the list version and the count, checks the count against the bytes
 * left, then hands each element's version to ReadFields, which the single read uses too and which
 * decides how many integers follow. A short read ends in ReadExactly as an exception. Writing has
 * no choice of form: it stores list version 2 and element version 1, so what it writes must be
 * read with hasVersion set.
 */
#include "projdb/output_defs.h"

#include "platform/mfc/cexception.h"
#include "projdb/record_bytes.h"

#include <cstdint>

namespace output_defs_detail {

inline constexpr std::uint8_t kListVersion = 2;
inline constexpr std::uint8_t kElementVersion = 1;
// The least a definition takes in the file: its three int32 without element
// versions; with them, its version byte (an unknown version reads no more).
inline constexpr ULONGLONG kLeastBytesUnversioned = 12;
inline constexpr ULONGLONG kLeastBytesVersioned = 1;

// CFile::Read reports the end of the file by a smaller count, not by an exception. Comparing the
// count here lets the callers take their bytes as complete.
void ReadExactly(CFile& file, void* target, UINT count)
{
    if (file.Read(target, count) != count)
        AfxThrowFileException(CFileException::endOfFile, -1, file.GetFilePath());
}

std::uint8_t ReadByte(CFile& file)
{
    std::uint8_t value = 0;
    ReadExactly(file, &value, 1);
    return value;
}

std::int32_t ReadInt(CFile& file)
{
    std::uint8_t bytes[4] = {};
    ReadExactly(file, bytes, 4);
    return Vyk::RecordBytes::ReadInt32(bytes, 0);
}

void WriteInt(CFile& file, std::int32_t value)
{
    std::uint8_t bytes[4] = {};
    Vyk::RecordBytes::WriteInt32(bytes, 0, value);
    file.Write(bytes, 4);
}

// The fields of one definition of the element version.
void ReadFields(CFile& file, COutputDef& definition, std::uint8_t version)
{
    if (version > 1)
        return;
    definition.Key = ReadInt(file);
    definition.Value1 = ReadInt(file);
    definition.Value2 = ReadInt(file);
    // Version 0 stores no Value3. Setting it to 0 keeps a reused element from retaining its
    // earlier value.
    definition.Value3 = version == 1 ? ReadInt(file) : 0;
}

} // namespace output_defs_detail

COutputDef& COutputDef::operator=(const COutputDef& other)
{
    if (this != &other) {
        Key = other.Key;
        Value1 = other.Value1;
        Value2 = other.Value2;
        Value3 = other.Value3;
    }
    return *this;
}

bool COutputDef::operator==(const COutputDef& other) const
{
    return this == &other ||
           (Key == other.Key && Value1 == other.Value1 && Value2 == other.Value2 && Value3 == other.Value3);
}

void COutputDef::Clear()
{
    Key = Value1 = Value2 = Value3 = 0;
}

void COutputDef::Read(CFile& file, bool hasVersion)
{
    const std::uint8_t version = hasVersion ? output_defs_detail::ReadByte(file) : 0;
    output_defs_detail::ReadFields(file, *this, version);
}

void COutputDef::Write(CFile& file) const
{
    const std::uint8_t version = output_defs_detail::kElementVersion;
    file.Write(&version, 1);
    output_defs_detail::WriteInt(file, Key);
    output_defs_detail::WriteInt(file, Value1);
    output_defs_detail::WriteInt(file, Value2);
    output_defs_detail::WriteInt(file, Value3);
}

COutputDef* COutputDefList::Find(std::int32_t key)
{
    // Searches in list order, so of two definitions with the same key the first wins. The pointer
    // leads into the array's own storage: don't keep it across a change of the list's size.
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        if (ElementAt(i).Key == key)
            return &ElementAt(i);
    }
    return nullptr;
}

const COutputDef* COutputDefList::Find(std::int32_t key) const
{
    return const_cast<COutputDefList*>(this)->Find(key);
}

void COutputDefList::CopyFrom(const COutputDefList& other)
{
    if (&other == this)
        return;
    SetSize(other.GetSize());
    for (INT_PTR i = 0; i < other.GetSize(); ++i)
        ElementAt(i) = other.GetAt(i);
}

bool COutputDefList::operator==(const COutputDefList& other) const
{
    if (&other == this)
        return true;
    if (GetSize() != other.GetSize())
        return false;
    // Compares position by position: the same definitions in another order make the lists unequal.
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        if (GetAt(i) != other.GetAt(i))
            return false;
    }
    return true;
}

int COutputDefList::Read(CFile& file, bool hasVersion)
{
    using namespace output_defs_detail;
    // Versions 0 and 1 both have elements without a version byte; they differ only in whether this
    // byte was in the stream.
    const std::uint8_t listVersion = hasVersion ? ReadByte(file) : 0;
    const std::int32_t count = ReadInt(file);
    if (count < 0)
        AfxThrowInvalidArgException();
    if (count == 0) {
        RemoveAll();
        return 0;
    }
    // The count comes from the file: it may not size the array beyond what
    // the bytes still there can hold.
    const bool elementVersions = listVersion >= 2;
    const ULONGLONG length = file.GetLength();
    const ULONGLONG position = file.GetPosition();
    const ULONGLONG left = length > position ? length - position : 0;
    const ULONGLONG least = elementVersions ? kLeastBytesVersioned : kLeastBytesUnversioned;
    // With 30 bytes left and no element versions, 30 / 12 allows 2 definitions, so a count of 3 is
    // refused. Dividing the bytes, not multiplying the count, rules out overflow.
    if (static_cast<ULONGLONG>(count) > left / least)
        AfxThrowInvalidArgException();
    SetSize(count);
    for (INT_PTR i = 0; i < count; ++i) {
        const std::uint8_t version = elementVersions ? ReadByte(file) : 0;
        ReadFields(file, ElementAt(i), version);
    }
    return count;
}

int COutputDefList::Write(CFile& file) const
{
    const std::uint8_t version = output_defs_detail::kListVersion;
    file.Write(&version, 1);
    output_defs_detail::WriteInt(file, static_cast<std::int32_t>(GetSize()));
    for (INT_PTR i = 0; i < GetSize(); ++i)
        GetAt(i).Write(file);
    return static_cast<int>(GetSize());
}
