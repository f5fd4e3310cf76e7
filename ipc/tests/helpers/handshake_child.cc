// Child program of the handshake tests. "answer": takes every command and
// acknowledges it, ending after CMD_EXIT with the last command as exit code
// (plus 100 when a command record had anything but zeros in bytes 4 to 39).
// It sets EVT_CLOSE before it ends, as a display program does; CMD_STOP asks
// it to end by itself, as when its user closes it.
// "silent": attaches, says so with EVT_UPDATE_READY, and never answers.
#include "ipc/child_process.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

bool RecordTailIsZero(CChildProcess& child)
{
    CNamedIpcBuffer* buffer = child.GetSettingsBuffer();
    if (!buffer->Lock())
        return true;
    const std::uint8_t* record = buffer->Buffer().ReadRecord(0, 0);
    bool zero = true;
    for (int i = 4; i < 40; ++i)
        zero = zero && record[i] == 0;
    buffer->Unlock();
    return zero;
}

} // namespace

int main(int argc, char** argv)
{
    const char* prefix = std::getenv("Prefix");
    if (!prefix)
        return 90;
    CChildProcess child{CString(prefix)};
    if (argc > 1 && std::strcmp(argv[1], "silent") == 0) {
        child.SignalEvent(EVT_UPDATE_READY); // attached
        for (;;)
            ::pause();
    }
    bool clean = true;
    for (;;) {
        if (!child.IsEventSignalled(EVT_NEW_SETTINGS, 10))
            continue;
        clean = RecordTailIsZero(child) && clean;
        const eChildCommands command = child.ReadCommand();
        child.ResetEvent(EVT_NEW_SETTINGS);
        child.SignalEvent(EVT_SETTINGS_READ);
        if (command == CMD_EXIT || command == CMD_STOP) {
            child.SignalEvent(EVT_CLOSE);
            return clean ? command : 100 + command;
        }
    }
}
