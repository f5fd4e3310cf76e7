#pragma once
// Shared pieces of the collection classes: POSITION for list and map
// iteration, element comparison, key hashing and element archiving. A class
// used as a CMap key may specialise HashKey for its ARG_KEY type, as the
// older code does.
#include "platform/mfc/carchive.h"
#include "platform/mfc/cexception.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

// An opaque iteration position; nullptr means "no more elements".
struct VykPosition;
using POSITION = VykPosition*;

template <class TYPE, class ARG_TYPE>
bool CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2)
{
    return *pElement1 == *pElement2;
}

inline UINT HashString(std::string_view text)
{
    UINT nHash = 0;
    for (const char c : text)
        nHash = nHash * 33 + static_cast<unsigned char>(c);
    return nHash;
}

// Text keys (CString, std::string, char pointers) hash their characters;
// other pointers their address.
template <class ARG_KEY>
UINT HashKey(ARG_KEY key)
{
    using Key = std::remove_cvref_t<ARG_KEY>;
    if constexpr (std::is_same_v<Key, CString>)
        return HashString(key.View());
    else if constexpr (std::is_same_v<Key, std::string>)
        return HashString(key);
    else if constexpr (std::is_same_v<Key, const char*> || std::is_same_v<Key, char*>)
        return HashString(key ? std::string_view(key) : std::string_view());
    else if constexpr (std::is_pointer_v<Key>)
        return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(key) >> 4);
    else if constexpr (std::is_enum_v<Key>)
        return static_cast<UINT>(key);
    else if constexpr (std::is_integral_v<Key>)
        return static_cast<UINT>(static_cast<std::uint64_t>(key) ^ (static_cast<std::uint64_t>(key) >> 32));
    else if constexpr (std::is_floating_point_v<Key>)
        return HashString(std::string_view(reinterpret_cast<const char*>(&key), sizeof key));
    else
        static_assert(!sizeof(Key), "specialise HashKey for this key type");
}

// How a collection archives its elements: plain data and types with archive
// operators through SerializeElements; CObject-derived values through their
// own Serialize; anything else cannot be archived and throws
// CNotSupportedException rather than writing raw object bytes.
template <class TYPE>
void SerializeCollectionElements(CArchive& ar, TYPE* pElements, INT_PTR nCount)
{
    constexpr bool kArchivable = std::is_trivially_copyable_v<TYPE> || requires(CArchive& a, TYPE& t) {
        a << t;
        a >> t;
    };
    if constexpr (kArchivable)
        SerializeElements<TYPE>(ar, pElements, nCount);
    else if constexpr (std::is_base_of_v<CObject, TYPE>)
        for (INT_PTR i = 0; i < nCount; ++i)
            pElements[i].Serialize(ar);
    else if (nCount > 0)
        AfxThrowNotSupportedException();
}
