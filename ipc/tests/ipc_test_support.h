#pragma once
// Shared pieces of the IPC tests: a fresh namespace per test and forked processes.
#include "ipc/named_ipc_buffer.h"
#include "platform/kernel/tests/kernel_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sys/mman.h>

namespace Vyk::testing {

using vyk::kernel::testing::Fork;
using vyk::kernel::testing::FreshNamespace;
using vyk::kernel::testing::Join;
using vyk::kernel::testing::ObjectsInNamespace;
using vyk::kernel::testing::Signal;

// Memory the test and its forked children share (not a named object).
template <class T>
class SharedScratch
{
public:
    SharedScratch()
        : m_value(static_cast<T*>(::mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE,
                                         MAP_SHARED | MAP_ANONYMOUS, -1, 0)))
    {
        std::memset(static_cast<void*>(m_value), 0, sizeof(T));
    }
    ~SharedScratch() { ::munmap(m_value, sizeof(T)); }
    T& operator*() const { return *m_value; }
    T* operator->() const { return m_value; }

private:
    T* m_value;
};

// The first block of a named buffer as a reader sees it.
struct BlockState
{
    std::int32_t id;
    std::uint32_t size;
    std::uint32_t recordSize;
    std::uint32_t filled;
};

inline BlockState Inspect(const char* name)
{
    CNamedIpcBuffer buffer(name, 0);
    EXPECT_TRUE(buffer.Lock());
    const Vyk::MultiIPCBuffer& b = buffer.Buffer();
    BlockState state{b.GetBlockId(0), b.GetBlockSize(0), b.GetRecordSize(0), b.GetRecordCount(0)};
    buffer.Unlock();
    return state;
}

} // namespace Vyk::testing
