#pragma once
// An allocator that leaves elements made without a value default-initialised:
// a byte buffer grown to take bytes about to be written over it (a socket's
// receive) is not zeroed first.
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vyk {

template <class T, class Base = std::allocator<T>>
class DefaultInitAllocator : public Base
{
public:
    template <class U>
    struct rebind
    {
        using other = DefaultInitAllocator<U, typename std::allocator_traits<Base>::template rebind_alloc<U>>;
    };

    using Base::Base;

    template <class U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        std::allocator_traits<Base>::construct(static_cast<Base&>(*this), at, std::forward<Args>(args)...);
    }
};

// Bytes whose growth leaves the new ones unset.
using UninitializedBytes = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;

} // namespace Vyk
