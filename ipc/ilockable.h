#pragma once
// Something that can be locked shared or exclusively, with a time-out in ms.
#include "platform/win/win_types.h"

namespace Vyk {

class ILockable
{
public:
    virtual ~ILockable() = default;
    virtual bool LockExclusive(DWORD timeout) = 0;
    virtual bool LockShared(DWORD timeout) = 0;
    virtual bool Unlock() = 0;
    virtual bool IsLocked() const = 0;
};

} // namespace Vyk
