// A session archive as another program of the suite publishes it (schemas 5
// to 8): loaded as a reader loads it, used, and stored again. Loading may
// normalise once (a load without the line group keeps the main-line
// descriptors as they were); after that, storing and loading again must keep
// the session, so that no archive turns into one that reads differently. The
// line-file map is compared by its entries: a hash map's order of iteration
// (and so of storing) depends on the order its entries arrived in.
#include "core/mfc_archive_wrapper.h"
#include "survey/session.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using LineFiles = std::vector<std::pair<std::string, std::int64_t>>;

struct StoredSession
{
    Bytes whole;         // as a writer stores it
    Bytes withoutFiles;  // the same without its line-file map
    LineFiles files;     // the map's entries, sorted
};

Bytes StoreOrTrap(CSession& session)
{
    CByteArray bytes;
    session.m_nContents = CSession::CONTENTS_ALL;
    if (!StoreObjectToByteArray(bytes, session, 4096) || session.SerializeFailed())
        __builtin_trap();
    return Bytes(bytes.GetData(), bytes.GetData() + bytes.GetSize());
}

StoredSession Store(CSession& session)
{
    StoredSession stored;
    stored.whole = StoreOrTrap(session);
    for (const auto* pair = session.m_LineFiles.PGetFirstAssoc(); pair != nullptr;
         pair = session.m_LineFiles.PGetNextAssoc(pair))
        stored.files.emplace_back(std::string(pair->key.GetString(), static_cast<std::size_t>(pair->key.GetLength())),
                                  pair->value.GetTime());
    std::sort(stored.files.begin(), stored.files.end());
    session.m_LineFiles.RemoveAll();
    stored.withoutFiles = StoreOrTrap(session);
    return stored;
}

StoredSession ReloadOrTrap(const Bytes& whole)
{
    CByteArray bytes;
    bytes.SetSize(static_cast<INT_PTR>(whole.size()));
    std::memcpy(bytes.GetData(), whole.data(), whole.size());
    CSession session;
    if (!LoadObjectFromByteArray(session, bytes) || session.SerializeFailed())
        __builtin_trap();
    return Store(session);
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

    const StoredSession first = Store(copy);
    const StoredSession second = ReloadOrTrap(first.whole);
    const StoredSession third = ReloadOrTrap(second.whole);
    if (third.withoutFiles != second.withoutFiles || third.files != second.files)
        __builtin_trap();
    return 0;
}
