#pragma once
// Counts the global allocations made while an allocation_window lives; the
// counting operator new comes from counting_operator_new.h, which exactly
// one .cpp of the test program includes.
#include <atomic>
#include <cstdlib>

namespace Vyk::test_allocations {

inline std::atomic<bool> counting{false};
inline std::atomic<long> allocations{0};

inline void* CountedAllocation(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

// Counts the allocations made while it lives.
class allocation_window
{
public:
    allocation_window()
    {
        allocations = 0;
        counting = true;
    }
    ~allocation_window() { counting = false; }
    allocation_window(const allocation_window&) = delete;
    allocation_window& operator=(const allocation_window&) = delete;
    long count() const { return allocations.load(); }
};

} // namespace Vyk::test_allocations
