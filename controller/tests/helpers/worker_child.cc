// Child program of the worker tests, started under the names of the proxy and
// the display programs. It logs its arguments and every command it gets (with
// the block count of its settings buffer) to the file named by
// VYK_WORKER_CHILD_LOG, one line at a time, and acknowledges each command.
// After CMD_EXIT it logs "<id> ended" and ends with 0. The id is the title
// (first argument), or the program's file name without one.
// VYK_WORKER_CHILD_HANG=<id>: that child ignores CMD_EXIT.
// VYK_WORKER_CHILD_SILENT=<id>: that child acknowledges nothing.
// VYK_WORKER_CHILD_LINGER=<id>: that child acknowledges CMD_EXIT and ends
// only at its next command, as a display that takes its time to close.
#include "ipc/child_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace worker_child {

int g_log = -1;

void LogLine(const std::string& line)
{
    const std::string text = line + "\n";
    if (g_log >= 0) {
        [[maybe_unused]] const auto written = ::write(g_log, text.data(), text.size());
    }
}

bool EnvironmentNames(const char* variable, const std::string& id)
{
    const char* value = std::getenv(variable);
    return value != nullptr && id == value;
}

std::uint32_t SettingsBlockCount(CChildProcess& child)
{
    CNamedIpcBuffer* buffer = child.GetSettingsBuffer();
    if (buffer == nullptr || !buffer->Lock())
        return 0;
    const std::uint32_t count = buffer->Buffer().GetBlockCount();
    buffer->Unlock();
    return count;
}

} // namespace worker_child

int main(int argc, char** argv)
{
    if (const char* path = std::getenv("VYK_WORKER_CHILD_LOG"))
        worker_child::g_log = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const char* prefix = std::getenv("Prefix");
    std::string program = argv[0];
    program = program.substr(program.find_last_of('/') + 1);
    const std::string id = argc > 1 ? argv[1] : program;
    worker_child::LogLine(id + " start " + (prefix ? prefix : "-") + " argc " + std::to_string(argc));
    for (int i = 0; i < argc; ++i)
        worker_child::LogLine(id + " arg" + std::to_string(i) + " [" + argv[i] + "]");
    if (prefix == nullptr)
        return 90;
    CChildProcess child{CString(prefix)};
    const bool hang = worker_child::EnvironmentNames("VYK_WORKER_CHILD_HANG", id);
    const bool silent = worker_child::EnvironmentNames("VYK_WORKER_CHILD_SILENT", id);
    const bool linger = worker_child::EnvironmentNames("VYK_WORKER_CHILD_LINGER", id);
    bool closing = false;
    for (;;) {
        if (!child.IsEventSignalled(EVT_NEW_SETTINGS, 10))
            continue;
        const eChildCommands command = child.ReadCommand();
        child.ResetEvent(EVT_NEW_SETTINGS);
        worker_child::LogLine(id + " " + GetChildCommandName(command).GetString() + " blocks " +
                              std::to_string(worker_child::SettingsBlockCount(child)));
        if (silent || (hang && command == CMD_EXIT))
            continue;
        child.SignalEvent(EVT_SETTINGS_READ);
        if (command == CMD_EXIT && linger && !closing) {
            closing = true;
            continue;
        }
        if (command == CMD_EXIT || closing) {
            child.SignalEvent(EVT_CLOSE);
            worker_child::LogLine(id + " ended");
            return 0;
        }
    }
}
