/*
 * Passes a message line to the receiver a program has installed or, without one, to the logger
 * with a severity taken from the line's tag. One receiver serves the whole process, and one mutex
 * guards both replacing and copying it.
 */
#include "core/program_messages.h"

#include "core/vlog.h"
#include "platform/win/never_destroyed.h"

#include <mutex>

namespace program_messages_detail {

// Never destroyed: a detached thread may still say something while the exit
// handlers run.
std::mutex& Lock()
{
    static win::NeverDestroyed<std::mutex> lock;
    return *lock;
}

Vyk::ProgramMessageReceiver& Receiver()
{
    static win::NeverDestroyed<Vyk::ProgramMessageReceiver> receiver;
    return *receiver;
}

int SeverityOf(const std::string& line)
{
    // A line with neither of these two tags counts as information.
    if (line.starts_with("[E]"))
        return VLog::Error;
    if (line.starts_with("[W]"))
        return VLog::Warning;
    return VLog::Info;
}

} // namespace program_messages_detail

namespace Vyk {

void SetProgramMessageReceiver(ProgramMessageReceiver receiver)
{
    std::lock_guard guard(program_messages_detail::Lock());
    program_messages_detail::Receiver() = std::move(receiver);
}

void AddProgramMessage(const std::string& line)
{
    ProgramMessageReceiver receiver;
    {
        std::lock_guard guard(program_messages_detail::Lock());
        // Only the copy is made under the lock. The receiver may therefore add messages or install
        // another receiver itself without blocking on the mutex, but a call already under way can
        // still reach the old receiver after a replacement.
        receiver = program_messages_detail::Receiver();
    }
    if (receiver)
        receiver(line);
    else
        VLog::Write(0, program_messages_detail::SeverityOf(line), line);
}

} // namespace Vyk
