/*
 * Checks how the controller's settings travel between the registry and the controller state. Most
 * tests put rows in the registry, run the load, and then look at the state's fields and at the
 * message lines the load left there. The save tests go the other way, from the state's fields to
 * the rows, and one of them loads the rows back. The state outlives a single test, so the fixture
 * resets it on both sides of each one, and the table-driven tests reset it again before each case.
 */
#include "controller/controller_settings.h"

#include "settings/tests/registry_test_fixture.h"
#include "settings/vyk_registry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace controller_settings_test {

class ControllerSettingsTest : public TempRegistryTest
{
protected:
    void SetUp() override
    {
        // The registry fixture is set up first and torn down last, so both resets of the state
        // happen while it is in place.
        TempRegistryTest::SetUp();
        State().ResetToDefaults();
    }
    void TearDown() override
    {
        State().ResetToDefaults();
        TempRegistryTest::TearDown();
    }

    static CControllerState& State() { return *GetControllerState(); }
    static CVYKRegistry Registry()
    {
        // Each call makes a new registry object on the same application, product and component, so
        // rows written through one are found through the next.
        return CVYKRegistry(kControllerApplicationName, kControllerRegistryProduct, kControllerRegistryComponent);
    }
};

TEST_F(ControllerSettingsTest, EmptyRegistryGivesDefaults)
{
    // Before the load the field holds the unset mark, so the 30 checked below can only have been
    // put there by the load, not by the reset.
    EXPECT_EQ(State().m_timeoutConnect.load(), kTimeoutUnset);
    LoadControllerSettings(State());
    EXPECT_EQ(State().m_timeoutConnect.load(), 30);
    EXPECT_EQ(State().m_timeoutSend.load(), 30);
    EXPECT_EQ(State().m_timeoutReceive.load(), 30);
    EXPECT_EQ(State().m_commandPort.load(), 2010u);
    EXPECT_EQ(State().m_fontSize.load(), 16);
    EXPECT_EQ(State().m_maxMessageCount.load(), 500);
    EXPECT_EQ(State().m_maxMessageSizeMB.load(), 256);
    EXPECT_EQ(State().m_timeoutCmdInit.load(), 8000u);
    EXPECT_EQ(State().GetText(CControllerState::TextServerAddress), "");
}

TEST_F(ControllerSettingsTest, MaxMessageCountIsClamped)
{
    // 20000 is above the upper limit, so the load gives 16384. A count too high is lowered to the
    // limit and not replaced by the default of 500.
    ASSERT_TRUE(Registry().WriteInt("MaxMessageCount", 20000));
    LoadControllerSettings(State());
    EXPECT_EQ(State().m_maxMessageCount.load(), 16384);
}

// Values Tallyvane will not use are refused with one line in its messages
// naming the key, the value and what is used instead: it used to take them
// and never connect, without a word.
TEST_F(ControllerSettingsTest, AddressAndPortItWillNotUseAreRefusedWithOneLine)
{
    struct Case
    {
        const char* name;
        std::function<void(CVYKRegistry&)> store;
        const char* line;
    };
    // The first case has the wrong type (a number where a text is wanted), the second a number out
    // of range (70000 is above 65534), the third a text where a number is wanted. In the message a
    // stored text stands in quotes and a number does not.
    const Case cases[] = {
        {"IP Number", [](CVYKRegistry& r) { r.WriteUInt("IP Number", 16777343); },
         "[E] Ignored IP Number 16777343: not a text, no address is used"},
        {"Command Port Number", [](CVYKRegistry& r) { r.WriteUInt("Command Port Number", 70000); },
         "[E] Ignored Command Port Number 70000: not a whole number from 1 to 65534, 2010 is used"},
        {"Command Port Number", [](CVYKRegistry& r) { r.WriteCString("Command Port Number", "abc"); },
         "[E] Ignored Command Port Number \"abc\": not a whole number from 1 to 65534, 2010 is used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The check for exactly one message holds only if the reset also drops the line the
        // preceding case left.
        State().ResetToDefaults();
        {
            // The block ends the life of the writing object before the load reads the rows.
            CVYKRegistry registry = Registry();
            c.store(registry);
        }
        LoadControllerSettings(State());
        const std::vector<CString> messages = State().GetMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].Str().find(c.line), std::string::npos) << messages[0].Str();
        EXPECT_EQ(State().GetText(CControllerState::TextServerAddress), "");
        EXPECT_EQ(State().m_commandPort.load(), 2010u);
        CVYKRegistry registry = Registry();
        // A row left behind would be refused again in the next case: the numeric IP Number would
        // add a second line to the port's, and the count of one would fail.
        registry.DeleteValue(c.name);
    }
}

// Values the program has a use for are taken without a word, however far
// from the defaults: a link time-out of 0 never times out, a child-command
// time-out of 0 is the shortest wait, a message count of 0 keeps no line in
// the pane, a font size outside what the view draws is drawn as the nearer
// one and kept as stored. They used to be refused for the default.
TEST_F(ControllerSettingsTest, ValuesWithAMeaningAreTakenAsStored)
{
    struct Case
    {
        const char* name;
        // Wide enough for both readings of the same four bytes, -1 and 4294967295.
        long long stored; // four bytes of it
        // Read only after the load. Widening to long long keeps an unsigned field positive, so one
        // comparison serves signed and unsigned fields.
        std::function<long long()> loaded;
        long long expected;
        const char* line; // null: taken without a word
    };
    CControllerState& s = State();
    const Case cases[] = {
        {"Timeout Connect", 0, [&] { return s.m_timeoutConnect.load(); }, 0, nullptr},
        {"Timeout Send", 7200, [&] { return s.m_timeoutSend.load(); }, 7200, nullptr},
        {"Timeout Receive", 0, [&] { return s.m_timeoutReceive.load(); }, 0, nullptr},
        {"Timeout Receive", INT_MAX, [&] { return s.m_timeoutReceive.load(); }, INT_MAX, nullptr},
        {"Timeout CMD_EXIT [ms]", 0, [&] { return s.m_timeoutCmdExit.load(); }, 0, nullptr},
        {"Timeout CMD_INIT [ms]", 3600000, [&] { return s.m_timeoutCmdInit.load(); }, 3600000, nullptr},
        // Unsigned: four bytes of ones are the longest wait, not -1.
        {"Timeout CMD_EXIT [ms]", 4294967295LL, [&] { return s.m_timeoutCmdExit.load(); }, 4294967295LL, nullptr},
        {"Timeout CMD_INIT Displays [ms]", 2147483648LL, [&] { return s.m_timeoutCmdInitDisplays.load(); },
         2147483648LL, nullptr},
        {"MaxMessageCount", 0, [&] { return s.m_maxMessageCount.load(); }, 0, nullptr},
        {"FontSize", 13, [&] { return s.m_fontSize.load(); }, 13, nullptr},
        {"FontSize", 8, [&] { return s.m_fontSize.load(); }, 8, nullptr},
        {"FontSize", 30, [&] { return s.m_fontSize.load(); }, 30, nullptr},
        {"Timeout Send", -1, [&] { return s.m_timeoutSend.load(); }, 30,
         "[E] Ignored Timeout Send -1: not a whole number from 0 to 2147483647, 30 is used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stored));
        s.ResetToDefaults();
        {
            CVYKRegistry registry = Registry();
            // Keeps the low four bytes: 4294967295 and -1 both become the bits of -1. The same
            // stored row is therefore the longest wait for the unsigned Timeout CMD_EXIT and a
            // refused value for the signed Timeout Send.
            const std::int32_t stored = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.stored));
            // The font size row is a four-byte binary, unlike the other rows of the table, which
            // are written as integers.
            if (std::string(c.name) == "FontSize")
                ASSERT_TRUE(registry.WriteBinary(c.name, &stored, sizeof stored));
            else
                ASSERT_TRUE(registry.WriteInt(c.name, stored));
        }
        LoadControllerSettings(s);
        EXPECT_EQ(c.loaded(), c.expected);
        const std::vector<CString> messages = s.GetMessages();
        if (c.line == nullptr) {
            // The streamed text is evaluated only when the check fails, that is when there is a
            // message, so front() is not called on an empty list.
            EXPECT_TRUE(messages.empty()) << messages.front().Str();
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].Str().find(c.line), std::string::npos) << messages[0].Str();
        }
        // Leaves the next case with its own row alone, so that its value and message count depend
        // on nothing stored earlier.
        Registry().DeleteValue(c.name);
    }
}

// Any text is the server's address, a dotted one or a name the connect
// resolves; it also names the server. Names were refused as no dotted address.
TEST_F(ControllerSettingsTest, AddressAlsoNamesTheServer)
{
    // The last entry looks dotted but has 999 as its first part; it is taken as text like the
    // others.
    for (const char* address : {"192.168.1.20", "localhost", "survey-relay.example", "999.1.1.1"}) {
        SCOPED_TRACE(address);
        State().ResetToDefaults();
        // Each pass overwrites the same row, so nothing has to be deleted between the addresses.
        ASSERT_TRUE(Registry().WriteCString("IP Number", address));
        LoadControllerSettings(State());
        EXPECT_EQ(State().GetText(CControllerState::TextServerAddress).Str(), address);
        EXPECT_EQ(State().GetText(CControllerState::TextServerName).Str(), address);
        EXPECT_TRUE(State().GetMessages().empty()) << State().GetMessages().front().Str();
    }
}

TEST_F(ControllerSettingsTest, SaveThenLoadKeepsEveryRow)
{
    // The three link time-outs get different values (11, 12, 13), as do the three command
    // time-outs, so two rows swapped in the save or the load would show.
    CControllerState& s = State();
    s.SetText(CControllerState::TextServerAddress, "10.1.2.3");
    s.m_commandPort = 3010;
    s.m_enableRemoteControl = 1;
    s.m_enableTimeSync = 1;
    s.m_timeoutConnect = 11;
    s.m_timeoutSend = 12;
    s.m_timeoutReceive = 13;
    s.m_timeoutCmdInit = 9000;
    s.m_timeoutCmdInitDisplays = 21000;
    s.m_timeoutCmdExit = 22000;
    s.m_showFullPath = 1;
    s.m_showHostNames = 0;
    s.m_fontSize = 24;
    s.m_allowMouseWheel = 0;
    s.m_alwaysAllowBundleDisplay = 1;
    s.m_showErrorMessages = 0;
    s.m_showInfoMessages = 0;
    s.m_showDebugMessages = 1;
    s.m_writeMessagesToFile = 1;
    s.m_maxMessageCount = 777;
    s.m_maxMessageSizeMB = 64;
    ASSERT_TRUE(SaveControllerSettings(s));

    // Without this reset the fields would still hold the values set above, and the checks would
    // pass even if nothing had been stored.
    s.ResetToDefaults();
    LoadControllerSettings(s);
    EXPECT_EQ(s.GetText(CControllerState::TextServerAddress), "10.1.2.3");
    EXPECT_EQ(s.m_commandPort.load(), 3010u);
    EXPECT_EQ(s.m_enableRemoteControl.load(), 1);
    EXPECT_EQ(s.m_enableTimeSync.load(), 1);
    EXPECT_EQ(s.m_timeoutConnect.load(), 11);
    EXPECT_EQ(s.m_timeoutSend.load(), 12);
    EXPECT_EQ(s.m_timeoutReceive.load(), 13);
    EXPECT_EQ(s.m_timeoutCmdInit.load(), 9000u);
    EXPECT_EQ(s.m_timeoutCmdInitDisplays.load(), 21000u);
    EXPECT_EQ(s.m_timeoutCmdExit.load(), 22000u);
    EXPECT_EQ(s.m_showFullPath.load(), 1);
    EXPECT_EQ(s.m_showHostNames.load(), 0);
    EXPECT_EQ(s.m_fontSize.load(), 24);
    EXPECT_EQ(s.m_allowMouseWheel.load(), 0);
    EXPECT_EQ(s.m_alwaysAllowBundleDisplay.load(), 1);
    EXPECT_EQ(s.m_showErrorMessages.load(), 0);
    EXPECT_EQ(s.m_showInfoMessages.load(), 0);
    EXPECT_EQ(s.m_showDebugMessages.load(), 1);
    EXPECT_EQ(s.m_writeMessagesToFile.load(), 1);
    EXPECT_EQ(s.m_maxMessageCount.load(), 777);
    EXPECT_EQ(s.m_maxMessageSizeMB.load(), 64);
    // The state is shared beyond this test, so writing messages to a file is switched off as soon
    // as the checks are done, ahead of the tear-down.
    s.m_writeMessagesToFile = 0;
}

TEST_F(ControllerSettingsTest, FontSizeIsAFourByteBinary)
{
    State().m_fontSize = 18;
    ASSERT_TRUE(SaveControllerSettings(State()));
    CVYKRegistry registry = Registry();
    // Starts at 0, so the 4 expected below has to come from the stored row.
    DWORD size = 0;
    ASSERT_TRUE(registry.GetBinarySize("FontSize", size));
    EXPECT_EQ(size, 4u);
}

TEST_F(ControllerSettingsTest, LocalComputerTextsAreSet)
{
    LoadControllerSettings(State());
    // Only some text is asked for, since the computer's name differs from machine to machine.
    EXPECT_FALSE(State().GetText(CControllerState::TextLocalName).IsEmpty());
}

} // namespace controller_settings_test
