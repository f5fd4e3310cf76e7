/*
 * Exercises the backup settings and the automatic survey settings through their archives, their
 * registry keys and, for backups, real files in a temporary folder. Archive tests build older byte
 * layouts by hand or patch a freshly stored one, then check what loading makes of them. Transfer
 * tests queue files, run TransferFiles and read the result from the folders and the log. Callbacks
 * given to SetServices stand in for the user's answers and for the file copy. The expected strings
 * and numbers pin behaviour that saved settings and logs depend on.
 */
#include "survey/auto_survey.h"
#include "survey/backup_settings.h"

#include "platform/mfc/tests/archive_bytes.h"
#include "settings/tests/registry_test_fixture.h"
#include "settings/vyk_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using archive_test::ArchiveFailure;
using archive_test::LoadFailureOf;
using archive_test::LoadFrom;
using archive_test::PutText;
using archive_test::PutValue;
using archive_test::StoreOf;

namespace fs = std::filesystem;

// Lays out a version 2 archive: the version, a 1, the type, a 0 and a single folder. It holds one
// type and one folder, so loading has to work out the flag and the matching per-kind folder
// itself.
std::vector<BYTE> BackupV2(std::int32_t type, const char* folder)
{
    std::vector<BYTE> bytes;
    PutValue<std::int32_t>(bytes, 2);
    PutValue<std::int32_t>(bytes, 1);
    PutValue<std::int32_t>(bytes, type);
    PutValue<std::int32_t>(bytes, 0);
    PutText(bytes, folder);
    return bytes;
}

TEST(Backup, OlderArchives)
{
    CBackup backup;
    // Type 8 carries over as flag 8, and the one folder lands in the generic log slot while the DB
    // slot stays empty.
    LoadFrom(BackupV2(8, "D:\\Logs"), backup);
    EXPECT_EQ(backup.BackupFlag, 8);
    EXPECT_STREQ(backup.GetFolder(CBackup::KIND_GENERIC_LOG), "D:\\Logs");
    EXPECT_STREQ(backup.GetFolder(CBackup::KIND_DB), "");
    EXPECT_EQ(backup.BackupVerbose, 0);

    // The same object is loaded again, so the flag 8 from the first load must give way to 1.
    LoadFrom(BackupV2(1, "D:\\Db"), backup);
    EXPECT_EQ(backup.BackupFlag, 1);
    EXPECT_STREQ(backup.GetFolder(CBackup::KIND_DB), "D:\\Db");

    std::vector<BYTE> v1;
    PutValue<std::int32_t>(v1, 1);
    PutValue<std::int32_t>(v1, 2);
    PutValue<std::int32_t>(v1, 8);
    PutText(v1, "D:\\Old");
    // In version 1 only the 2 survives, as the method. The stored 8 does not become the flag,
    // which ends up as 1, and the folder is not assigned to any kind.
    LoadFrom(v1, backup);
    EXPECT_EQ(backup.BackupMethod, 2);
    EXPECT_EQ(backup.BackupFlag, 1);
    for (int kind = 1; kind <= 5; ++kind) EXPECT_STREQ(backup.GetFolder(kind), "");

    std::vector<BYTE> v4;
    PutValue<std::int32_t>(v4, 4);
    // The archive ends right after the version, so getting badSchema and not an end-of-file error
    // shows that the version is checked before more is read.
    const ArchiveFailure failure = LoadFailureOf(v4, backup);
    EXPECT_EQ(failure.cause, CArchiveException::badSchema);
    EXPECT_EQ(failure.text, "File : (CBackup class)");
}

TEST(Backup, CurrentArchiveRoundTrip)
{
    CBackup backup;
    backup.BackupMethod = 2;
    // Several bits are set at once, so a load that kept just a single type would be caught.
    backup.BackupFlag = 0x15;
    backup.SetFolder(3, "E:\\Results");
    backup.SetFolder(5, "E:\\Xtf");
    CBackup back;
    LoadFrom(StoreOf(backup), back);
    EXPECT_EQ(back.BackupMethod, 2);
    EXPECT_EQ(back.BackupFlag, 0x15);
    EXPECT_STREQ(back.GetFolder(3), "E:\\Results");
    EXPECT_STREQ(back.GetFolder(5), "E:\\Xtf");
    EXPECT_STREQ(back.GetFolder(1), "");
}

TEST(Backup, NamesAndTexts)
{
    // Zeroed first, so the unused time fields hold no stray values. The date 5 March 2024 becomes
    // 240305: two digits each for year, month and day.
    SYSTEMTIME day{};
    day.wYear = 2024;
    day.wMonth = 3;
    day.wDay = 5;
    EXPECT_STREQ(CBackup::GetLogFileName(day), "backuplog-240305.txt");
    // These numbers are not the codes of CheckTransfer: the same folder is text 3 here but code 4
    // there, and code 8, a missing source, would give an empty text.
    EXPECT_STREQ(CBackup::GetTransferErrorText(3), "Can not perform transfer to the same folder");
    EXPECT_STREQ(CBackup::GetTransferErrorText(8), "");
    CBackup backup;
    EXPECT_STREQ(backup.GetMethodName(), "[None]");
    EXPECT_STREQ(backup.GetMethodName(2), "Move after EOL");
    // An empty queue yields an empty name with kind 0, the same kind that stops a transfer run.
    EXPECT_EQ(backup.PopNextFile(), (std::pair<CString, int>{CString(), 0}));
}

// Gives each test its own src, dst and log folders and a backup set to copy quietly. Only the DB
// kind has a target folder, so tests that queue DB files need no further setup.
class BackupTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process ID and test name keep test runs in parallel from sharing or deleting each
        // other's files.
        m_root = fs::temp_directory_path() / ("vyk-backup-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_root / "src");
        fs::create_directories(m_root / "dst");
        fs::create_directories(m_root / "log");
        m_backup.BackupMethod = CBackup::METHOD_COPY;
        m_backup.BackupVerbose = 0;
        m_backup.SetFolder(CBackup::KIND_DB, Win(m_root / "dst"));
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed clean-up from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    // Paths in the suite's own form: "\" separators.
    static CString Win(const fs::path& p)
    {
        std::string s = p.string();
        for (char& c : s)
            if (c == '/') c = '\\';
        return s.c_str();
    }
    CString Source(const char* name, std::size_t size)
    {
        // The stream is a temporary, so the file is flushed and closed before its path is handed
        // out and its size is already final.
        std::ofstream(m_root / "src" / name) << std::string(size, 'x');
        return Win(m_root / "src" / name);
    }
    std::string Log() const
    {
        // The log name contains a date, so it is asked from CBackup and not written out here.
        std::ifstream in(m_root / "log" / CBackup::GetLogFileName().GetString());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path m_root;
    CBackup m_backup;
};

TEST_F(BackupTransfer, CheckTransferCodes)
{
    const CString file = Source("x.db", 100);
    const CString dst = Win(m_root / "dst");
    const auto free = [](double bytes) { return [bytes](const CString&) { return bytes; }; };
    // The file has 100 bytes, yet 105 free bytes are refused and 111 are enough. Some headroom
    // above the file size is required, and these two cases only bracket the limit.
    EXPECT_EQ(CBackup::CheckTransfer(dst, file, free(105)), 32);
    EXPECT_EQ(CBackup::CheckTransfer(dst, file, free(111)), 0);
    EXPECT_EQ(CBackup::CheckTransfer("", file, free(1e9)), 2);
    EXPECT_EQ(CBackup::CheckTransfer(dst, file + "missing", free(1e9)), 8);
    CString upper = Win(m_root / "SRC");
    upper = upper.Left(upper.GetLength() - 3) + "src";
    upper.MakeUpper();
    fs::create_directories(m_root / "SRC");
    // On a case-sensitive file system SRC is a separate folder from src, yet code 4 comes back:
    // the folder comparison ignores case.
    EXPECT_EQ(CBackup::CheckTransfer(Win(m_root / "SRC"), file, free(1e9)), 4);
    // An existing target has its own code, 64, even with ample space; the transfer tests below
    // show it leading to a rename or a question.
    std::ofstream(m_root / "dst" / "x.db") << "old";
    EXPECT_EQ(CBackup::CheckTransfer(dst, file, free(1e9)), 64);
}

TEST_F(BackupTransfer, CopiesQueuedFilesAndLogs)
{
    m_backup.QueueFile(Source("a.db", 10), CBackup::KIND_DB);
    m_backup.QueueFile(Source("b.dtm", 10), CBackup::KIND_DTM);  // not flagged: dropped silently
    m_backup.QueueFile(CString(), 0);
    m_backup.TransferFiles(Win(m_root / "log"));
    EXPECT_TRUE(fs::exists(m_root / "dst" / "a.db"));
    EXPECT_TRUE(fs::exists(m_root / "src" / "a.db"));
    const std::string log = Log();
    // Searching backwards from position 0 can match only at the start, so this checks that the log
    // begins with the header line.
    EXPECT_EQ(log.rfind("This backup log file tracks the results of all automatic data transfers. Time in UTC.\n", 0),
              0u);
    EXPECT_NE(log.find(" Successful Copied transfer:"), std::string::npos);
    EXPECT_NE(log.find("file \"a.db\""), std::string::npos);
    EXPECT_EQ(log.find("b.dtm"), std::string::npos);
}

// An entry of kind 0 ends the run even when it carries a real file name. The marker itself is used
// up and the entry behind it stays queued, as the final pop shows.
TEST_F(BackupTransfer, KindZeroStopsTheQueue)
{
    m_backup.QueueFile(Source("a.db", 10), 0);
    m_backup.QueueFile(Source("b.db", 10), CBackup::KIND_DB);
    m_backup.TransferFiles(Win(m_root / "log"));
    EXPECT_FALSE(fs::exists(m_root / "dst" / "b.db"));
    EXPECT_EQ(m_backup.PopNextFile().second, CBackup::KIND_DB);
}

TEST_F(BackupTransfer, RenamesExistingTargetWithoutAsking)
{
    std::ofstream(m_root / "dst" / "x.db") << "one";
    // With the first candidate name also taken, the rename has to go on counting to (old2).
    std::ofstream(m_root / "dst" / "x (old1).db") << "two";
    m_backup.QueueFile(Source("x.db", 10), CBackup::KIND_DB);
    m_backup.TransferFiles(Win(m_root / "log"));
    EXPECT_TRUE(fs::exists(m_root / "dst" / "x (old2).db"));
    // Ten bytes is the new file; the old content "one" had three.
    EXPECT_EQ(fs::file_size(m_root / "dst" / "x.db"), 10u);
    EXPECT_NE(Log().find(" Original File \"x.db\" has been renamed to \"x (old2).db\""), std::string::npos) << Log();
}

TEST_F(BackupTransfer, VerboseQuestionAnswers)
{
    m_backup.BackupVerbose = 1;
    std::vector<UINT> styles;
    // Captured by reference, so changing it later alters the reply in the second run without
    // installing the callback again.
    int answer = CBackup::ANSWER_CANCEL;
    m_backup.SetServices({[&](const CString&, const CString& caption, UINT style) {
                              EXPECT_STREQ(caption, "Backup - Automatic Data Transfer");
                              styles.push_back(style);
                              return answer;
                          },
                          nullptr, nullptr});
    std::ofstream(m_root / "dst" / "x.db") << "old";
    m_backup.QueueFile(Source("x.db", 10), CBackup::KIND_DB);
    m_backup.TransferFiles(Win(m_root / "log"));
    // A fatal check, because the next line reads the first element.
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0], 0x123u);
    // Three bytes is still "old", so Cancel left the target untouched.
    EXPECT_EQ(fs::file_size(m_root / "dst" / "x.db"), 3u);
    EXPECT_NE(Log().find(" User selected Cancel: File \"x.db\" was not backed up\n"), std::string::npos);

    answer = CBackup::ANSWER_YES;
    // Queued afresh because the first run already took the entry off the queue, though nothing was
    // copied.
    m_backup.QueueFile(Source("x.db", 10), CBackup::KIND_DB);
    m_backup.TransferFiles(Win(m_root / "log"));
    EXPECT_EQ(fs::file_size(m_root / "dst" / "x.db"), 10u);
    EXPECT_NE(Log().find(" User selected Yes: File \"x.db\" has been overwritten\n"), std::string::npos);
}

TEST_F(BackupTransfer, SameFolderFails)
{
    // Verbose mode sends the error to the same callback that asks questions; the icon style tells
    // the two apart.
    m_backup.BackupVerbose = 1;
    int shown = 0;
    m_backup.SetServices({[&](const CString&, const CString&, UINT style) {
                              EXPECT_EQ(style, CBackup::PROMPT_ICON_ERROR);
                              ++shown;
                              return 1;
                          },
                          nullptr, nullptr});
    CString src = Win(m_root / "src");
    m_backup.SetFolder(CBackup::KIND_DB, src);
    m_backup.QueueFile(Source("x.db", 10), CBackup::KIND_DB);
    m_backup.TransferFiles(Win(m_root / "log"));
    EXPECT_EQ(shown, 1);
    const std::string log = Log();
    EXPECT_NE(log.find(" BACKUP ERROR: Can not perform transfer to the same folder\n"), std::string::npos);
    EXPECT_NE(log.find(" FAILED Copied transfer:"), std::string::npos);
}

// Covers the check that guards a move: the source is removed only if the copy has the same size.
// The replaced copy step always writes the 5 bytes of "short" and reports success, so the 10-byte
// x.db fails and stays while the 5-byte y.db is moved. It also shows that one failure does not
// stop the queue.
TEST_F(BackupTransfer, MoveWithDifferingSizesKeepsTheSourceAndFails)
{
    m_backup.BackupMethod = CBackup::METHOD_MOVE;
    m_backup.SetServices({nullptr,
                          [](const CString&, const CString& to, std::error_code&) {
                              // The callback gets a path with backslashes and must turn them back
                              // before opening the file on a POSIX system.
                              std::string path = to.GetString();
                              for (char& c : path)
                                  if (c == '\\') c = '/';
                              std::ofstream(path) << "short";
                              return true;
                          },
                          nullptr});
    m_backup.QueueFile(Source("x.db", 10), CBackup::KIND_DB);
    m_backup.QueueFile(Source("y.db", 5), CBackup::KIND_DB);
    m_backup.TransferFiles(Win(m_root / "log"));
    EXPECT_TRUE(fs::exists(m_root / "src" / "x.db"));
    EXPECT_FALSE(fs::exists(m_root / "src" / "y.db"));  // equal sizes: moved
    const std::string log = Log();
    EXPECT_NE(log.find(" FAILED Moved transfer:"), std::string::npos);
    EXPECT_NE(log.find(" Successful Moved transfer:"), std::string::npos);
}

TEST(AutoSurvey, VersionsAndFailures)
{
    CAutoSurvey survey;
    survey.Type = 2;
    survey.HeadingCheck = 0;
    survey.Backup.BackupMethod = 1;
    sAreaRule rule;
    rule.where.file = "lines.zkf";
    rule.where.id = 4;
    survey.AddRule(rule);
    survey.RuleFlags = 1;
    const auto bytes = StoreOf(survey);

    CAutoSurvey back;
    LoadFrom(bytes, back);
    EXPECT_FALSE(back.LoadFailed());
    EXPECT_EQ(back.Type, 2);
    EXPECT_EQ(back.HeadingCheck, 0);
    EXPECT_EQ(back.Backup.BackupMethod, 1);
    ASSERT_EQ(back.GetRuleCount(), 1);
    EXPECT_TRUE(back.AreAreaRulesEnabled());
    sAreaRule out;
    EXPECT_TRUE(back.GetRule(0, out));
    EXPECT_STREQ(out.where.file, "lines.zkf");
    EXPECT_FALSE(back.GetRule(1, out));

    auto v3 = bytes;
    v3[0] = 3;  // rules without the flag word: drop the flag word of the copy
    // The bracket adds up to 43, the stored size of the single rule; its 10 is the length byte
    // plus the nine characters of "lines.zkf". The flag word therefore starts 47 bytes before the
    // end. A new field in the rule or another file name means changing this sum.
    const std::size_t flagAt = bytes.size() - (4 + 4 + 4 + 4 + 4 + 8 + 4 + 10 + 1) - 4;
    v3.erase(v3.begin() + static_cast<std::ptrdiff_t>(flagAt), v3.begin() + static_cast<std::ptrdiff_t>(flagAt) + 4);
    LoadFrom(v3, back);
    EXPECT_FALSE(back.LoadFailed());
    EXPECT_EQ(back.GetRuleCount(), 1);
    // The object still had the rules enabled from the load before, so an archive without the flag
    // word must switch them off.
    EXPECT_FALSE(back.AreAreaRulesEnabled());

    auto v5 = bytes;
    // An unknown version is reported through LoadFailed, not thrown. The version read is kept,
    // while Type falls back to 0 from the earlier 2.
    v5[0] = 5;
    LoadFrom(v5, back);
    EXPECT_TRUE(back.LoadFailed());
    EXPECT_EQ(back.Version, 5);
    EXPECT_EQ(back.Type, 0);

    auto truncated = bytes;
    // Cuts the archive midway. Fields read up to that point stay, so after a failed load the
    // object can be partly filled.
    truncated.resize(60);
    LoadFrom(truncated, back);
    EXPECT_TRUE(back.LoadFailed());
    EXPECT_EQ(back.Type, 2);  // read before the failure
}

TEST(AutoSurvey, StoringSetsVersionFour)
{
    CAutoSurvey survey;
    survey.Version = 1;
    // The bytes are ignored; what matters is that storing changes the object's own version.
    StoreOf(survey);
    EXPECT_EQ(survey.Version, 4);
}

TEST(AutoSurvey, SplitDescriptions)
{
    CAutoSurvey survey;
    // An explicit argument picks the split mode; without one the object's own mode is used, which
    // for a new object is the DTM file size.
    EXPECT_STREQ(survey.GetSplitDescription(2), "Splitted when storage file exceeds 100.0 MB");
    EXPECT_STREQ(survey.GetSplitDescription(), "Splitted when DTM file exceeds 100.0 MB");
    survey.MaxPeriodMin = 15;
    EXPECT_STREQ(survey.GetSplitDescription(1), "Splitted every 15 minutes");
    survey.MaxPeriodMin = 60;
    EXPECT_STREQ(survey.GetSplitDescription(1), "Splitted every hour");
    EXPECT_STREQ(survey.GetSplitDescription(0), "");
    EXPECT_STREQ(survey.GetTypeName(5), "Area based");
    EXPECT_STREQ(survey.GetTypeName(), "Disabled");
    EXPECT_STREQ(survey.GetSplitModeName(0), "Disabled or Manual (F11)");
}

TEST(AutoSurvey, StateRules)
{
    CAutoSurvey s;
    s.StartRecording = 1;
    s.StartFix = 10;
    // The start fix counts as reached when equal to the current one: 10 gives state 1, 9 gives 0.
    EXPECT_EQ(s.GetFixState(10, true), 1);
    EXPECT_EQ(s.GetFixState(9, true), 0);
    s.StartRecording = 0;
    s.StopRecording = 1;
    s.StopFix = 10;
    // With only a stop set, fix 10 gives state 2 but fix 11 gives 1, so here the stop acts on its
    // exact number and not on everything after it.
    EXPECT_EQ(s.GetFixState(10, false), 2);
    EXPECT_EQ(s.GetFixState(11, false), 1);
    s.StartRecording = 1;
    s.StartFix = 5;
    // Fix 10 is past the start at 5 and on the stop at 10; the stop takes precedence.
    EXPECT_EQ(s.GetFixState(10, true), 2);
    s.Type = CAutoSurvey::TYPE_AREA;  // the stop is ignored
    EXPECT_EQ(s.GetFixState(10, true), 1);
    s.Type = 0;
    s.StartMP = 5;
    s.StopMP = 10;
    EXPECT_EQ(s.GetMPState(10.0, true), 1);  // strict at the stop
    EXPECT_EQ(s.GetMPState(10.5, true), 2);
    s.StartDSOL = -20;
    EXPECT_EQ(s.GetDistanceState(10.0, 5.0), 0);

    s.UseOfftrackWindow = 1;
    EXPECT_FALSE(s.IsWithinOfftrackWindow(-30));
    // With the default window, -25 is still inside and -30 is not.
    EXPECT_TRUE(s.IsWithinOfftrackWindow(-25));
    s.Type = CAutoSurvey::TYPE_DISTANCE;
    EXPECT_FALSE(s.IsHeadingAccepted(0.0, 170.0));
    // The headings 350 and 20 are 30 degrees apart across north. A plain subtraction would give
    // 330 and reject them.
    EXPECT_TRUE(s.IsHeadingAccepted(350.0, 20.0));
}

class AutoSurveySettings : public TempRegistryTest {};

TEST_F(AutoSurveySettings, TwelveRulesAndBackupBeside)
{
    CVYKRegistry session("Session", 2, 1);
    CAutoSurvey survey;
    // Twelve rules take the index into two digits, where the value names could go wrong.
    for (int i = 0; i < 12; ++i) {
        sAreaRule rule;
        rule.what = i;
        survey.AddRule(rule);
    }
    survey.Type = 3;
    survey.Backup.SetFolder(2, "F:\\Dtm");
    survey.SaveSettings(session);
    const std::string key = std::string(BuildRegistryKeyPath("Session", "AutoSurvey", 2, 1)) + "\\Settings";
    // The name is a fixed "AreaRule0" followed by the index, so rule 9 is AreaRule09 and rule 10
    // is AreaRule010. Padding to two digits would stop already saved rules from being found.
    for (const char* name : {"AreaRule09_what", "AreaRule010_what", "AreaRule011_where_line"})
        EXPECT_NE(TypeAndSize(HKEY_CURRENT_USER, key.c_str(), name).first, DWORD(REG_NONE)) << name;
    EXPECT_EQ(TypeAndSize(HKEY_CURRENT_USER, key.c_str(), "AreaRule10_what").first, DWORD(REG_NONE));
    // Type is kept as four raw bytes of REG_BINARY, not as a REG_DWORD.
    EXPECT_EQ(TypeAndSize(HKEY_CURRENT_USER, key.c_str(), "Type"), (std::pair<DWORD, DWORD>{REG_BINARY, 4}));

    CAutoSurvey back;
    EXPECT_TRUE(back.LoadSettings(session));
    EXPECT_EQ(back.Type, 3);
    ASSERT_EQ(back.GetRuleCount(), 12);
    EXPECT_EQ(back.AreaRules[11].what, 11);
    EXPECT_STREQ(back.Backup.GetFolder(2), "F:\\Dtm");

    survey.AreaRules.resize(2);
    survey.SaveSettings(session);  // a shorter list leaves no stale rules
    EXPECT_EQ(TypeAndSize(HKEY_CURRENT_USER, key.c_str(), "AreaRule05_what").first, DWORD(REG_NONE));
}

TEST_F(AutoSurveySettings, BackupNewerKeysWin)
{
    CVYKRegistry session("Session", 2, 1);
    {
        CVYKRegistry backupKey("Session", "Backup", 2, 1);
        const std::int32_t type = 8;
        // Writes the older pair of values, one type and one folder. Loading turns type 8 into flag
        // 8 and puts the folder in slot 4.
        backupKey.WriteBinary("BackupType", &type, 4);
        backupKey.WriteCString("BackupFolder", "G:\\Old");
    }
    CBackup backup;
    EXPECT_TRUE(backup.LoadSettings(session));
    EXPECT_EQ(backup.BackupFlag, 8);
    EXPECT_STREQ(backup.GetFolder(4), "G:\\Old");
    {
        CVYKRegistry backupKey("Session", "Backup", 2, 1);
        // BackupFolder is still present, so this checks that the folder value of the kind itself
        // wins over the older shared one.
        backupKey.WriteCString("BackupFolderGenericLog", "G:\\New");
    }
    backup.LoadSettings(session);
    EXPECT_STREQ(backup.GetFolder(4), "G:\\New");
}

}  // namespace
