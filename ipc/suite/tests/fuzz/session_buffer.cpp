// The session and session-history buffers holding whatever another process
// left in their data segment: read as a reader reads them (ReadSession,
// ReadHistory), with only the exceptions their headers name let through.
#include "ipc/suite/session_buffer_io.h"
#include "ipc/tests/fuzz/raw_segment.h"
#include "platform/mfc/cexception.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ipc_fuzz::UseOwnNamespace("session_buffer");
    {
        ipc_fuzz::RawSegmentWriter writer("CTRL_SESSION_BUFFER");
        if (!writer.Fill(data, size))
            return 0;
        SessionBuffer reader;
        CSession session;
        bool changed = false;
        try {
            ReadSession(reader, session, &changed);
        } catch (const Vyk::IArchiveException&) {
            // The session's line archives: documented to pass.
        }
    }
    {
        ipc_fuzz::RawSegmentWriter writer("CTRL_SESSIONHISTORY_BUFFER");
        if (!writer.Fill(data, size))
            return 0;
        SessionHistoryBuffer reader;
        SessionHistory::CHistory history;
        bool changed = false;
        try {
            reader.ReadHistory(history, &changed);
        } catch (CArchiveException* e) {
            e->Delete();
        }
    }
    return 0;
}
