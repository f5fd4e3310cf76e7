#pragma once
// Test support: runs archive code over a memory file and hands back the
// bytes, loads bytes back, and builds archive bytes by hand.
#include "platform/mfc/carchive.h"
#include "platform/mfc/cexception.h"
#include "platform/mfc/cmemfile.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace archive_test
{
using Bytes = std::vector<BYTE>;

inline Bytes Store(const std::function<void(CArchive&)>& write, int nBufSize = 4096)
{
    CMemFile file(64);
    CArchive ar(&file, CArchive::store, nBufSize);
    write(ar);
    ar.Close();
    const auto length = static_cast<size_t>(file.GetLength());
    BYTE* data = file.Detach();
    Bytes bytes(data, data + length);
    std::free(data);
    return bytes;
}

template <class T>
Bytes StoreOf(T& object)
{
    return Store([&](CArchive& ar) { object.Serialize(ar); });
}

// A loading archive over a copy of the bytes; the file must outlive the archive.
struct Loader
{
    explicit Loader(const Bytes& bytes, int nBufSize = 4096)
        : data(bytes.empty() ? Bytes{0} : bytes),
          file(data.data(), static_cast<UINT>(bytes.size())),
          ar(&file, CArchive::load, nBufSize)
    {
    }
    Bytes data;
    CMemFile file;
    CArchive ar;
};

inline void LoadWith(const Bytes& bytes, const std::function<void(CArchive&)>& load)
{
    Loader in(bytes);
    load(in.ar);
}

template <class T>
void LoadFrom(const Bytes& bytes, T& object)
{
    LoadWith(bytes, [&](CArchive& ar) { object.Serialize(ar); });
}

// The cause and file text of the archive exception a load raised.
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
        e->Delete();
        return failure;
    }
}

template <class T>
ArchiveFailure LoadFailureOf(const Bytes& bytes, T& object)
{
    return LoadFailure(bytes, [&](CArchive& ar) { object.Serialize(ar); });
}

// Appends a value's bytes as the archive writes them (little-endian host).
template <class V>
void PutValue(Bytes& bytes, V value)
{
    const auto* p = reinterpret_cast<const BYTE*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

// Appends a short string as the archive writes it: one length byte, the text.
inline void PutText(Bytes& bytes, const char* text)
{
    const auto n = static_cast<BYTE>(std::strlen(text));
    bytes.push_back(n);
    bytes.insert(bytes.end(), text, text + n);
}
} // namespace archive_test
