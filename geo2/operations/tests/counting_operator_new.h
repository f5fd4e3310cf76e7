#pragma once
// Global operator new and delete (plain, array and nothrow forms) that count
// over malloc and free while an allocation_window lives, for the tests that
// show a per-point path allocates nothing. Replacement functions cannot be
// inline: include this header in exactly one .cpp of a test program. The
// aligned forms stay the runtime's, paired as they come, which keeps the
// sanitizers' checks whole.
#include "geo2/operations/tests/allocation_window.h"

#include <cstdlib>
#include <new>

void* operator new(std::size_t size)
{
    if (void* p = Vyk::test_allocations::CountedAllocation(size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    if (void* p = Vyk::test_allocations::CountedAllocation(size))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Vyk::test_allocations::CountedAllocation(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Vyk::test_allocations::CountedAllocation(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
