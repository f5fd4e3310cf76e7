/*
 * Checks how start-up settings travel from a registry file through LoadServerSettings into the
 * document, the server state and the message switches. The fixture's tests store values, call Load
 * and compare what arrived, often together with the message lines that name refused values. The
 * switches, the message list, the shared client access policy, the program message receiver and
 * the log file are not members of the fixture, so tests clear or restore them around their use.
 * Other tests call the log file functions and the client access policy directly, without a
 * registry.
 */
#include "server/client_access.h"
#include "server/server_document.h"
#include "server/server_messages.h"
#include "server/server_settings.h"
#include "server/server_state.h"
#include "server/tests/server_test_support.h"

#include "link/message_log_file.h"
#include "core/sys_info.h"
#include "core/fs_paths.h"
#include "core/program_messages.h"
#include "core/vlog.h"
#include "settings/vyk_registry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ServerSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name and the process id go into the folder name, so tests run side by side in
        // several processes do not share a registry file.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("vyk-brimlode-settings-" + std::to_string(::getpid()) + "-" + info->name());
        // Process ids come round again, so a folder left by an earlier run is removed; its stored
        // values would otherwise pass for this test's own.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ::setenv("VYK_REGISTRY_FILE", (folder / "registry.sqlite3").c_str(), 1);
        ::setenv("VYK_SHARE_SERVICE", "none", 1);
        // Made only after the environment variables are set, so that the registry can take up the
        // file named there.
        registry = std::make_unique<CVYKRegistry>(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
        // The switches outlast a test, so a default set is put in place before anything is loaded.
        SetServerMessageSwitches(ServerMessageSwitches{});
    }
    void TearDown() override
    {
        // The registry is let go before the folder that holds its file is removed.
        registry.reset();
        // With an error code the removal reports a failure instead of throwing, so a failed
        // clean-up does not fail the test.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    // Loads into the same doc and state on every call, so a test that loads repeatedly also checks
    // that new values replace those of the load before.
    void Load(const sServerSettingsContext& context = {})
    {
        LoadServerSettings(*registry, doc, state, context);
    }

    std::filesystem::path folder;
    std::unique_ptr<CVYKRegistry> registry;
    // GoogleTest builds a new fixture object for each test, so the document and the state start
    // fresh without any reset in SetUp.
    CBrimlodeDoc doc;
    CServerState state;
};

TEST_F(ServerSettingsTest, EmptyRegistryGivesTheDefaults)
{
    Load();
    const sSocketSettings socket = doc.GetSocketSettings();
    EXPECT_EQ(socket.commandPort, 2010);
    EXPECT_TRUE(socket.showHostNames);
    EXPECT_EQ(socket.acceptTimeout, 30.0);
    EXPECT_EQ(socket.sendTimeout, 30.0);
    EXPECT_EQ(socket.receiveTimeout, 30.0);
    EXPECT_EQ(socket.allowedClients.Str(), "");
    EXPECT_EQ(socket.maxRequestLength, 1500);

    const sOutputSettings output = doc.GetOutputSettings();
    EXPECT_EQ(output.generalUpdateRate, 1.0);
    EXPECT_EQ(output.rawUpdateRate, 1.0);
    EXPECT_EQ(output.resultUpdateRate, 1.0);
    EXPECT_EQ(output.broadcastGeneralData, 1);
    EXPECT_EQ(output.broadcastRawData, 1);
    EXPECT_EQ(output.broadcastResultData, 1);
    EXPECT_EQ(output.broadcastMbeData, 1);
    EXPECT_EQ(output.uncPaths, 0);
    EXPECT_EQ(output.remoteControl, 0);
    EXPECT_EQ(output.allowTimeSync, 0);
    EXPECT_EQ(output.broadcastSteeredOnly, 0);
    // Here -1 is the default, not 0 or 1 as for the switches above.
    EXPECT_EQ(output.broadcastComputation, -1);
    EXPECT_TRUE(output.selectedSystems.empty());
    EXPECT_TRUE(output.disabledResultBuffers.empty());
    // Without a stored count the default of -1 applies, which means all systems, and the list of
    // selected ones stays empty.
    EXPECT_EQ(doc.allSystems, 1);

    const ServerMessageSwitches switches = GetServerMessageSwitches();
    EXPECT_EQ(switches.showErrorMessages, 1);
    EXPECT_EQ(switches.showInfoMessages, 1);
    EXPECT_EQ(switches.showDebugMessages, 0);
    EXPECT_EQ(switches.writeMessagesToFile, 0);
    EXPECT_FALSE(switches.showTimings);
}

TEST_F(ServerSettingsTest, RatesFollowTheRegistryVersion)
{
    struct Case
    {
        int version; // -1: absent
        bool doubles;
        double raw;
        double general;
    };
    const Case cases[] = {
        {-1, false, 2.0, 1.0}, // the older integer form; general stays 1.0
        {0, false, 3.0, 1.0},
        {1, true, 2.5, 0.5},
        {2, true, 4.5, 0.25}, // any version but 0 holds doubles
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The rows share one registry, so the version is removed first; a row marked -1 then finds
        // none, whatever row ran before it.
        registry->DeleteValue("Registry Version");
        if (c.version >= 0)
            registry->WriteInt("Registry Version", c.version);
        if (c.doubles) {
            registry->WriteDouble("Raw Update Rate", c.raw);
            registry->WriteDouble("General Update Rate", c.general);
        } else {
            // Rows of the integer form hold whole numbers, so the cast loses nothing: 3.0 is
            // stored as 3 and has to come back as 3.0.
            registry->WriteInt("Raw Update Rate", static_cast<int>(c.raw));
            registry->WriteDouble("General Update Rate", 9.0); // not read in the older form
        }
        Load();
        const sOutputSettings output = doc.GetOutputSettings();
        EXPECT_EQ(output.rawUpdateRate, c.raw);
        EXPECT_EQ(output.generalUpdateRate, c.general);
        // The result rate is not stored by any row, so it keeps its default in both forms.
        EXPECT_EQ(output.resultUpdateRate, 1.0);
    }
}

// Rates are used as read, whatever the output settings' range, in either
// registry version other than 0; only what is no interval (a NaN, an
// infinity, a text) is refused by name and the default used. Rates outside
// 0.1-10 s and a version other than 1 used to be refused and 1 s used.
TEST_F(ServerSettingsTest, RatesAreUsedAsReadAndOnlyNonNumbersAreRefused)
{
    struct Case
    {
        int version;
        // Each row writes the value itself, since the type it is stored in (double, integer or
        // text) matters as much as the number.
        std::function<void(CVYKRegistry&)> store; // "Raw Update Rate"
        double used;
        const char* line; // null: taken without a word
    };
    // Builds the store function for one double. The rate is captured by value because the inner
    // function runs long after this call has returned.
    const auto stored = [](double rate) { return [rate](CVYKRegistry& r) { r.WriteDouble("Raw Update Rate", rate); }; };
    const Case cases[] = {
        {1, stored(std::nan("")), 1.0, "[E] Ignored Raw Update Rate nan: not a finite number, 1 is used"},
        {1, stored(HUGE_VAL), 1.0, "[E] Ignored Raw Update Rate inf: not a finite number, 1 is used"},
        {2, stored(-HUGE_VAL), 1.0, "[E] Ignored Raw Update Rate -inf: not a finite number, 1 is used"},
        {1, [](CVYKRegistry& r) { r.WriteCString("Raw Update Rate", "0.5"); }, 1.0,
         "[E] Ignored Raw Update Rate \"0.5\": not a finite number, 1 is used"},
        {1, stored(30.0), 30.0, nullptr},
        {1, stored(0.05), 0.05, nullptr},
        {1, stored(0.0), 0.0, nullptr},
        {2, stored(1e308), 1e308, nullptr},
        {2, stored(-0.5), -0.5, nullptr},
        {-7, stored(0.25), 0.25, nullptr},
        // The older whole seconds, any of them.
        {0, [](CVYKRegistry& r) { r.WriteInt("Raw Update Rate", 30); }, 30.0, nullptr},
        {0, [](CVYKRegistry& r) { r.WriteInt("Raw Update Rate", 0); }, 0.0, nullptr},
        {0, [](CVYKRegistry& r) { r.WriteInt("Raw Update Rate", 2000000000); }, 2000000000.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "version " << c.version << ", " << (c.line ? c.line : "") << c.used);
        registry->WriteInt("Registry Version", c.version);
        // The next row may store another type under this name, so the old value goes first.
        registry->DeleteValue("Raw Update Rate");
        c.store(*registry);
        // Cleared just before the load, so the lines counted below come from this row alone.
        ClearServerMessages();
        Load();
        const sOutputSettings output = doc.GetOutputSettings();
        // The comparison is exact: 1e308 and -0.5 have to arrive unchanged, neither clamped nor
        // rounded.
        EXPECT_EQ(output.rawUpdateRate, c.used);
        const std::vector<std::string> texts = server_test::MessageTexts();
        // Counts every refusal, not only the expected one. A row without a line thus shows that
        // nothing was refused, and a row with one that no other value was refused beside it.
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [](const std::string& text) { return text.find("Ignored") != std::string::npos; }),
                  c.line != nullptr ? 1 : 0)
            << ::testing::PrintToString(texts);
        // The count above does not look at the wording, so the full line is compared here.
        if (c.line != nullptr) {
            EXPECT_EQ(server_test::CountMessages(c.line), 1);
        }
    }
}

// Values Brimlode will not use are refused with one line naming the key, the
// value and the default, which is used: a text where a number belongs used
// to be read as its bytes, and a count of fifty million kept the start in a
// loop of reads, so nothing ever listened.
TEST_F(ServerSettingsTest, PortAndCountsOutsideTheirRangeAreRefusedWithOneLine)
{
    struct Case
    {
        // Used to remove the value before and after the row; store writes under the same name.
        const char* name;
        std::function<void(CVYKRegistry&)> store;
        const char* line;
    };
    // The stored type is checked as well as the range. The number 2020 is a valid port, yet it is
    // refused as a text and as a word, and the word is shown by its size, 2 bytes, instead of its
    // value.
    const Case cases[] = {
        {"Command Port Number", [](CVYKRegistry& r) { r.WriteCString("Command Port Number", "abc"); },
         "[E] Ignored Command Port Number \"abc\": not a whole number from 1 to 65534, 2010 is used"},
        {"Command Port Number", [](CVYKRegistry& r) { r.WriteCString("Command Port Number", "2020"); },
         "[E] Ignored Command Port Number \"2020\": not a whole number from 1 to 65534, 2010 is used"},
        {"Command Port Number", [](CVYKRegistry& r) { r.WriteInt("Command Port Number", 70000); },
         "[E] Ignored Command Port Number 70000: not a whole number from 1 to 65534, 2010 is used"},
        {"Command Port Number", [](CVYKRegistry& r) { r.WriteInt("Command Port Number", -1); },
         "[E] Ignored Command Port Number -1: not a whole number from 1 to 65534, 2010 is used"},
        {"Command Port Number", [](CVYKRegistry& r) { r.WriteWord("Command Port Number", 2020); },
         "[E] Ignored Command Port Number (2 bytes): not a whole number from 1 to 65534, 2010 is used"},
        {"Selected System Count", [](CVYKRegistry& r) { r.WriteInt("Selected System Count", 50000000); },
         "[E] Ignored Selected System Count 50000000: not a whole number from -2147483648 to 1024, -1 is used"},
        {"Disabled Result Buffers", [](CVYKRegistry& r) { r.WriteInt("Disabled Result Buffers", 50000000); },
         "[E] Ignored Disabled Result Buffers 50000000: not a whole number from 0 to 1024, 0 is used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        registry->DeleteValue(c.name);
        c.store(*registry);
        ClearServerMessages();
        Load();
        EXPECT_EQ(server_test::CountMessages(c.line), 1) << ::testing::PrintToString(server_test::MessageTexts());
        const std::vector<std::string> texts = server_test::MessageTexts();
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [](const std::string& text) { return text.find("Ignored") != std::string::npos; }),
                  1)
            << ::testing::PrintToString(texts);
        // Both counts and the port are checked for every row, so a refused value is also shown to
        // leave the other settings at their defaults.
        EXPECT_EQ(doc.GetSocketSettings().commandPort, 2010);
        EXPECT_EQ(doc.allSystems, 1);
        EXPECT_TRUE(doc.GetOutputSettings().selectedSystems.empty());
        EXPECT_TRUE(doc.GetOutputSettings().disabledResultBuffers.empty());
        // Removed again so that the next row holds the only bad value. A port left behind would
        // add a second refusal line to the rows about counts.
        registry->DeleteValue(c.name);
    }
    // The ends of the ranges are taken without a word.
    registry->WriteInt("Command Port Number", 65534);
    // The accepted range runs from -2147483648 to 1024, so a negative count such as -5 is no error
    // and brings no line.
    registry->WriteInt("Selected System Count", -5);
    ClearServerMessages();
    Load();
    for (const std::string& text : server_test::MessageTexts())
        EXPECT_EQ(text.find("Ignored"), std::string::npos) << text;
    EXPECT_EQ(doc.GetSocketSettings().commandPort, 65534);
}

TEST_F(ServerSettingsTest, SystemSelectionSkipsMissingEntries)
{
    // The count says how many numbered entries to look for, not how many exist. System 0, 1 and 2
    // are tried, number 1 is absent, and the list closes up to 5 and 7.
    registry->WriteInt("Selected System Count", 3);
    registry->WriteInt("System 0", 5);
    registry->WriteInt("System 2", 7);
    // The buffers follow the same rule: of the numbers 0 to 2 only 0 and 2 are stored, so two
    // names arrive, in the order of their numbers.
    registry->WriteInt("Disabled Result Buffers", 3);
    registry->WriteCString("Result Buffer 0", "ANCHOR_RES");
    registry->WriteCString("Result Buffer 2", "TIDE_STRAT");
    Load();
    const sOutputSettings output = doc.GetOutputSettings();
    EXPECT_EQ(output.selectedSystems, (std::vector<UINT>{5, 7}));
    // A count of 3 puts the selection into force, so the mark for all systems goes off.
    EXPECT_EQ(doc.allSystems, 0);
    ASSERT_EQ(output.disabledResultBuffers.size(), 2u);
    EXPECT_EQ(output.disabledResultBuffers[0].Str(), "ANCHOR_RES");
    EXPECT_EQ(output.disabledResultBuffers[1].Str(), "TIDE_STRAT");
}

TEST_F(ServerSettingsTest, SocketGroupAndOurOwnValuesAreRead)
{
    registry->WriteInt("Command Port Number", 2020);
    registry->WriteBool("Show Host Names", false);
    // Stored as an integer but held as a double, so 12 arrives as 12.0.
    registry->WriteInt("Receive Timeout", 12);
    registry->WriteCString("Allowed Clients", "10.0.0.0/8; 127.0.0.1");
    registry->WriteDword("Max Request Length", 600);
    Load();
    const sSocketSettings socket = doc.GetSocketSettings();
    EXPECT_EQ(socket.commandPort, 2020);
    EXPECT_FALSE(socket.showHostNames);
    EXPECT_EQ(socket.receiveTimeout, 12.0);
    EXPECT_EQ(socket.allowedClients.Str(), "10.0.0.0/8; 127.0.0.1");
    EXPECT_EQ(socket.maxRequestLength, 600);

    // The load fills the document, and this call passes the socket group on to the server state.
    // After both steps the shared access policy has to hold the stored list and length too.
    doc.CopySocketSettingsTo(state);
    EXPECT_EQ(state.commandPort, 2020);
    EXPECT_FALSE(state.showHostNames);
    EXPECT_EQ(GetClientAccessPolicy().MaxRequestLength(), 600);
    EXPECT_TRUE(GetClientAccessPolicy().IsAllowed("10.1.2.3"));
    EXPECT_FALSE(GetClientAccessPolicy().IsAllowed("11.1.2.3"));
    // The policy is shared by the process and SetUp does not touch it, so the empty list and the
    // default length are put back here. Later tests would otherwise meet the limit of 600.
    GetClientAccessPolicy().Configure("", ClientAccessPolicy::kDefaultMaxRequestLength);
}

TEST_F(ServerSettingsTest, HostNameMustBeAnAddressOfThisComputer)
{
    CSysInfo info;
    CStringArray addresses;
    info.GetAdapterAddresses(addresses);
    // Setting an empty name brings out the one the state uses by itself. It is kept as the result
    // to expect when a stored address is refused.
    state.SetHostName("");
    const std::string computer = state.GetHostName().Str();

    // This address lies in a block reserved for documentation, so no adapter of the machine
    // running the test should have it.
    registry->WriteCString("Host Name", "203.0.113.77");
    Load();
    EXPECT_EQ(state.GetConfiguredHostName().Str(), computer);
    // A machine that lists no adapter address has no valid one to offer, so this half is skipped
    // there.
    if (addresses.GetSize() > 0) {
        registry->WriteCString("Host Name", addresses[0]);
        Load();
        EXPECT_EQ(state.GetConfiguredHostName().Str(), addresses[0].Str());
    }
}

TEST_F(ServerSettingsTest, UnknownShareNameIsDroppedAndUncPathsSwitchedOff)
{
    registry->WriteCString("Share Name", "NoSuchShare");
    registry->WriteInt("UNC Paths", 1);
    sServerSettingsContext context;
    context.projectFolder = (folder / "Project").c_str();
    // The process may not make a share and none covers the project folder, so there is nothing a
    // UNC path could be built on and the stored 1 is loaded as 0.
    context.canMakeShares = false;
    Load(context);
    EXPECT_EQ(state.GetShareName().Str(), "");
    EXPECT_EQ(state.GetSharePath().Str(), "");
    EXPECT_EQ(doc.GetOutputSettings().uncPaths, 0);

    context.canMakeShares = true; // then the shares are made as needed
    Load(context);
    // The registry was not written in between, so getting 1 here also shows that the first load
    // switched off the document's value only and left the stored one alone.
    EXPECT_EQ(doc.GetOutputSettings().uncPaths, 1);
}

TEST_F(ServerSettingsTest, WriteMessagesToFileOpensTheLogInTheLogFolder)
{
    registry->WriteInt("WriteMessagesToFile", 1);
    sServerSettingsContext context;
    // SetUp makes only the test's own folder, so the load has to create LogFiles before it can
    // open the file.
    context.logFolder = (folder / "LogFiles").c_str();
    context.programName = "brimlode";
    Load(context);
    EXPECT_EQ(GetServerMessageSwitches().writeMessagesToFile, 1);
    AddServerMessage("[E] Unknown command 3 received from Controller");
    // Closing the log brings everything written so far into the file, which is read back next.
    VLog::CloseFile();
    std::ifstream file(folder / "LogFiles" / "brimlode.log");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("Unknown command 3 received from Controller"), std::string::npos);
    EXPECT_EQ(text.str().find("[E] Unknown"), std::string::npos) << "written without its tag";
    // Without this, writing to the file would stay switched on for tests outside the fixture,
    // which add server messages but do not reset the switches.
    SetServerMessageSwitches(ServerMessageSwitches{});
}

// The log folder as the project holds it (ANSI, backslashes): the file is
// made there, nothing beside the working folder, and a folder that cannot be
// made is named as the system spells it. A folder of one backslashed name
// used to be made in the working folder, and the failure went unsaid.
TEST_F(ServerSettingsTest, ALogFolderHeldWithBackslashesIsMadeAndNamedAsTheSystemSpellsIt)
{
    registry->WriteInt("WriteMessagesToFile", 1);
    sServerSettingsContext context;
    context.programName = "brimlode";
    // One function makes both the stored value and the name searched for in the working folder
    // below, so the two cannot drift apart.
    const auto held = [](const std::filesystem::path& path) { return SystemPathToAnsi(path.string()) + "\\"; };
    context.logFolder = held(folder / "LogFiles").c_str();
    Load(context);
    VLog::CloseFile();
    EXPECT_TRUE(std::filesystem::exists(folder / "LogFiles" / "brimlode.log"));
    // The backslash is an ordinary character in a path here. The held string therefore counts as
    // one relative name and is appended to the working folder, where an absolute path would have
    // replaced it.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / held(folder / "LogFiles")));

    // A plain file in the parent's place makes creating the folder fail for every user, root
    // included, which taking away write permission would not do.
    std::ofstream(folder / "plain") << "not a folder";
    std::vector<std::string> said;
    // The receiver refers to a local vector, so it has to be taken off again before that vector
    // goes out of scope.
    Vyk::SetProgramMessageReceiver([&](const std::string& line) { said.push_back(line); });
    context.logFolder = held(folder / "plain" / "LogFiles").c_str();
    Load(context);
    Vyk::SetProgramMessageReceiver({});
    VLog::CloseFile();
    SetServerMessageSwitches(ServerMessageSwitches{});
    // The expected text stops at the opening bracket, so the cause given after it is left open.
    const std::string line =
        "[E] The log folder \"" + (folder / "plain" / "LogFiles").string() + "\" could not be made (";
    // The load may say other things as well, so only lines that start with this text are counted.
    EXPECT_EQ(std::count_if(said.begin(), said.end(), [&](const std::string& text) { return text.find(line) == 0; }),
              1)
        << ::testing::PrintToString(said);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / held(folder / "plain" / "LogFiles")));
}

// "WriteMessagesToFile" on and no file can be made: its folder's place taken
// by a plain file, or its own place by a folder. Said once in the program's
// messages, naming what was in the way, and answered false. The opening
// used to answer true without a file, its line in a logger with no output.
TEST_F(ServerSettingsTest, AMessageLogFileThatCannotBeMadeIsSaidOnceAndAnsweredFalse)
{
    // Describes one obstacle: block puts it in place and line builds the start of the message it
    // should cause. Both are functions of the path because every case works in a folder of its
    // own.
    struct Case
    {
        const char* what;
        std::function<void(const std::filesystem::path& logs)> block;
        std::function<std::string(const std::filesystem::path& logs)> line;
    };
    const std::vector<Case> cases = {
        {"a file where the folder goes",
         [](const std::filesystem::path& logs) { std::ofstream(logs) << "not a folder"; },
         [](const std::filesystem::path& logs) {
             return "[E] The log folder \"" + logs.string() + "\" could not be made (";
         }},
        {"a folder where the file goes",
         [](const std::filesystem::path& logs) { std::filesystem::create_directories(logs / "brimlode.log"); },
         [](const std::filesystem::path& logs) {
             // Here the cause is part of the expected text: it is the system's wording for an
             // attempt to open a folder for writing.
             return "[E] The log file \"" + (logs / "brimlode.log").string() +
                    "\" could not be opened (Is a directory)";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The description doubles as a folder name, which keeps one case's obstacle out of the
        // other's way.
        const std::filesystem::path logs = folder / c.what / "LogFiles";
        // Only the parent is made. What stands at LogFiles itself is left to block, which in the
        // first case puts a file there and needs the parent to exist.
        std::filesystem::create_directories(logs.parent_path());
        c.block(logs);
        std::vector<std::string> said;
        Vyk::SetProgramMessageReceiver([&](const std::string& line) { said.push_back(line); });
        EXPECT_FALSE(OpenMessageLogFile(CString((logs.string() + "/").c_str()), "brimlode"));
        Vyk::SetProgramMessageReceiver({});
        VLog::CloseFile();
        // An ASSERT, because the lines after it read the first element, which would not exist if
        // nothing had been said.
        ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
        EXPECT_EQ(said[0].find(c.line(logs)), 0u) << said[0];
        EXPECT_NE(said[0].find(": the messages are not written to a file"), std::string::npos) << said[0];
        // Asks for a regular file, not for mere existence: in the second case a folder of that
        // name is there on purpose.
        EXPECT_FALSE(std::filesystem::is_regular_file(logs / "brimlode.log"));
    }
    // A file that can be made is opened and answered true, without a line.
    std::vector<std::string> said;
    Vyk::SetProgramMessageReceiver([&](const std::string& line) { said.push_back(line); });
    // Neither the folder free nor LogFiles exists yet, so the opening has to make both levels.
    EXPECT_TRUE(OpenMessageLogFile(CString((folder / "free" / "LogFiles").c_str()), "brimlode"));
    Vyk::SetProgramMessageReceiver({});
    VLog::CloseFile();
    EXPECT_TRUE(said.empty()) << ::testing::PrintToString(said);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "free" / "LogFiles" / "brimlode.log"));
}

TEST(MessageLogFilePath, FolderAndProgramName)
{
    struct Case
    {
        const char* folder;
        const char* program;
        const char* expected;
    };
    // The path is the folder, a slash if it lacks one, the program's name without its folder and
    // extension, and ".log". So /usr/bin/brimlode counts as brimlode and tallyvane.exe as
    // tallyvane. If either part is empty the result is empty, and no path such as "/brimlode.log"
    // comes about.
    const Case cases[] = {
        {"/data/Project/LogFiles/", "brimlode", "/data/Project/LogFiles/brimlode.log"},
        {"/data/Project/LogFiles", "/usr/bin/brimlode", "/data/Project/LogFiles/brimlode.log"},
        {"/data/Logs", "tallyvane.exe", "/data/Logs/tallyvane.log"},
        {"", "brimlode", ""},
        {"/data/Logs", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeMessageLogFilePath(c.folder, c.program).Str(), c.expected) << c.folder << " " << c.program;
}

TEST(AllowedClients, EntriesAreParsedStrictly)
{
    struct Case
    {
        const char* entry;
        bool valid;
        DWORD address;
        DWORD mask;
    };
    const Case cases[] = {
        {"192.168.1.20", true, 0xC0A80114, 0xFFFFFFFF},
        {"192.168.1.0/24", true, 0xC0A80100, 0xFFFFFF00},
        {"10.1.2.3/8", true, 0x0A000000, 0xFF000000},
        {"0.0.0.0/0", true, 0, 0},
        {"a.b.c.d", false, 0, 0},
        {"192.168.1", false, 0, 0},
        {"192.168.1.256", false, 0, 0},
        {"10.0.0.0/33", false, 0, 0},
        {"10.0.0.0/", false, 0, 0},
        {"10.0.0.0/-1", false, 0, 0},
        {"host.example", false, 0, 0},
    };
    for (const Case& c : cases) {
        sAllowedBlock block;
        ASSERT_EQ(ClientAccessPolicy::ParseEntry(c.entry, block), c.valid) << c.entry;
        // For a refused entry the block is not looked at; the zeros in those rows are only filler.
        if (c.valid) {
            EXPECT_EQ(block.address, c.address) << c.entry;
            EXPECT_EQ(block.mask, c.mask) << c.entry;
        }
    }
}

TEST(AllowedClients, ListDecidesAndInvalidEntriesAreLoggedOnce)
{
    ClearServerMessages();
    ClientAccessPolicy policy;
    struct Case
    {
        const char* list;
        const char* peer;
        bool allowed;
    };
    const Case cases[] = {
        {"", "127.0.0.2", true},
        {"", "203.0.113.9", false},
        {"127.0.0.1/32", "127.0.0.2", false},
        {"127.0.0.1/32", "127.0.0.1", true},
        {"192.168.1.0/24,10.0.0.1", "192.168.1.77", true},
        {"192.168.1.0/24 10.0.0.1", "10.0.0.2", false},
        {"bogus", "127.0.0.5", true}, // no valid entry: loopback only
        {"bogus", "192.168.1.77", false},
        {"", "not an address", false},
    };
    for (const Case& c : cases) {
        // The same policy object takes every list in turn, so each row also checks that nothing of
        // the earlier list remains in force.
        policy.Configure(c.list, 1500);
        EXPECT_EQ(policy.IsAllowed(c.peer), c.allowed) << c.list << " " << c.peer;
    }
    // The rows with a bogus entry have already gone through Configure, so their lines are cleared
    // before counting.
    ClearServerMessages();
    policy.Configure("bogus;127.0.0.1", 1500);
    // The same list again with another length: the bad entry is not named a second time, while the
    // new length takes effect.
    policy.Configure("bogus;127.0.0.1", 900);
    EXPECT_EQ(server_test::CountMessages("[E] Ignored invalid entry 'bogus' of Allowed Clients"), 1);
    EXPECT_EQ(policy.MaxRequestLength(), 900);
}

} // namespace


// The registry holding, for every value, a text, -1, -2^31, 2^31-1 or 0:
// each value the load cannot use is named by one line, and its default used.
TEST_F(ServerSettingsTest, EveryValueOutsideItsRangeIsNamedOnceAndItsDefaultUsed)
{
    using namespace server_test;
    struct Stored
    {
        const char* text; // null: the number
        long long number;
    };
    // One text and four numbers: -1, both ends of a 32-bit integer, and 0. Each form is stored
    // under every name of the table and loaded once, so five loads cover all combinations.
    const Stored forms[] = {{"x", 0}, {nullptr, -1}, {nullptr, -2147483648LL}, {nullptr, kIntMax}, {nullptr, 0}};
    for (const Stored& form : forms) {
        SCOPED_TRACE(form.text != nullptr ? form.text : std::to_string(form.number));
        for (const StartupValue& value : kStartupValues) {
            // The first form leaves texts behind and the later ones store integers, so the old
            // value is removed before the new one is written.
            registry->DeleteValue(value.name);
            if (form.text != nullptr)
                registry->WriteCString(value.name, form.text);
            else
                registry->WriteInt(value.name, static_cast<int>(form.number));
        }
        // These three are written after the loop so that they win over whatever it stored. The
        // counts of 1 make the load look up one numbered entry of each list, and the port is
        // compared with 2020 below.
        registry->WriteInt("Command Port Number", 2020);
        registry->WriteInt("Selected System Count", 1);
        registry->WriteInt("Disabled Result Buffers", 1);
        ClearServerMessages();
        Load();
        const std::vector<std::string> texts = server_test::MessageTexts();
        for (const StartupValue& value : kStartupValues) {
            // The space at the end keeps a name from matching the line of a longer name that
            // begins with it.
            const std::string start = std::string("[E] Ignored ") + value.name + " ";
            const auto named = std::count_if(texts.begin(), texts.end(), [&](const std::string& text) {
                return text.compare(0, start.size(), start) == 0;
            });
            // Taken, but a process that cannot make shares turns "UNC Paths"
            // off with one line when no share covers the project folder.
            const bool switchedOff =
                std::string(value.name) == "UNC Paths" && form.text == nullptr && form.number != 0;
            // The conditional binds last: no line is expected if the value is taken and not
            // switched off, otherwise exactly one. "UNC Paths" stored as -1 therefore expects one
            // line.
            EXPECT_EQ(named, StartupLoadTakes(value, form.text, form.number) && !switchedOff ? 0 : 1)
                << value.name << "\n" << ::testing::PrintToString(texts);
        }
        // Every line of the load is one of those.
        for (const std::string& text : texts)
            EXPECT_EQ(text.compare(0, 12, "[E] Ignored "), 0) << text;

        // The defaults where refused; the time-outs never below 0.
        const sSocketSettings socket = doc.GetSocketSettings();
        // There is no upper limit: 2147483647 is used as that many seconds, and a double holds it
        // exactly. The text, -1 and -2147483648 all end at 30.
        for (const double timeout : {socket.acceptTimeout, socket.sendTimeout, socket.receiveTimeout})
            EXPECT_EQ(timeout, form.text != nullptr || form.number < 0 ? 30.0 : static_cast<double>(form.number));
        EXPECT_EQ(socket.maxRequestLength, 1500);
        EXPECT_EQ(socket.commandPort, 2020);
        // The form's number is stored as the registry version too. With 0 the rate is read as an
        // integer and 0 is used; with -1 the version calls for a double, so the stored integer is
        // refused and the rate is 1.
        const sOutputSettings output = doc.GetOutputSettings();
        // A number is whole seconds only in registry version 0.
        EXPECT_EQ(output.rawUpdateRate, form.text == nullptr && form.number == 0 ? 0.0 : 1.0);
        // Switches and the computation are used as read.
        EXPECT_EQ(output.broadcastGeneralData, form.text == nullptr ? form.number : 1);
        // The default is itself -1, so for that form this line cannot tell a value taken from one
        // refused; the count of message lines above does.
        EXPECT_EQ(output.broadcastComputation, form.text == nullptr ? form.number : -1);
        const ServerMessageSwitches switches = GetServerMessageSwitches();
        // Switches are not narrowed to 0 or 1: a stored 2147483647 comes back as that number, so
        // code that compares a switch with 1 would take it for off.
        EXPECT_EQ(switches.showErrorMessages, form.text == nullptr ? form.number : 1);
        // The load has put numbers such as -1 into the shared switches, so the defaults are
        // restored before the next form and the next test.
        SetServerMessageSwitches(ServerMessageSwitches{});
    }
}
