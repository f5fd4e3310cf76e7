#pragma once
// The survey session in "CTRL_SESSION_BUFFER": published whole (every group
// of its archive) and read back only when it was published again.
#include "ipc/suite/session_buffer.h"
#include "survey/session.h"

// Opens the buffer as owner when needed; 1 when the session was published,
// 0 when the buffer cannot be opened or the session's archive failed part-way.
int WriteSession(SessionBuffer& buffer, CSession& session);

// False while nothing can be read. True with changed false and the session
// untouched when nothing was published since the last read. Exceptions of
// the session's line archives pass to the caller.
bool ReadSession(SessionBuffer& buffer, CSession& session, bool* changed = nullptr);
