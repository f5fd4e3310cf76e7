/*
 * Keeps each client's waiting commands in a queue without duplicates, and treats the batch being
 * sent as one byte sequence though it may lie in several pieces. Every queue method takes the
 * queue's own mutex. Segments without a base use up sendBuffer front to back, so their order is
 * that of the bytes appended there. ResolveSegments must run before the segments are handed to a
 * write.
 */
#include "server/client_sockets.h"

#include "core/time_conversions.h"

#include <algorithm>

namespace client_sockets_detail {

// Modified Julian day of 1970-01-01.
constexpr double kUnixEpochMjd = 40587.0;

} // namespace client_sockets_detail

double CommandContainer::Now()
{
    const CVYKTime now = CurrentLocalTime();
    if (!now.IsValid())
        return 0;
    // Day 40588 with 30 seconds gives (40588 - 40587) * 86400 + 30 = 86430.
    return (now.GetDay() - client_sockets_detail::kUnixEpochMjd) * 86400.0 + now.GetSeconds();
}

bool CommandContainer::Push(std::int32_t command, bool atFront)
{
    std::lock_guard guard(m_queueMutex);
    // A command queued already keeps its place and time, even when it is now asked for at the
    // front.
    const bool queued = std::any_of(m_queue.begin(), m_queue.end(),
                                    [command](const sCommandRecord& record) { return record.command == command; });
    if (queued)
        return false;
    const sCommandRecord record{command, Now()};
    if (atFront)
        m_queue.push_front(record);
    else
        m_queue.push_back(record);
    return true;
}

bool CommandContainer::Pop(sCommandRecord& record)
{
    std::lock_guard guard(m_queueMutex);
    if (m_queue.empty())
        return false;
    record = m_queue.front();
    m_queue.pop_front();
    return true;
}

bool CommandContainer::Front(sCommandRecord& record)
{
    std::lock_guard guard(m_queueMutex);
    if (m_queue.empty())
        return false;
    record = m_queue.front();
    return true;
}

bool CommandContainer::Count()
{
    std::lock_guard guard(m_queueMutex);
    return !m_queue.empty();
}

std::vector<std::int32_t> CommandContainer::Commands()
{
    std::lock_guard guard(m_queueMutex);
    std::vector<std::int32_t> commands;
    for (const auto& record : m_queue)
        commands.push_back(record.command);
    return commands;
}

std::vector<std::uint8_t> CTxClientSocket::MessageBytes() const
{
    if (segments.empty())
        return sendBuffer;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(MessageSize());
    std::size_t inlineAt = 0;
    for (const iovec& segment : segments) {
        const auto* at = static_cast<const std::uint8_t*>(segment.iov_base);
        // With segments of 10 bytes without a base, 100 elsewhere and 4 without a base, sendBuffer
        // gives bytes 0 to 9, then 10 to 13. Once resolved, the same bytes are read through the
        // bases.
        if (at == nullptr) {
            at = sendBuffer.data() + inlineAt;
            inlineAt += segment.iov_len;
        }
        bytes.insert(bytes.end(), at, at + segment.iov_len);
    }
    return bytes;
}

std::size_t CTxClientSocket::MessageSize() const
{
    if (segments.empty())
        return sendBuffer.size();
    std::size_t size = 0;
    for (const iovec& segment : segments)
        size += segment.iov_len;
    return size;
}

void CTxClientSocket::ResolveSegments()
{
    // Counting starts at 0 on each call, so all segments without a base must be resolved in the
    // same call.
    std::size_t inlineAt = 0;
    for (iovec& segment : segments) {
        if (segment.iov_base == nullptr) {
            segment.iov_base = sendBuffer.data() + inlineAt;
            inlineAt += segment.iov_len;
        }
    }
}

void CTxClientSocket::ClearBatch()
{
    // Segments point into the other containers, so all are emptied together.
    sendBuffer.clear();
    segments.clear();
    payloads.clear();
    patched.clear();
    batch.clear();
    batchLogged = 0;
}
