/*
 * Checks the registry-backed settings provider: how its key path is built, how each value type is
 * stored, and what reads do with missing, narrower, wider or damaged data. Most tests write
 * through a provider, then look at the raw type and size or read the value back. A provider opened
 * with an application keeps its values in a Settings key below its path. The version test swaps
 * process-wide handlers and tables and must restore them, and the last test forks a second process
 * that writes to the same value.
 */
#include "settings/vyk_registry.h"

#include "settings/tests/registry_test_fixture.h"

#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Compares returned strings and needs no registry, so it does without the fixture.
TEST(RegistryLayout, KeyPaths)
{
    // The path grows by product, component, application and section. A section counts only below a
    // non-empty application, so an empty application with "Grid" stops at Core. Zero adds nothing,
    // and products 10 and 11 ignore the component passed with them.
    struct Case {
        const char* application;
        const char* section;
        int product, component;
        const char* path;
    } cases[] = {
        {"Monitor", "Grid", 2, 1, "Software\\VYK\\Zelvo\\8.0\\Core\\Monitor\\Grid"},
        {nullptr, nullptr, 0, 0, "Software\\VYK"},
        {nullptr, nullptr, 9, 0, "Software\\VYK\\Vernel\\2.0"},
        {"", "Grid", 2, 1, "Software\\VYK\\Zelvo\\8.0\\Core"},
        {nullptr, "Grid", 2, 1, "Software\\VYK\\Zelvo\\8.0\\Core"},
        {"App", "", 1, 8, "Software\\VYK\\Zelvo\\7.0\\Export\\App"},
        {"App", nullptr, 4, 2, "Software\\VYK\\Fenwright\\1.1\\Displays\\App"},
        {nullptr, nullptr, 10, 3, "Software\\VYK\\Drivers"},
        {nullptr, nullptr, 11, 9, "Software\\VYK\\Zelvo\\9.0"},
        {nullptr, nullptr, 3, 6, "Software\\VYK\\Dunmarrow\\2.0\\Calibration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(BuildRegistryKeyPath(c.application, c.section, c.product, c.component), c.path);
    }
    // This form leaves out the leading "Software", while the folder helpers below include the
    // leading backslash so that their results can simply be appended.
    EXPECT_EQ(GetProductRegistryPath(2, 1), "VYK\\Zelvo\\8.0\\Core");
    EXPECT_EQ(GetProductVersionFolder(5), "\\1.0");
    EXPECT_EQ(GetProductFolderName(7), "\\Utilities");
    EXPECT_EQ(GetComponentFolderName(4), "\\Processing");
    EXPECT_EQ(GetComponentFolderName(0), "");
}

class VykRegistryTest : public TempRegistryTest {};

TEST_F(VykRegistryTest, OpensTheKeyOfItsApplication)
{
    {
        // An empty application is not the same as none. Both have the path ending in Core, but A
        // goes to Core\Settings and B, from the provider without an application, directly to Core.
        CVYKRegistry withApplication(CString(""), 2, 1);
        EXPECT_EQ(withApplication.GetPath(), "Software\\VYK\\Zelvo\\8.0\\Core");
        EXPECT_EQ(withApplication.WriteInt("A", 1), 1);
        CVYKRegistry noApplication(2, 1);
        EXPECT_EQ(noApplication.WriteInt("B", 1), 1);
        CVYKRegistry section("Monitor", "Grid", 2, 1);
        EXPECT_EQ(section.GetSubKeyPath(), "Monitor\\Grid");
        EXPECT_EQ(section.WriteInt("C", 1), 1);
    }
    EXPECT_EQ(TypeAndSize(HKEY_CURRENT_USER, "Software\\VYK\\Zelvo\\8.0\\Core\\Settings", "A").first, REG_DWORD);
    EXPECT_EQ(TypeAndSize(HKEY_CURRENT_USER, "Software\\VYK\\Zelvo\\8.0\\Core", "B").first, REG_DWORD);
    EXPECT_EQ(TypeAndSize(HKEY_CURRENT_USER, "Software\\VYK\\Zelvo\\8.0\\Core\\Monitor\\Grid\\Settings", "C").first,
              REG_DWORD);
}

TEST_F(VykRegistryTest, RegistryTypesAndWidths)
{
    CVYKRegistry r("Types", 2, 1);
    const BYTE blob[3] = {1, 2, 3};
    // The writes run while this table is built, in list order, and their results are kept for the
    // loop. The stored type follows the method and not the width: an int becomes REG_DWORD, a
    // DWORD four bytes of REG_BINARY. The text takes 4 bytes, three characters and the terminator.
    struct Case {
        const char* name;
        int written;
        DWORD type, size;
    } cases[] = {
        {"Int", r.WriteInt("Int", -5), REG_DWORD, 4},
        {"UInt", r.WriteUInt("UInt", 5), REG_DWORD, 4},
        {"Dword", r.WriteDword("Dword", 5), REG_BINARY, 4},
        {"Long", r.WriteLong("Long", -5), REG_BINARY, 4},
        {"Bool", r.WriteBool("Bool", true), REG_BINARY, 1},
        {"Char", r.WriteChar("Char", 'x'), REG_BINARY, 1},
        {"Byte", r.WriteByte("Byte", 200), REG_BINARY, 1},
        {"Word", r.WriteWord("Word", 65000), REG_BINARY, 2},
        {"Float", r.WriteFloat("Float", 1.5f), REG_BINARY, 4},
        {"Double", r.WriteDouble("Double", 2.25), REG_BINARY, 8},
        {"Text", r.WriteCString("Text", "abc"), REG_SZ, 4},
        {"Binary", r.WriteBinary("Binary", blob, 3), REG_BINARY, 3},
    };
    const CString key = r.GetPath() + "\\Settings";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.written, 1);
        EXPECT_EQ(TypeAndSize(HKEY_CURRENT_USER, key, c.name), std::make_pair(c.type, c.size));
    }

    // The targets start with values other than the stored ones, so a read that reports success
    // without filling its target is noticed.
    int i = 0;
    UINT u = 0;
    DWORD dw = 0;
    LONG l = 0;
    bool b = false;
    char ch = 0;
    BYTE by = 0;
    WORD w = 0;
    float f = 0;
    double d = 0;
    CString text;
    BYTE bytes[3] = {};
    EXPECT_TRUE(r.ReadInt("Int", i) && i == -5);
    EXPECT_TRUE(r.ReadUInt("UInt", u) && u == 5);
    EXPECT_TRUE(r.ReadDword("Dword", dw) && dw == 5);
    EXPECT_TRUE(r.ReadLong("Long", l) && l == -5);
    EXPECT_TRUE(r.ReadBool("Bool", b) && b);
    EXPECT_TRUE(r.ReadChar("Char", ch) && ch == 'x');
    EXPECT_TRUE(r.ReadByte("Byte", by) && by == 200);
    EXPECT_TRUE(r.ReadWord("Word", w) && w == 65000);
    EXPECT_TRUE(r.ReadFloat("Float", f) && f == 1.5f);
    EXPECT_TRUE(r.ReadDouble("Double", d) && d == 2.25);
    EXPECT_TRUE(r.ReadCString("Text", text) && text == "abc");
    EXPECT_TRUE(r.ReadBinary("Binary", bytes, 3) && std::memcmp(bytes, blob, 3) == 0);
}

TEST_F(VykRegistryTest, ReadsOfOtherWidths)
{
    CVYKRegistry r("Widths", 2, 1);
    // A stored value narrower than the target still counts as read and fills just the bytes it
    // has. On a little-endian machine that is the low end, so the caller's old upper bytes stay in
    // the result.
    ASSERT_TRUE(r.WriteByte("Small", 0xAB));
    int wide = 0x11223344;
    EXPECT_EQ(r.ReadInt("Small", wide), 1);
    EXPECT_EQ(wide, 0x112233AB);  // only the low byte replaced

    ASSERT_TRUE(r.WriteInt("Large", 7));
    BYTE narrow = 9;
    // A stored value wider than the target is refused, and the target keeps its content.
    EXPECT_EQ(r.ReadByte("Large", narrow), 0);
    EXPECT_EQ(narrow, 9);
    bool flag = true;
    EXPECT_EQ(r.ReadBool("Large", flag), 0);
    EXPECT_TRUE(flag);

    int missing = 4;
    EXPECT_EQ(r.ReadInt("Missing", missing), 0);
    EXPECT_EQ(missing, 4);
    // The result tells whether a value was stored, not whether the target was filled: 0 here still
    // comes with the default of 12.
    EXPECT_EQ(r.ReadIntDefault("Missing", missing, 12), 0);
    EXPECT_EQ(missing, 12);
    EXPECT_EQ(r.ReadIntDefault("Large", missing, 12), 1);
    EXPECT_EQ(missing, 7);
}

TEST_F(VykRegistryTest, Texts)
{
    CVYKRegistry r("Texts", 2, 1);
    // Long enough to show that reading does not cut texts at a small fixed buffer.
    const CString longText(std::string(700, 'q'));
    ASSERT_TRUE(r.WriteCString("Long", longText));
    CString text = "before";
    EXPECT_EQ(r.ReadCString("Long", text), 1);
    EXPECT_EQ(text, longText);
    text = "before";
    EXPECT_EQ(r.ReadCString("Missing", text), 0);
    EXPECT_EQ(text, "before");
    EXPECT_EQ(r.ReadCStringDefault("Missing", text, "fallback"), 0);
    EXPECT_EQ(text, "fallback");
    ASSERT_TRUE(r.WriteText("Plain", "plain"));
    // WriteText and WriteCString store alike, so either can be read with ReadCString.
    EXPECT_TRUE(r.ReadCString("Plain", text));
    EXPECT_EQ(text, "plain");

    // UTF-8 through the ANSI code page (Windows-1252).
    ASSERT_TRUE(r.WriteString("Utf8", "Gr\xC3\xBC\xC3\x9F" "e"));
    // Five characters of one byte each plus the terminator. Stored as UTF-8 the text would have
    // taken 8 bytes, so the size proves the conversion.
    EXPECT_EQ(TypeAndSize(HKEY_CURRENT_USER, r.GetPath() + "\\Settings", "Utf8"), std::make_pair(REG_SZ, DWORD{6}));
    std::string utf8 = "prior";
    EXPECT_EQ(r.ReadString("Utf8", utf8), 1);
    // The literal is split because a hex escape takes every hex digit that follows, and the final
    // e would become part of it.
    EXPECT_EQ(utf8, "Gr\xC3\xBC\xC3\x9F" "e");
    utf8 = "\xCE\xA9 prior";  // Omega is not in the code page
    EXPECT_EQ(r.ReadString("Missing", utf8), 0);
    // Even when nothing is found, the caller's text makes the trip through the code page and back,
    // so a character the page lacks turns into a question mark. ReadCString leaves its target as
    // it was.
    EXPECT_EQ(utf8, "? prior");
}

TEST_F(VykRegistryTest, ByteArrays)
{
    CVYKRegistry r("Arrays", 2, 1);
    CByteArray colors;
    for (BYTE b : {3, 1, 4, 1, 5}) colors.Add(b);
    ASSERT_EQ(r.WriteByteArray("Colors", colors), 1);
    const CString key = r.GetPath() + "\\Settings";
    // The element count lives in a second value whose name is the array's name plus a fixed
    // suffix; ReadByteArray needs both.
    EXPECT_EQ(TypeAndSize(HKEY_CURRENT_USER, key, "Colors-size of bytearray"), std::make_pair(REG_DWORD, DWORD{4}));
    CByteArray back;
    EXPECT_EQ(r.ReadByteArray("Colors", back), 1);
    ASSERT_EQ(back.GetSize(), 5);
    EXPECT_EQ(back[2], 4);

    CByteArray empty;
    EXPECT_EQ(r.WriteByteArray("Empty", empty), 1);
    // Makes the target non-empty, so that the size of 0 afterwards shows the read replaced its
    // content.
    back.Add(1);
    EXPECT_EQ(r.ReadByteArray("Empty", back), 1);
    EXPECT_EQ(back.GetSize(), 0);

    // Without the companion the bytes are not read.
    ASSERT_TRUE(r.WriteBinary("Orphan", "xyz", 3));
    back.Add(1);
    EXPECT_EQ(r.ReadByteArray("Orphan", back), 0);
    // A failed read empties the array, unlike the scalar reads, which keep the old value.
    EXPECT_EQ(back.GetSize(), 0);
    // A damaged companion claiming 2 GB allocates only what is stored, and a
    // companion without bytes reads nothing.
    ASSERT_TRUE(r.WriteBinary("Claimed", "abc", 3));
    // WriteDword stores the count as REG_BINARY, where WriteByteArray uses REG_DWORD; the reader
    // accepts both.
    ASSERT_TRUE(r.WriteDword("Claimed-size of bytearray", 0x7FFFFFFF));
    EXPECT_EQ(r.ReadByteArray("Claimed", back), 1);
    // The number of bytes stored limits the result, not the number claimed.
    ASSERT_EQ(back.GetSize(), 3);
    EXPECT_EQ(back[2], 'c');
    ASSERT_TRUE(r.WriteDword("Missing-size of bytearray", 0x7FFFFFFF));
    EXPECT_EQ(r.ReadByteArray("Missing", back), 0);
    EXPECT_EQ(back.GetSize(), 0);
}

TEST_F(VykRegistryTest, WindowRecords)
{
    CVYKRegistry r("Frame", 2, 1);
    WINDOWPLACEMENT placement{};
    // The length is left at 0 on purpose; the record read back has it set to 44.
    placement.length = 0;
    placement.showCmd = 3;
    placement.rcNormalPosition = {1, 2, 3, 4};
    ASSERT_EQ(r.WriteWindowPlacement(placement), 1);
    DisplayRegistrySettings settings{};
    settings.values[4] = -9;
    ASSERT_EQ(r.WriteDisplaySettings(settings), 1);
    const CString key = r.GetPath() + "\\Settings";
    // WINDOWPLACEMENT is three 4-byte fields, two points of 8 bytes and a rectangle of 16,
    // together 44. The display record holds a placement as well, which leaves 20 of its 64 bytes
    // for the rest. These sizes are the stored format, so changing either structure breaks reading
    // of existing values.
    EXPECT_EQ(TypeAndSize(HKEY_CURRENT_USER, key, "Window"), std::make_pair(REG_BINARY, DWORD{44}));
    EXPECT_EQ(TypeAndSize(HKEY_CURRENT_USER, key, "Display Registry Settings"), std::make_pair(REG_BINARY, DWORD{64}));

    WINDOWPLACEMENT read{};
    EXPECT_EQ(r.ReadWindowPlacement(read), 1);
    EXPECT_EQ(read.length, 44u);
    EXPECT_EQ(read.showCmd, 3u);
    EXPECT_EQ(read.rcNormalPosition.bottom, 4);
    DisplayRegistrySettings back{};
    EXPECT_EQ(r.ReadDisplaySettings(back), 1);
    EXPECT_EQ(back.placement.length, 44u);
    EXPECT_EQ(back.values[4], -9);
}

TEST_F(VykRegistryTest, ReadOnlyMachineKey)
{
    {
        // Has to run before the machine key turns read-only, so that there is a key and a value to
        // read.
        CVYKRegistry admin("Tool", 9, 0, HKEY_LOCAL_MACHINE);
        ASSERT_EQ(admin.WriteInt("Level", 3), 1);
    }
    SetMachineReadOnly(true);
    CVYKRegistry user("Tool", 9, 0, HKEY_LOCAL_MACHINE);
    int level = 0;
    // The provider still opens a key it may not write to: reads work, while writing and deleting
    // report 0.
    EXPECT_EQ(user.ReadInt("Level", level), 1);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(user.WriteInt("Level", 4), 0);
    EXPECT_EQ(user.DeleteValue("Level"), 0);

    // A key that neither opens nor can be made: every operation fails.
    CVYKRegistry closed("Other", 9, 0, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(closed.WriteInt("X", 1), 0);
    WINDOWPLACEMENT placement{};
    EXPECT_EQ(closed.WriteWindowPlacement(placement), 0);
    EXPECT_EQ(closed.ReadWindowPlacement(placement), 0);
    CString text = "kept";
    EXPECT_EQ(closed.ReadCString("X", text), 0);
    EXPECT_EQ(text, "kept");
    // The default is handed out even when the provider has no open key.
    EXPECT_EQ(closed.ReadIntDefault("X", level, 8), 0);
    EXPECT_EQ(level, 8);
}

TEST_F(VykRegistryTest, DeleteValueAndSection)
{
    CVYKRegistry r("Doomed", "Part", 2, 1);
    ASSERT_TRUE(r.WriteInt("V", 1));
    EXPECT_EQ(r.DeleteValue("V"), 1);
    EXPECT_EQ(r.DeleteValue("V"), 0);
    // The path counts from the hive root and not from the provider's own key. The result is a
    // Windows error code, so 0 is success here, whereas DeleteValue reports success with 1.
    EXPECT_EQ(r.DeleteSection("Software\\VYK\\Zelvo\\8.0\\Core\\Doomed"), 0);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\VYK\\Zelvo\\8.0\\Core\\Doomed"));
    EXPECT_EQ(r.DeleteSection("Software\\VYK\\Zelvo\\8.0\\Core\\Doomed"), ERROR_FILE_NOT_FOUND);
}

}  // namespace

#include "core/file_version.h"
#include "core/vlog.h"

namespace {

TEST_F(VykRegistryTest, ProductVersion)
{
    std::vector<std::string> boxes;
    // The handler refers to the local boxes, so it has to be removed before this test returns.
    VLog::SetMessageBoxHandler([&](const std::string&, const std::string& text, unsigned) { boxes.push_back(text); });
    VLog::EnableMessageBoxes(true);

    CVYKRegistry r("App", 2, 1);
    CString version = "stale";
    EXPECT_EQ(r.GetProductVersion("Zelvo", "8.0", &version, 1), 0);
    // A failed lookup clears the caller's text instead of leaving the stale one.
    EXPECT_EQ(version, "");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Product: Zelvo\nVersion: 8.0\nProduct Release Version: [NOT FOUND]");
    // The provider now points at the machine key, which does not exist.
    EXPECT_EQ(r.WriteInt("X", 1), 0);

    // Creates the key that the previous lookup missed; the same request now succeeds and adds no
    // message box.
    SetText(HKEY_LOCAL_MACHINE, "Software\\VYK\\Zelvo\\8.0", "Release Version", "8.0.12");
    EXPECT_EQ(r.GetProductVersion("Zelvo", "8.0", &version), 1);
    EXPECT_EQ(version, "8.0.12");
    EXPECT_EQ(boxes.size(), 1u);

    // Without a release version the program's own version answers.
    Vyk::VersionTable table;
    table.strings["040904B0"] = {{"ProductVersion", "8.1"}};
    Vyk::RegisterProgramVersionTable(table);
    // No key exists for version 9.9, so the lookup moves on to the program's version table.
    EXPECT_EQ(r.GetProductVersion("Zelvo", "9.9", &version), 1);
    // The table has no file version yet, so zeros in the form of a build number follow the product
    // version of 8.1.
    EXPECT_EQ(version, "8.1.0000.00.00.0");
    // A build number is joined on; a file version equal to the product's is not repeated.
    table.strings["040904B0"] = {{"ProductVersion", "8.1"}, {"FileVersion", "2026.12.15.3"}};
    Vyk::RegisterProgramVersionTable(table);
    EXPECT_EQ(r.GetProductVersion("Zelvo", "9.9", &version), 1);
    EXPECT_EQ(version, "8.1.2026.12.15.3");
    table.strings["040904B0"] = {{"ProductVersion", "8.0.0.0"}, {"FileVersion", "8.0.0.0"}};
    Vyk::RegisterProgramVersionTable(table);
    EXPECT_EQ(r.GetProductVersion("Zelvo", "9.9", &version), 1);
    EXPECT_EQ(version, "8.0.0.0");
    // The table is shared by the whole process; an empty one keeps these versions out of later
    // tests.
    Vyk::RegisterProgramVersionTable({});

    VLog::EnableMessageBoxes(false);
    VLog::SetMessageBoxHandler(nullptr);
}

}  // namespace

// A text read while another process keeps changing the text's length answers
// one of the stored texts every time: asking the size and then reading with
// it used to fail whenever the text grew in between.
TEST_F(VykRegistryTest, TextReadsWhileAnotherProcessChangesTheLength)
{
    // Each step changes the length: 1, 300, 40, 2000 and back to 1, so the text both grows and
    // shrinks. One letter per text makes a mixture of two stand out as foreign.
    const std::vector<std::string> texts = {"a", std::string(300, 'b'), std::string(40, 'c'), std::string(2000, 'd')};
    {
        // Stored before the fork, so that even the reader's first read finds a value.
        CVYKRegistry r("Race", 2, 1);
        ASSERT_TRUE(r.WriteCString("Text", texts[0].c_str()));
    }
    int ready[2] = {-1, -1};
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The loop below has no end of its own, so the kernel is asked to kill the writer if the
        // test process dies first.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        CVYKRegistry r("Race", 2, 1);
        for (std::size_t round = 0;; ++round) {
            // The child leaves with _exit, which skips the exit handlers and buffered output
            // inherited from the test process.
            if (!r.WriteCString("Text", texts[round % texts.size()].c_str()))
                _exit(1);
            // Round 4 comes after each of the four texts was written once, so the byte tells the
            // reader that the changes are well under way.
            if (round == texts.size())
                (void)!write(ready[1], "w", 1);
        }
    }
    // While this process held the write end open, a writer that died early would leave the read
    // below waiting forever instead of returning 0.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the writer ended before its first rounds";
    close(ready[0]);

    CVYKRegistry r("Race", 2, 1);
    constexpr int kReads = 4000;
    int failed = 0, foreign = 0;
    for (int i = 0; i < kReads; ++i) {
        CString text;
        if (!r.ReadCString("Text", text))
            ++failed;
        else if (std::find(texts.begin(), texts.end(), text.Str()) == texts.end())
            ++foreign;
    }
    int status = 0;
    // With WNOHANG, waitpid answers 0 as long as the child runs. This has to be asked before the
    // kill, or the test could not tell whether the writes lasted through all the reads.
    const bool writing = waitpid(writer, &status, WNOHANG) == 0;
    kill(writer, SIGKILL);
    // Collects the killed child so that no zombie remains.
    waitpid(writer, &status, 0);
    EXPECT_TRUE(writing) << "the writer stopped before the reads ended";
    EXPECT_EQ(failed, 0) << "of " << kReads << " reads";
    EXPECT_EQ(foreign, 0) << "of " << kReads << " reads";
}
