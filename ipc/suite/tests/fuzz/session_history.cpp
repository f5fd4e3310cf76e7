// A session history archive as the controller publishes it, loaded as the
// display programs load it and used as they use it. Only archive exceptions
// may leave the load.
#include "ipc/suite/session_buffer.h"
#include "ipc/suite/session_history.h"
#include "platform/mfc/cexception.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CByteArray bytes;
    bytes.SetSize(static_cast<INT_PTR>(size));
    if (size != 0)
        std::memcpy(bytes.GetData(), data, size);
    SessionHistory::CHistory history;
    try {
        LoadHistory(history, bytes);
    } catch (CArchiveException* e) {
        e->Delete();
        return 0;
    }
    for (int i = 0; i < 5; ++i)
        history.m_stats.FormatEstimate(i);
    for (const auto* pair = history.m_lines.PGetFirstAssoc(); pair != nullptr;
         pair = history.m_lines.PGetNextAssoc(pair)) {
        double duration = 0;
        double distance = 0;
        double speed = 0;
        pair->value.GetTotals(duration, distance, speed);
        SessionHistory::CMetaData last;
        pair->value.FindLastSurveyed(last);
        pair->value.m_line.GetKey();
    }
    SessionHistory::CHistory copy(history);
    std::vector<std::uint8_t> stored;
    StoreHistory(copy, stored);
    return 0;
}
