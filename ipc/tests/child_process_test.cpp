/*
 * Tests the command handshake between the parent side and the child side of CChildProcess, which
 * meet through a shared prefix. The parent adds a block to the settings buffer, writes a command
 * into its first record and signals new settings; the child reads the command and signals that it
 * has done so. Some tests keep both sides in this process, with a parent that starts nothing;
 * others start a real child that answers or stays silent. The block has to be there before a
 * command is written.
 */
#include "ipc/child_process.h"
#include "ipc/tests/ipc_test_support.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"

#include <cstdlib>

namespace {

namespace kernel = vyk::kernel;

constexpr DWORD kNoSuchProcess = 0x7FFFFFF0;

class ChildProcessTest : public Vyk::testing::FreshNamespace
{
protected:
    // A parent-side object that starts no process (its parent id runs no process).
    static std::unique_ptr<CChildProcess> Unstarted(int startIndex)
    {
        return std::make_unique<CChildProcess>("unused", kNoSuchProcess, startIndex, 0,
                                               kernel::NORMAL_PRIORITY_CLASS, 0, nullptr);
    }

    static void AddCommandBlock(CChildProcess& parent, UINT recordSize)
    {
        CNamedIpcBuffer* settings = parent.GetSettingsBuffer();
        ASSERT_TRUE(settings->Lock());
        settings->Buffer().AddBlock(127, recordSize * 4, recordSize);
        settings->Unlock();
    }

    static std::unique_ptr<CChildProcess> StartChild(const char* mode)
    {
        // The quotes keep a program path with spaces in it one argument.
        const CString commandLine = CString("\"") + VYK_HANDSHAKE_CHILD + "\" " + mode;
        auto parent = std::make_unique<CChildProcess>(commandLine, kernel::GetCurrentProcessId(), 1, 0,
                                                      kernel::NORMAL_PRIORITY_CLASS, 0, nullptr);
        // ASSERT needs a function returning void, so this only records the failure; callers assert
        // IsStarted again before going on.
        EXPECT_TRUE(parent->IsStarted());
        return parent;
    }
};

TEST(ChildProcessNamesTest, PrefixesAndLogNames)
{
    // 6699 is 0x1A2B, padded to eight hex digits; the index is decimal, padded to four digits but
    // not cut, so 12345 keeps all five.
    EXPECT_STREQ(CChildProcess::FormatPrefix(6699, 3).GetString(), "00001A2B_0003");
    EXPECT_STREQ(CChildProcess::FormatPrefix(6699, 12345).GetString(), "00001A2B_12345");
    EXPECT_STREQ(GetChildCommandName(CMD_EXIT).GetString(), "CMD_EXIT");
    EXPECT_STREQ(GetChildCommandName(17).GetString(), "CMD unknown");
    EXPECT_STREQ(GetIpcEventName(EVT_SETTINGS_READ).GetString(), "EVT_SETTINGS_READ");
    EXPECT_STREQ(GetIpcEventName(6).GetString(), "EVT unknown");
}

TEST_F(ChildProcessTest, EachSideIsRefusedTheOtherSidesEvents)
{
    auto parent = Unstarted(7);
    EXPECT_FALSE(parent->IsStarted());
    CChildProcess child(parent->GetPrefix());
    EXPECT_EQ(parent->SignalEvent(EVT_SETTINGS_READ), 0);
    EXPECT_EQ(parent->ResetEvent(EVT_NEW_SETTINGS), 0);
    EXPECT_EQ(parent->GetEventHandle(EVT_NEW_SETTINGS), nullptr);
    EXPECT_EQ(parent->SignalEvent(6), 0);
    EXPECT_EQ(child.SignalEvent(EVT_NEW_SETTINGS), 0);
    EXPECT_EQ(child.ResetEvent(EVT_CLOSE), 0);
    // A marker value: a refused wait must leave the caller's result as it was.
    DWORD result = 12345;
    EXPECT_EQ(child.WaitEvent(EVT_SETTINGS_READ, 0, &result), 0);
    EXPECT_EQ(result, 12345u);
    EXPECT_EQ(parent->Terminate(), 0);
    EXPECT_EQ(parent->OpenProcessHandle(), nullptr);

    EXPECT_NE(child.SignalEvent(EVT_CLOSE), 0);
    EXPECT_TRUE(parent->IsEventSignalled(EVT_CLOSE, 0));
    // Still unset, so the child's refused SignalEvent above had no effect; the parent's own signal
    // then sets it.
    EXPECT_FALSE(child.IsEventSignalled(EVT_NEW_SETTINGS, 0));
    EXPECT_NE(parent->SignalEvent(EVT_NEW_SETTINGS), 0);
    EXPECT_TRUE(child.IsEventSignalled(EVT_NEW_SETTINGS, 0));
    EXPECT_EQ(child.ReadCommand(), CMD_UNDEFINED); // no block yet
}

TEST_F(ChildProcessTest, CommandRecordOfAnotherSizeIsNeverOverrun)
{
    // Records smaller than, equal to and larger than the 40 bytes a command fills; the size
    // doubles as start index, giving each round its own prefix.
    for (const UINT recordSize : {8u, 40u, 64u}) {
        auto parent = Unstarted(static_cast<int>(recordSize));
        CChildProcess child(parent->GetPrefix());
        AddCommandBlock(*parent, recordSize);
        CNamedIpcBuffer* settings = parent->GetSettingsBuffer();
        ASSERT_TRUE(settings->Lock());
        std::memset(settings->Buffer().GetRecord(0, 0), 0xEE, recordSize);
        settings->Unlock();

        parent->WriteCommand(CMD_SETTINGS);
        EXPECT_EQ(child.ReadCommand(), CMD_SETTINGS);
        ASSERT_TRUE(settings->Lock());
        const std::uint8_t* record = settings->Buffer().ReadRecord(0, 0);
        // Bytes 0-3 hold the command. With 64-byte records, bytes 4-39 are zeroed and 40-63 keep
        // the 0xEE fill; with 8-byte records only 4-7 are left to zero.
        for (UINT i = 4; i < recordSize; ++i)
            EXPECT_EQ(record[i], i < 40 ? 0 : 0xEE) << recordSize << " byte " << i;
        EXPECT_EQ(settings->Buffer().ReadRecord(0, 1)[0], 0); // the next record is untouched
        settings->Unlock();
    }
}

TEST_F(ChildProcessTest, RealChildAcknowledgesEveryCommand)
{
    ::unsetenv("Prefix");
    auto parent = StartChild("answer");
    ASSERT_TRUE(parent->IsStarted());
    EXPECT_EQ(std::getenv("Prefix"), nullptr);
    EXPECT_GT(parent->GetProcessId(), 0u);
    AddCommandBlock(*parent, 40);

    // Both commands go into the same record, so the first must be acknowledged before the second
    // overwrites it.
    parent->WriteCommand(CMD_INIT);
    EXPECT_TRUE(parent->NotifyNewSettings(30000));
    parent->WriteCommand(CMD_EXIT);
    EXPECT_TRUE(parent->NotifyNewSettings(30000));
    ASSERT_EQ(kernel::WaitForSingleObject(parent->GetProcessHandle(), 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    kernel::GetExitCodeProcess(parent->GetProcessHandle(), &code);
    EXPECT_EQ(code, static_cast<DWORD>(CMD_EXIT)); // and every record's bytes 4-39 were zero
}

TEST_F(ChildProcessTest, SilentChildLeavesTheNotificationSet)
{
    auto parent = StartChild("silent");
    ASSERT_TRUE(parent->IsStarted());
    ASSERT_TRUE(parent->IsEventSignalled(EVT_UPDATE_READY, 30000)); // attached before it is killed
    AddCommandBlock(*parent, 40);
    parent->WriteCommand(CMD_SETTINGS);
    EXPECT_FALSE(parent->NotifyNewSettings(200));
    // GetEventHandle refuses the parent this event, so the test opens it by name to see that it is
    // still set after the time-out.
    CIpcEvent newSettings(parent->GetPrefix() + "_NEW_SETTINGS");
    EXPECT_EQ(kernel::WaitForSingleObject(newSettings.GetHandle(), 0), WAIT_OBJECT_0);

    // A separate handle, taken before the kill so that the end can be awaited afterwards; the test
    // closes it itself.
    HANDLE process = parent->OpenProcessHandle();
    ASSERT_NE(process, nullptr);
    EXPECT_NE(parent->Terminate(), 0);
    EXPECT_EQ(kernel::WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
    kernel::CloseHandle(process);
}

} // namespace
