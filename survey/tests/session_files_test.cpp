// The session's line files, main lines, key/value form and line-list export.
#include "survey/session.h"

#include "settings/tests/registry_test_fixture.h"
#include "settings/vyk_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A line of one straight section. Its KP range is 100 long whatever the coordinates say, so tests
// that compare KPs use a length of 100.
CSurveyLine MakeLine(const std::string& path, const char* name, int id, double sx, double sy, double ex, double ey,
                     double startKp = 0)
{
    CSurveyLine line(path, name, CSurveyLine::KIND_LINE, id, Vyk::color{0, 0, 0, 1});
    line.SetSingleSection(sx, sy, 0, ex, ey, 0, startKp, startKp + 100, 0, 0, 0, 0, 0);
    return line;
}

// Lines per file, as a line-file reader of the CAD side would give them.
class FakeReader : public ISessionLineFileReader
{
public:
    std::vector<CSurveyLine> ReadZkfLines(const CString& path, const CSurveyLineTransformation*) override
    {
        ++zkfReads;
        // The lookup is by the exact path string, and a path that was not set up gets an empty
        // list instead of an error.
        return files[path.GetString()];
    }
    bool ReadDrawingLines(const CString& path, std::vector<CSurveyLine>& lines) override
    {
        ++drawingReads;
        lines = files[path.GetString()];
        return true;
    }

    // Stands in for the contents of the files on disk; a test changes an entry to act out an
    // edited file.
    std::map<std::string, std::vector<CSurveyLine>> files;
    int zkfReads = 0;
    int drawingReads = 0;
};

// Copies the line without moving it and puts the whole part of the offset in the name, so a test
// can tell a built wing line from the original by name alone.
class FakeWingBuilder : public IWingLineBuilder
{
public:
    bool BuildWingLine(const CSurveyLine& line, double offset, CSurveyLine& wingLine) override
    {
        wingLine = line;
        wingLine.name = "wing " + std::to_string(static_cast<int>(offset));
        return true;
    }
};

class SessionFilesTest : public TempRegistryTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, as the helpers below need its folder m_dir.
        TempRegistryTest::SetUp();
        m_session.SetLineFileReader(&m_reader);
    }

    // An existing file in the test's folder.
    std::string File(const char* name)
    {
        const fs::path path = m_dir / name;
        // The session looks for the file itself before asking the reader, so it has to exist; what
        // is in it does not matter. The temporary stream is closed at the end of this statement.
        std::ofstream(path) << "x";
        return path.string();
    }

    std::string ReadText(const fs::path& path)
    {
        // Binary mode keeps the \r\n line ends that the export test compares.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Declared before the session, so it is destroyed after the session that points to it.
    FakeReader m_reader;
    CSession m_session;
};

}  // namespace

TEST_F(SessionFilesTest, LoadingAgainRefreshesAndDropsVanishedLines)
{
    const std::string path = File("plan.zkf");
    m_reader.files[path] = {MakeLine(path, "A", 1, 0, 0, 100, 0), MakeLine(path, "B", 2, 0, 10, 100, 10)};
    EXPECT_EQ(m_session.LoadLineFile(path.c_str(), 1, 0), 2);
    EXPECT_EQ(m_session.GetSelectionCount(), 2);
    // Loaded files are found whatever the case of the path.
    EXPECT_TRUE(m_session.IsLineFileLoaded(CString(path.c_str()).MakeUpper()));

    // The record number identifies a line, not its name: 1 comes back as "A2" with new
    // coordinates, and 2 is gone from the file. The load returns 0 because it counts added lines,
    // not refreshed ones.
    m_reader.files[path] = {MakeLine(path, "A2", 1, 0, 0, 50, 0)};
    EXPECT_EQ(m_session.LoadLineFile(path.c_str(), 1, 0), 0);
    ASSERT_EQ(m_session.GetLineCount(), 1);
    EXPECT_EQ(m_session.GetLine(0)->name, "A2");
    EXPECT_EQ(m_session.GetSelectionCount(), 1);
    EXPECT_EQ(m_session.GetActiveLine(), m_session.GetLine(0)) << "the refreshed line keeps its selection";

    EXPECT_EQ(m_session.LoadLineFile((m_dir / "missing.zkf").c_str(), 1, 0), 0);
    // The missing file was turned down before the reader was called, so the count is still that of
    // the two real loads.
    EXPECT_EQ(m_reader.zkfReads, 2);
}

TEST_F(SessionFilesTest, ExtensionInCapitalsTakesTheDrawingRoute)
{
    // Unlike the lookup of loaded files, the choice of reader depends on case: ".zkf" in small
    // letters goes to ReadZkfLines, ".ZKF" does not.
    const std::string path = File("PLAN.ZKF");
    m_reader.files[path] = {MakeLine(path, "A", 1, 0, 0, 100, 0)};
    EXPECT_EQ(m_session.LoadLineFile(path.c_str(), 1, 0), 1);
    EXPECT_EQ(m_reader.drawingReads, 1);
    EXPECT_EQ(m_reader.zkfReads, 0);
}

TEST_F(SessionFilesTest, UnloadKeepsTheTenMostRecentFiles)
{
    // One file more than the list keeps. Unloading puts a file at the front, so f10 ends up first,
    // f1 last, and f0 drops out.
    for (int i = 0; i < 11; ++i)
    {
        const std::string path = File(("f" + std::to_string(i) + ".zkf").c_str());
        m_reader.files[path] = {MakeLine(path, "L", 1, 0, 0, 100, 0)};
        m_session.LoadLineFile(path.c_str(), 1, 0);
        m_session.UnloadLineFile(path.c_str());
    }
    EXPECT_EQ(m_session.GetLineCount(), 0);
    EXPECT_EQ(m_session.GetSelectionCount(), 0);
    EXPECT_EQ(m_session.GetLineFiles(nullptr), 0);
    CStringArray mru;
    ASSERT_EQ(m_session.GetMruFiles(&mru), 10);
    EXPECT_EQ(mru[0], (m_dir / "f10.zkf").c_str());
    EXPECT_EQ(mru[9], (m_dir / "f1.zkf").c_str());
}

TEST_F(SessionFilesTest, AddLineBeyondTheSelectionAppends)
{
    const std::string path = File("a.zkf");
    // An index of -1 adds the line without selecting it. The selection then grows as 2, then 3 2,
    // and index 5 lies past the end, so D is appended: 3 2 4.
    m_session.AddLine(MakeLine(path, "A", 1, 0, 0, 100, 0), -1);
    m_session.AddLine(MakeLine(path, "B", 2, 0, 0, 100, 0), 0);
    m_session.AddLine(MakeLine(path, "C", 3, 0, 0, 100, 0), 0);
    m_session.AddLine(MakeLine(path, "D", 4, 0, 0, 100, 0), 5);
    ASSERT_EQ(m_session.GetSelectionCount(), 3);
    EXPECT_EQ(m_session.GetSelection(0).nRecNo, 3);
    EXPECT_EQ(m_session.GetSelection(2).nRecNo, 4);
    EXPECT_TRUE(m_session.IsLineFileLoaded(path.c_str()));
    m_session.AddLine(MakeLine(path, "B", 2, 0, 0, 100, 0), 0);
    EXPECT_EQ(m_session.GetSelection(0).nRecNo, 2) << "a loaded line becomes the active line";
}

TEST_F(SessionFilesTest, TransformLineNamesRewritesEveryPath)
{
    m_session.AddLine(MakeLine("C:\\a.zkf", "A", 1, 0, 0, 100, 0), 0);
    // The entry is made directly, because no such file exists for LoadLineFile to find.
    m_session.m_LineFiles["C:\\a.zkf"] = CTime(5);
    m_session.GetTerrain(0).m_strFileName = "C:\\t.dtm";
    m_session.TransformLineNames([](const CString& path) {
        CString converted = path;
        converted.Replace("C:\\", "\\\\server\\");
        return converted;
    });
    EXPECT_EQ(m_session.GetLine(0)->GetPathNarrow(), "\\\\server\\a.zkf");
    EXPECT_STREQ(m_session.GetSelection(0).szPath, "\\\\server\\a.zkf");
    // The path is also the key of the table of loaded files, so the entry has to be found under
    // its new name.
    EXPECT_TRUE(m_session.IsLineFileLoaded("\\\\server\\a.zkf"));
    EXPECT_EQ(m_session.GetTerrain(0).m_strFileName, "\\\\server\\t.dtm");
    // An empty std::function throws when it is called; the session passes the exception on.
    EXPECT_THROW(m_session.TransformLineNames(nullptr), std::bad_function_call);
}

TEST_F(SessionFilesTest, MainLinesFromDescriptors)
{
    FakeWingBuilder builder;
    m_session.SetWingLineBuilder(&builder);
    m_session.UpdateCurrentLine();
    // With no line loaded, slot 0 still gets a descriptor, that of the current point.
    EXPECT_STREQ(m_session.GetMainLineDescriptor(0).szName, "Current Point");

    const std::string path = File("main.zkf");
    m_session.AddLine(MakeLine(path, "A", 1, 0, 0, 100, 0), -1);
    CSurveyLine point(path, "P", CSurveyLine::KIND_POINT, 2, Vyk::color{0, 0, 0, 1});
    point.SetPoint(5, 5, 0, 0, 0);
    m_session.AddLine(point, -1);
    struct Case
    {
        int recno;
        double offset;
        const char* name;
        bool wingOption;
    };
    // At offset 150 the line itself becomes the main line; at 50 the builder is asked and its name
    // shows. A point never gets a wing line, and it also clears the wing option, which stays set
    // for the line at both offsets.
    for (const Case c : {Case{1, 150, "A", true}, Case{1, 50, "wing 50", true}, Case{2, 50, "P", false}})
    {
        // Starting from a new descriptor gives the fields not set here their default values.
        CSession::sAddMainLine descriptor = CSession::NewMainLineDescriptor();
        CopyToField(descriptor.szPath, CSession::kPathChars, path.c_str());
        descriptor.nRecNo = c.recno;
        descriptor.nWingOffset = 1;
        descriptor.dWingOffset = c.offset;
        m_session.SetMainLineDescriptor(1, descriptor);
        m_session.UpdateCurrentLine();
        ASSERT_NE(m_session.GetMainLine(1), nullptr);
        EXPECT_EQ(m_session.GetMainLine(1)->name, c.name);
        EXPECT_EQ((m_session.m_nOptions & CSession::OPTION_WING_LINES) != 0, c.wingOption) << c.name;
    }
    EXPECT_EQ(m_session.CountLoadedMainLines(), 1);
    m_session.UnloadLineFile(path.c_str());
    // The descriptor still names the unloaded line. The update finds no such line, clears the main
    // line and empties the descriptor, so no stale path or record number remains.
    m_session.UpdateCurrentLine();
    EXPECT_EQ(m_session.GetMainLine(1), nullptr);
    EXPECT_STREQ(m_session.GetMainLineDescriptor(1).szPath, "");
    EXPECT_EQ(m_session.GetMainLineDescriptor(1).nRecNo, 0);
}

TEST_F(SessionFilesTest, KeyValueRoundTrip)
{
    const std::string path = File("kv.zkf");
    m_reader.files[path] = {MakeLine(path, "A", 1, 0, 0, 100, 0), MakeLine(path, "B", 2, 0, 10, 100, 10)};
    m_session.LoadLineFile(path.c_str(), 1, 0);
    // The reader delivers its lines unreversed, so after the import this flag can come from the
    // store alone.
    m_session.GetLine(1)->Reverse(false);
    m_session.m_nOptions = CSession::OPTION_WATER_COLUMN | CSession::OPTION_FLS_RAW | CSession::OPTION_SSS_RAW;
    m_session.m_nSequenceNr = 12;
    m_session.m_MruFiles.Add("old.zkf");
    // Just the .statgrid file exists, while the terrain below names model.dtm; the import has to
    // switch to the file that is there.
    File("model.statgrid");
    m_session.GetTerrain(3).m_nType = 2;
    m_session.GetTerrain(3).m_strFileName = (m_dir / "model.dtm").c_str();
    m_session.GetTerrain(3).m_nLayerId = 4;
    m_session.m_nPredefinedStorageName = 1;
    {
        // The block ends this provider before a second one opens the same key for the import.
        CVYKRegistry provider("Session", 2, 1);
        m_session.ExportSettings(provider);
    }

    CSession imported;
    // The store names the line files but the lines themselves are read again, so the new session
    // needs a reader before it imports.
    imported.SetLineFileReader(&m_reader);
    CVYKRegistry provider("Session", 2, 1);
    ASSERT_EQ(imported.ImportSettings(provider), 1);
    // The water column option was set at the export but is not carried over; the other two are.
    EXPECT_EQ(imported.m_nOptions, CSession::OPTION_FLS_RAW | CSession::OPTION_SSS_RAW);
    EXPECT_EQ(imported.m_nSequenceNr, 12);
    ASSERT_EQ(imported.GetLineCount(), 2);
    EXPECT_EQ(imported.GetSelectionCount(), 2);
    EXPECT_NE(imported.GetLine(1)->flags & CSurveyLine::FLAG_REVERSED, 0u);
    EXPECT_EQ(imported.GetLine(0)->flags & CSurveyLine::FLAG_REVERSED, 0u);
    ASSERT_EQ(imported.m_MruFiles.GetSize(), 1);
    EXPECT_EQ(imported.GetTerrain(3).m_strFileName, (m_dir / "model.statgrid").c_str());
    // The layer id comes back one higher than the 4 that was exported.
    EXPECT_EQ(imported.GetTerrain(3).m_nLayerId, 5);
    EXPECT_EQ(imported.m_nPredefinedStorageName, 1);

    CVYKRegistry naming("Naming", 2, 1);
    imported.m_nPredefinedStorageName = 3;
    imported.ExportStorageNaming(naming);
    // Both variables start with the opposite of the expected value, so a key that was not written
    // would fail the test.
    int lineDb = 0;
    int prefixDb = 1;
    naming.ReadInt("LineDbName", lineDb);
    naming.ReadInt("PrefixDbName", prefixDb);
    EXPECT_EQ(lineDb, 1);
    EXPECT_EQ(prefixDb, 0);

    CVYKRegistry empty("Nothing", 2, 1);
    // A store without settings gives 0, and the two lines loaded before are cleared all the same.
    EXPECT_EQ(imported.ImportSettings(empty), 0);
    EXPECT_EQ(imported.GetLineCount(), 0);
}

// The counts come from the store: a damaged one (here the largest int) must
// not make the import run on past the entries that are there, nor keep more
// recent files than the list has room for.
TEST_F(SessionFilesTest, ImportReadsListsOnlyAsFarAsTheStoreHoldsThem)
{
    const std::string path = File("held.zkf");
    m_reader.files[path] = {MakeLine(path, "A", 1, 0, 0, 100, 0)};
    {
        CVYKRegistry provider("Damaged", 2, 1);
        provider.WriteInt("Version", CSession::kSchema);
        provider.WriteInt("ProjectFilesCount", INT_MAX);
        // The padding is part of the key: the two spaces here, the three in "Sel   0" and the
        // leading zero in "MRU00" must match what the import looks up. One project file and one
        // selection are stored, so those lists end at the first missing entry.
        provider.WriteCString("sProjectFile  0", path.c_str());
        provider.WriteInt("SelectedCount", INT_MAX);
        CSession::PRIORITY record = CSession::NewPriority();
        CopyToField(record.szPath, CSession::kPathChars, path.c_str());
        record.nRecNo = 1;
        std::uint8_t bytes[CSession::kPrioritySize];
        CSession::PriorityToBytes(record, bytes);
        provider.WriteBinary("Sel   0", bytes, CSession::kPrioritySize);
        provider.WriteInt("MRUCount", INT_MAX);
        // Two entries more than the limit, so here the room in the list stops the import and not a
        // missing key. The names are all the same, and they are still counted one by one.
        for (int i = 0; i < CSession::kMruLimit + 2; ++i)
        {
            CString key;
            key.Format("MRU%02d", i);
            provider.WriteCString(key, "old.zkf");
        }
    }

    CSession imported;
    imported.SetLineFileReader(&m_reader);
    CVYKRegistry provider("Damaged", 2, 1);
    ASSERT_EQ(imported.ImportSettings(provider), 1);
    EXPECT_EQ(imported.GetLineCount(), 1);
    EXPECT_EQ(imported.GetSelectionCount(), 1);
    EXPECT_EQ(imported.m_MruFiles.GetSize(), CSession::kMruLimit);
}

TEST_F(SessionFilesTest, LineListExport)
{
    const std::string a = "C:\\lines\\a.zkf";
    // The path need not exist, since AddLine takes a finished line. It is added unselected;
    // SelectAll below selects the three lines together.
    m_session.AddLine(MakeLine(a, "One", 1, 0, 0, 100, 0, 1250.5), -1);
    m_session.AddLine(MakeLine(a, "Two", 2, 0, 10, 100, 10), -1);
    // Four vertices give three sections.
    std::vector<SectionDefinition> vertices;
    CSurveyLine::AddVertex(vertices, 0, 0, 0, 1250.6, 0, 0);
    CSurveyLine::AddVertex(vertices, 100, 0, 0, 1350.6, 0, 0);
    CSurveyLine::AddVertex(vertices, 100, 100, 0, 1450.6, 0, 0);
    CSurveyLine::AddVertex(vertices, 200, 100, 0, 1550.6, 0, 0);
    CSurveyLine route(vertices);
    route.Init("C:\\lines\\b.pro", "Route", CSurveyLine::KIND_ROUTE, 7, Vyk::color{0, 0, 0, 1});
    route.BuildSections(&vertices);
    m_session.AddLine(route, -1);
    m_session.SelectAll();
    m_session.m_nSchema = 6;
    const fs::path out = m_dir / "list.txt";
    m_session.ExportSelectedLines(out.c_str());
    const std::string text = ReadText(out);
    EXPECT_EQ(text.rfind("Version=6\r\n\r\n; Column1:", 0), 0u);
    // A file's path is written once, above its lines. A plain line has its KPs with two decimals
    // as they are, 1250.50.
    EXPECT_NE(text.find("PRO=C:\\lines\\a.zkf\r\nL,   1, 0.00, 0.00, 100.00, 0.00, 1250.50, 1350.50, , One\r\n"),
              std::string::npos);
    // The route has its KPs in thousands with three decimals: 1250.6 becomes 1.251. "Two" comes
    // before it without a path line of its own, since it shares the file of "One".
    EXPECT_NE(text.find("Two\r\n\r\nPRO=C:\\lines\\b.pro\r\nR,   7, 0.00, 0.00, 100.00, 0.00, 1.251, "),
              std::string::npos);
    // The record number 7 stands in the first row of the route; the row of its second section has
    // 0.
    EXPECT_NE(text.find("R,   0, 100.00, 0.00, 100.00, 100.00, "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 5), "EOF\r\n");

    CSession empty;
    // With nothing selected no file is created, not even an empty one.
    empty.ExportSelectedLines((m_dir / "none.txt").c_str());
    EXPECT_FALSE(fs::exists(m_dir / "none.txt"));
}

TEST_F(SessionFilesTest, RoutePolygonsForAreaRules)
{
    // A zigzag of the given number of sections: x grows by 100 a vertex and y alternates between 0
    // and 50.
    auto route = [](const char* name, int id, int sections) {
        std::vector<SectionDefinition> vertices;
        for (int v = 0; v <= sections; ++v)
            CSurveyLine::AddVertex(vertices, 100.0 * v, (v % 2) * 50.0, 0, 0, 0, 0);
        CSurveyLine line;
        line.Init("C:\\r.zkf", name, CSurveyLine::KIND_ROUTE, id, Vyk::color{0, 0, 0, 1});
        line.BuildSections(&vertices);
        return line;
    };
    m_session.AddLine(route("Short", 1, 3), -1);
    m_session.AddLine(route("Long", 2, 51), -1);
    sAreaRule rule;
    // File and line name differ in case from the route's own, and the rule must still find it.
    rule.where.file = "c:\\R.ZKF";
    rule.where.line = "short";
    rule.where.id = 1;
    m_session.m_AutoSurvey.AddRule(rule);
    m_session.m_AutoSurvey.Type = CAutoSurvey::TYPE_AREA;

    // Both routes are counted, but the one with 51 sections does not become a candidate. The call
    // also gives the matching rule its area, checked below.
    EXPECT_EQ(m_session.RebuildLinePolygons(), 2);
    ASSERT_EQ(m_session.m_AutoSurvey.AreaCandidates.size(), 1u);
    EXPECT_EQ(m_session.m_AutoSurvey.AreaCandidates[0].line, "Short");
    EXPECT_GE(m_session.m_AutoSurvey.AreaRules[0].where.area.GetSize(), 3u);
    // The name is given as the rule spells it, not as the line does.
    EXPECT_EQ(m_session.GetAreaRuleLineNames(", "), "short");
    // The rule is still there; with another type the area rules are simply not reported.
    m_session.m_AutoSurvey.Type = CAutoSurvey::TYPE_FIX;
    EXPECT_EQ(m_session.GetAreaRuleLineNames(", "), "");
}

TEST(SessionFillers, ChoiceLists)
{
    Vyk::ListSinkItems types;
    // The return value is the number of entries, and the data of the entries checked is their
    // position in the list.
    EXPECT_EQ(CSession::FillAutoSurveyTypes(types), 6);
    EXPECT_EQ(types.Items()[0].text, "Disabled");
    EXPECT_EQ(types.Items()[5].text, "Area based");
    EXPECT_EQ(types.Items()[5].data, 5u);
    Vyk::ListSinkItems directions;
    EXPECT_EQ(FillDirectionChoices(directions), 3);
    EXPECT_EQ(directions.Items()[2].text, "Opposite to previous");
    EXPECT_EQ(directions.Items()[2].data, 2u);
}
