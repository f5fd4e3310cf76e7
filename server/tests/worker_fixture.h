#pragma once
// A worker in this process with the test as its acquisition program: a fresh
// shared memory namespace, the parent side of the handshake (its child a
// sleeping stand-in process), and a free command and request port pair.
#include "link/tests/loopback_peer.h"
#include "server/server_messages.h"
#include "server/tests/server_test_support.h"
#include "server/worker_thread.h"

#include "ipc/child_process.h"
#include "platform/kernel/process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

class WorkerFixture : public ::testing::Test
{
protected:
    // namespaceStart begins the name of each test's shared memory namespace
    // (a different one per test file keeps their names apart).
    WorkerFixture(const char* namespaceStart, const ServerMessageSwitches& switches)
        : m_namespaceStart(namespaceStart), m_switches(switches)
    {
    }

    void SetUp() override
    {
        static std::atomic<int> counter{0};
        const std::string space = m_namespaceStart + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        ::setenv("VYK_IPC_NAMESPACE", space.c_str(), 1);
        ::setenv("VYK_SHARE_SERVICE", "none", 1);
        ClearServerMessages();
        SetServerMessageSwitches(m_switches);
        port = wire_test::FreePortPair();
        ASSERT_NE(port, 0);
        sSocketSettings socket;
        socket.commandPort = port;
        document.SetSocketSettings(socket);

        parent = std::make_unique<CChildProcess>("/bin/sleep 60", vyk::kernel::GetCurrentProcessId(), counter.load(),
                                                 0, vyk::kernel::NORMAL_PRIORITY_CLASS, 0, nullptr);
        ::setenv("Prefix", parent->GetPrefix().GetString(), 1);
        state = std::make_unique<CServerState>();
        worker = std::make_unique<CWorkerThread>(&document, state.get(), &app);
        worker->Init();
        ::unsetenv("Prefix");
    }

    void TearDown() override
    {
        if (worker != nullptr)
            worker->Shutdown();
        worker.reset();
        state.reset();
        if (parent != nullptr)
            parent->Terminate();
        parent.reset();
        ::unsetenv("VYK_IPC_NAMESPACE");
    }

    int port = 0;
    CBrimlodeDoc document;
    CBrimlodeApp app;
    std::unique_ptr<CChildProcess> parent;
    std::unique_ptr<CServerState> state;
    std::unique_ptr<CWorkerThread> worker;

private:
    std::string m_namespaceStart;
    ServerMessageSwitches m_switches;
};
