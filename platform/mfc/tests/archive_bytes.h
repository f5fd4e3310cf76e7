#pragma once
// Runs archive code over a memory file and hands back the bytes.
#include "platform/mfc/carchive.h"
#include "platform/mfc/cmemfile.h"

#include <cstdlib>
#include <functional>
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
} // namespace archive_test
