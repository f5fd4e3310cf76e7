// A session archive as another program of the suite publishes it (schemas 5
// to 8): loaded as a reader loads it, used, and stored again. Loading may
// normalise once (a load without the line group keeps the main-line
// descriptors as they were); after that, storing and loading again must give
// the same bytes, so that no archive turns into one that reads differently.
#include "core/mfc_archive_wrapper.h"
#include "survey/session.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes StoredOrTrap(CSession& session)
{
    CByteArray bytes;
    session.m_nContents = CSession::CONTENTS_ALL;
    if (!StoreObjectToByteArray(bytes, session, 4096) || session.SerializeFailed())
        __builtin_trap();
    return Bytes(bytes.GetData(), bytes.GetData() + bytes.GetSize());
}

Bytes ReloadedOrTrap(const Bytes& stored)
{
    CByteArray bytes;
    bytes.SetSize(static_cast<INT_PTR>(stored.size()));
    std::memcpy(bytes.GetData(), stored.data(), stored.size());
    CSession session;
    if (!LoadObjectFromByteArray(session, bytes) || session.SerializeFailed())
        __builtin_trap();
    return StoredOrTrap(session);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CByteArray input;
    input.SetSize(static_cast<INT_PTR>(size));
    if (size != 0)
        std::memcpy(input.GetData(), data, size);
    CSession session;
    if (!LoadObjectFromByteArray(session, input))
        return 0;

    session.UpdateSelection();
    session.GetActiveLine();
    session.GetActiveLineName();
    session.CheckSelectionBearings();
    session.GetAreaRuleLineNames(", ");
    CSession copy;
    copy = session;

    const Bytes first = StoredOrTrap(copy);
    const Bytes second = ReloadedOrTrap(first);
    if (ReloadedOrTrap(second) != second)
        __builtin_trap();
    return 0;
}
