#pragma once
// The description (name) of a thread of this process, as UTF-8. The OS keeps
// only 15 characters; the whole name is kept by the kernel layer.
#include "platform/win/win_types.h"

#include <string>

// Empty when the thread has no name or does not exist.
std::string GetThreadName(DWORD threadId);
// Throws the UTF-8 converter's errors for a name that is no UTF-8.
bool SetThreadName(DWORD threadId, const std::string& name);
