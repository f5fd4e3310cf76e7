#pragma once
// Named shared memory, mutexes, semaphores and events with the Windows
// semantics the suite relies on. Objects are named as the suite names them
// (see object_name.h for the POSIX names); an empty name makes a private
// object. Each function sets the last error (GetLastError) as Windows does:
// the Create functions leave ERROR_ALREADY_EXISTS when they opened an
// existing object.
#include "platform/kernel/kernel_types.h"
#include "platform/kernel/object_name.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vyk::kernel {

// Shared memory of the size, zero-filled when new; an existing object keeps
// its own size and content.
HANDLE CreateFileMapping(ULONGLONG size, std::string_view name);
HANDLE OpenFileMapping(std::string_view name);
// As CreateFileMapping, but an existing mapping that no process holds any
// more keeps its size and content instead of starting afresh: for data whose
// last holder died, or kept it on closing (SetFileMappingRetention), after
// making it while others still point at it.
HANDLE CreateFileMappingKeepingContent(ULONGLONG size, std::string_view name);
// Maps the whole object; the view stays valid after CloseHandle of the mapping.
void* MapViewOfFile(HANDLE mapping);
BOOL UnmapViewOfFile(const void* view);
ULONGLONG GetFileMappingSize(HANDLE mapping);

// Asked when this handle of a named mapping closes and no other handle, in
// any process, holds the mapping (in the closing thread, while no other
// process can open or close it): true keeps the mapping, unheld, with its
// size and content, for an opener that keeps content; false, or none set,
// removes it as usual.
BOOL SetFileMappingRetention(HANDLE mapping, std::function<bool()> keep);
// Copies the first bytes of the named mapping while a process holds it,
// without becoming one of its holders: FALSE when it is absent, unheld or
// shorter than `size`.
BOOL ReadHeldFileMapping(std::string_view name, void* destination, std::size_t size);

// Removes the mapping of that name when no process holds it any more (it was
// left by a process that died holding it last); a held one stays.
void RemoveStaleFileMapping(std::string_view name);
// Removes every named object of the current namespace that no process holds
// any more (of any kind; listed from /dev/shm), except those keep() asks to
// keep. keep() is asked while no other process can open or close the object;
// one being opened or closed is waited for. Returns how many were removed;
// never fails (a name that cannot be removed stays).
std::size_t RemoveStaleObjects(const std::function<bool(ObjectKind, const std::string&)>& keep);

// Robust, recursive mutexes with thread ownership: a wait on a mutex whose
// owner ended without releasing it returns WAIT_ABANDONED and owns it.
HANDLE CreateMutex(bool initialOwner, std::string_view name);
HANDLE OpenMutex(std::string_view name);
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateSemaphore(LONG initialCount, LONG maximumCount, std::string_view name);
HANDLE OpenSemaphore(std::string_view name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);
// A semaphore of maximum count 1 records who took it: the taker's process id,
// or a label a holder put in its place (0 while free, 0xFFFFFFFF when it was
// created taken). Neither is an owner: any process may release it.
DWORD GetSemaphoreHolder(HANDLE semaphore);
// The start time (see GetProcessStartTime) of the process that took such a
// semaphore; 0 when it is free, holds a label, or its taker did not record it yet.
ULONGLONG GetSemaphoreHolderStart(HANDLE semaphore);
// Replaces the holder of such a semaphore when it is still `expected`;
// replacing it by 0 frees the semaphore (for a holder that ended without
// releasing it). FALSE when the holder was another.
BOOL ExchangeSemaphoreHolder(HANDLE semaphore, DWORD expected, DWORD replacement);

HANDLE CreateEvent(bool manualReset, bool initialState, std::string_view name);
HANDLE OpenEvent(std::string_view name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Waits on CLOCK_MONOTONIC. Results: WAIT_OBJECT_0 (+ index), WAIT_ABANDONED
// (+ index), WAIT_TIMEOUT, WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, bool waitAll, DWORD milliseconds);

BOOL CloseHandle(HANDLE object);

} // namespace vyk::kernel
