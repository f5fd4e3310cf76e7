/*
 * Stores an object to bytes and loads it back through an MFC archive, and builds archive bytes by
 * hand for loads that should fail or need exact input.
 */
#pragma once
// Store an object into bytes through an MFC archive, and load it back.
#include "platform/mfc/carchive.h"
#include "platform/mfc/cmemfile.h"

#include <cstring>
#include <vector>

template <class T>
std::vector<BYTE> StoreToBytes(T& object)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<std::size_t>(file.GetLength()));
    // Storing leaves the position at the end, where Read would find nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// The bytes are taken by value because the file needs a writable buffer.
template <class T>
void LoadFromBytes(T& object, std::vector<BYTE> bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
}

// The cause and text of the archive exception a load raises; -1 when none.
template <class T>
int LoadCause(T& object, const std::vector<BYTE>& bytes, CString* text = nullptr)
{
    try {
        LoadFromBytes(object, bytes);
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        if (text) *text = e->m_strFileName;
        e->Delete();
        return cause;
    }
    return -1;
}

// Appends the value as it lies in memory, so the argument's type sets the width: an int adds four
// bytes, a BYTE one.
template <class V>
void PutValue(std::vector<BYTE>& bytes, V value)
{
    const auto* p = reinterpret_cast<const BYTE*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

// Uses the short string form, one length byte and then the characters, so the text must stay under
// 255 characters.
inline void PutText(std::vector<BYTE>& bytes, const char* text)
{
    const auto n = static_cast<BYTE>(std::strlen(text));
    bytes.push_back(n);
    bytes.insert(bytes.end(), text, text + n);
}
