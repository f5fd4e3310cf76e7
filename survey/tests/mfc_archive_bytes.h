/*
 * Stores objects into byte vectors and loads them back through an MFC archive over a memory file.
 * StoreWith and LoadWith take a callback, and the templates pass them the object's Serialize,
 * which serves both directions.
 */
#pragma once
// Test helpers: MFC archives of objects into byte vectors and back.
#include "platform/mfc/carchive.h"
#include "platform/mfc/cexception.h"
#include "platform/mfc/cmemfile.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace survey_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes StoreWith(const std::function<void(CArchive&)>& store)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        store(ar);
        // Close flushes the buffered data into the file; before it the length would be too short.
        ar.Close();
    }
    const auto length = static_cast<std::size_t>(file.GetLength());
    // Detach gives up the file's buffer, so it must be freed here, after the copy.
    BYTE* data = file.Detach();
    Bytes bytes(data, data + length);
    std::free(data);
    return bytes;
}

template <class T>
Bytes StoreOf(T& object)
{
    return StoreWith([&](CArchive& ar) { object.Serialize(ar); });
}

inline void LoadWith(const Bytes& bytes, const std::function<void(CArchive&)>& load)
{
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    load(ar);
}

template <class T>
void LoadFrom(const Bytes& bytes, T& object)
{
    LoadWith(bytes, [&](CArchive& ar) { object.Serialize(ar); });
}

struct ArchiveFailure
{
    int cause = 0;  // 0: nothing was thrown
    std::string text;
};

inline ArchiveFailure LoadFailure(const Bytes& bytes, const std::function<void(CArchive&)>& load)
{
    try {
        LoadWith(bytes, load);
        return {};
    } catch (CArchiveException* e) {
        ArchiveFailure failure{e->m_cause, e->m_strFileName.GetString()};
        // MFC throws by pointer, so cause and text are copied before Delete destroys them.
        e->Delete();
        return failure;
    }
}

} // namespace survey_test
