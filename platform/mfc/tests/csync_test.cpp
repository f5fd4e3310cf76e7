/*
 * Checks that the critical section is recursive for its owner, shuts out other threads, and is
 * released by the scoped lock. Exclusion has to be tried from a second thread, because the owning
 * thread would simply be let in again.
 */
#include "platform/mfc/csync.h"

#include <gtest/gtest.h>

#include <future>

namespace
{
// Whether another thread gets the lock within the time-out.
bool OtherThreadLocks(CCriticalSection& cs, DWORD timeout)
{
    // The launch policy forces a real thread, and get waits for its answer. The scoped lock ends
    // inside that thread, so a successful try leaves the section free.
    return std::async(std::launch::async, [&] {
               CSingleLock lock(&cs);
               return lock.Lock(timeout) == TRUE;
           })
        .get();
}

TEST(CCriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    CCriticalSection cs;
    ASSERT_TRUE(cs.Lock());
    ASSERT_TRUE(cs.Lock(0)) << "the owner may lock again";
    EXPECT_FALSE(OtherThreadLocks(cs, 20));
    cs.Unlock();
    EXPECT_FALSE(OtherThreadLocks(cs, 20)) << "still held once";
    cs.Unlock();
    EXPECT_TRUE(OtherThreadLocks(cs, 1000));
}

TEST(CSingleLock, UnlocksInItsDestructor)
{
    CCriticalSection cs;
    {
        CSingleLock lock(&cs, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_FALSE(OtherThreadLocks(cs, 20));
        EXPECT_TRUE(lock.Unlock());
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_TRUE(OtherThreadLocks(cs, 1000));
        EXPECT_TRUE(lock.Lock());
        EXPECT_TRUE(lock.Lock()) << "locking a held lock again does not count twice";
    }
    // The destructor unlocks once; had the repeated Lock counted twice, this would time out.
    EXPECT_TRUE(OtherThreadLocks(cs, 1000));
}

TEST(CSingleLock, WorksThroughTheBaseClass)
{
    CCriticalSection cs;
    CSyncObject* pObject = &cs;
    CSingleLock lock(pObject);
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(lock.Lock(100));
    EXPECT_TRUE(cs.IsKindOf(RUNTIME_CLASS(CSyncObject)));
}
} // namespace
