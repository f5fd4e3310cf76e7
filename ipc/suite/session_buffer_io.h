#pragma once
// The survey session in "CTRL_SESSION_BUFFER": published whole (every group
// of its archive) and read back only when it was published again.
#include "ipc/suite/session_buffer.h"
#include "survey/session.h"

// Opens the buffer as owner when needed; 1 when the session was published,
// 0 when the buffer cannot be opened or the session's archive failed part-way.
int WriteSession(SessionBuffer& buffer, CSession& session);

// True with changed true when a session was published since the last read
// and loaded whole. True with changed false and the session untouched when
// nothing was published since. False with changed false while nothing can be
// read, and when the published session's load failed part-way (the session
// then holds what was read up to the failure; the same publication is not
// read again). Exceptions of the session's line archives pass to the caller.
bool ReadSession(SessionBuffer& buffer, CSession& session, bool* changed = nullptr);
