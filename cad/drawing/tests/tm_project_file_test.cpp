/*
 * Checks the life of a CTMProjectFile: opening, creating, locking, saving, importing, exporting,
 * attribute access and undo. The fixture moves the process into a scratch folder and collects
 * message boxes in a vector, so a test can compare files on disk, shown texts and status codes
 * with exact expectations. Tests act on a project through its own methods or reach below them
 * through Engine() to create records and raw buffers. The current folder, the message handler, the
 * program folder and the drawing prompt are state of the whole process, so whatever sets them puts
 * them back. Definitions are chosen before a project is constructed, because the constructor loads
 * them.
 */
#include "cad/drawing/drawing_messages.h"
#include "cad/drawing/tm_project_file.h"
#include "cad/exchange/cad_exchange.h"
#include "core/vlog.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace de = Vyk::drawing_engine;
namespace fs = boost::filesystem;

// Binary mode keeps CR and LF bytes as they are on disk. A file that cannot be opened reads as an
// empty string, so comparing with a non-empty text also proves that the file exists.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file and writes by the string's length, so embedded zero bytes reach the
// disk. The folder must exist already; a failed write is not reported here.
void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh current folder for each test (the lifecycle reads and writes
// there), the messages shown, and the shipped definitions in the test
// program's folder.
class DrawingProjectTest : public ::testing::Test
{
protected:
    // The old current folder is remembered before the process moves, since TearDown must return
    // there. The handler is set before boxes are enabled, so no text can appear without being
    // recorded.
    void SetUp() override
    {
        m_previous = fs::current_path();
        // unique_path replaces each percent sign with a random hexadecimal digit, so test programs
        // running side by side get different folders.
        m_folder = fs::temp_directory_path() / fs::unique_path("vyk-drawing-%%%%-%%%%");
        fs::create_directories(m_folder);
        fs::current_path(m_folder);
        VLog::SetMessageBoxHandler(
            [this](const std::string&, const std::string& text, unsigned) { m_boxes.push_back(text); });
        VLog::EnableMessageBoxes(true);
        Vyk::drawing::SetProgramFolder("");
    }
    // Undoes SetUp while the fixture still lives: the handler holds a pointer to it and must be
    // gone before it is destroyed. The process leaves the scratch folder before deleting it, and
    // the error_code overload keeps a failed removal from throwing.
    void TearDown() override
    {
        VLog::EnableMessageBoxes(false);
        VLog::SetMessageBoxHandler(nullptr);
        Vyk::drawing::SetProgramFolder("");
        fs::current_path(m_previous);
        boost::system::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    // Joins the name to the scratch folder and creates nothing, so it serves equally for files
    // that must not exist.
    fs::path File(const std::string& name) const { return m_folder / name; }
    // A definition file holding the given sets, made the program's.
    void UseDefinitions(const std::string& sets)
    {
        // The text is placed unchanged between the JSON brackets, so it must be one set object or
        // several separated by commas. Call this before constructing the project that should see
        // the sets.
        const fs::path folder = m_folder / "program";
        fs::create_directories(folder);
        WriteText(folder / "Tarnwick.adf",
                  R"({"format":"vyk-attribute-definitions","version":1,"sets":[)" + sets + "]}");
        Vyk::drawing::SetProgramFolder(folder.string().c_str());
    }

    fs::path m_previous;
    fs::path m_folder;
    // Texts of the message boxes in the order shown; the title and the flags are dropped.
    std::vector<std::string> m_boxes;
};

// Both planted files would show any access: reading the project text would fail the open, and
// taking or releasing the lock would change or remove the .plk file.
TEST_F(DrawingProjectTest, NullPathMakesAScratchProjectAndTouchesNothing)
{
    WriteText(File("Template.pro"), "not a project");
    WriteText(File("Template.plk"), "x\nLocked for Read");
    // The constructor's flags, as the tests here show them: load the attribute definitions, show a
    // box when opening fails, and give a new project the SURVEYLINES layer. All three are on, so
    // the empty box list below means something.
    CTMProjectFile project(nullptr, true, true, true);
    EXPECT_EQ(project.GetLastStatus(), 0);
    EXPECT_EQ(project.GetProjectPath(false), "Template.pro");
    EXPECT_EQ(project.GetObjectCount(), 0);
    // Status 1 is "Not locked" in the table of SmallSettings; the lock file beside the template
    // does not count for a scratch project.
    EXPECT_EQ(project.GetLockStatus(), 1);
    EXPECT_EQ(ReadText(File("Template.pro")), "not a project");
    EXPECT_EQ(ReadText(File("Template.plk")), "x\nLocked for Read");
    EXPECT_TRUE(m_boxes.empty());
}

// A path as short as "a.p" is replaced by Template.pro in the current folder. The first project
// creates and saves it, the second finds its one point there, and no file named a.p appears.
TEST_F(DrawingProjectTest, ShortPathOpensOrCreatesTheTemplate)
{
    {
        CTMProjectFile created("a.p", false, false, false);
        EXPECT_EQ(created.GetLastStatus(), 0);
        EXPECT_EQ(created.GetProjectPath(false), "Template.pro");
        std::int32_t n = 0, r = 0;
        ASSERT_EQ(created.Engine().NewPtRec(1, 2, 3, 0, 0, 0, n, r), 0);
        // A null path saves to the project's own path, here Template.pro. The block then ends, so
        // the first project is destroyed before the second opens the same file.
        ASSERT_TRUE(created.Save(nullptr, 0, false));
    }
    CTMProjectFile opened("a.p", false, false, false);
    EXPECT_EQ(opened.GetLastStatus(), 0);
    EXPECT_EQ(opened.GetObjectCount(), 1);
    EXPECT_FALSE(fs::exists(File("a.p")));
}

// With the last flag on, a new project has SURVEYLINES beside layer "0" and makes it current; with
// it off, "0" stands alone. Setting this up must not count as a change, so the project starts
// clean.
TEST_F(DrawingProjectTest, NewProjectLayersAndUnits)
{
    CTMProjectFile withLines(File("new.pro").string().c_str(), false, false, true);
    ASSERT_EQ(withLines.GetLastStatus(), 0);
    ASSERT_EQ(withLines.GetLayerCount(), 2);
    EXPECT_EQ(withLines.GetLayerName(0), "0");
    EXPECT_EQ(withLines.GetLayerName(1), "SURVEYLINES");
    EXPECT_EQ(withLines.GetCurrentLayerIndex(), 1);
    EXPECT_EQ(withLines.GetUnitScale(), 1.0);
    std::array<double, 3> reals{};
    std::array<std::int32_t, 3> ints{};
    std::array<std::string, 6> texts;
    ASSERT_EQ(withLines.Engine().GetUnitSettings(reals, ints, texts), 0);
    EXPECT_EQ(ints[0], 77);
    EXPECT_FALSE(withLines.IsDirty());

    CTMProjectFile oneLayer(File("plain.pro").string().c_str(), false, false, false);
    EXPECT_EQ(oneLayer.GetLayerCount(), 1);
    EXPECT_EQ(oneLayer.GetCurrentLayerIndex(), 0);
}

// A path with no file behind it starts as a copy of Template.pro in the same folder. The template
// is saved with two layers while the new project is opened with the layer flag off, so a second
// layer can come only from the copy.
TEST_F(DrawingProjectTest, ANewFileComesFromTheTemplateOfItsFolder)
{
    {
        CTMProjectFile source(nullptr, false, false, true);
        ASSERT_TRUE(source.Save(File("Template.pro").string().c_str(), 0, false));
    }
    CTMProjectFile copy(File("fresh.pro").string().c_str(), false, false, false);
    EXPECT_EQ(copy.GetLastStatus(), 0);
    EXPECT_EQ(copy.GetLayerCount(), 2); // the template's, not a new project's
    EXPECT_TRUE(fs::exists(File("fresh.pro")));
}

// ".pro" is added after an extension that is not a project's, giving X.txt.pro rather than X.pro,
// while ".~PR" is kept as it is. Relative names land in the scratch folder because it is the
// current one.
TEST_F(DrawingProjectTest, SaveAppendsTheExtensionToThePathAsGiven)
{
    CTMProjectFile project(nullptr, false, false, false);
    EXPECT_TRUE(project.Save("X.txt", 0, false));
    EXPECT_TRUE(fs::exists(File("X.txt.pro")));
    EXPECT_EQ(project.GetProjectPath(false), "X.txt.pro");
    EXPECT_TRUE(project.Save("Y.~PR", 0, false));
    EXPECT_TRUE(fs::exists(File("Y.~PR")));
    EXPECT_FALSE(project.IsDirty());
}

// A save goes ahead past an existing lock only if the second line of the lock file reads exactly
// "Locked for Read", with either line ending. A FIFO or a folder in its place refuses the save
// too, and the FIFO must be refused without a blocking open, which would wait for a writer.
TEST_F(DrawingProjectTest, LockFilesDecideWhetherASaveProceeds)
{
    struct Case
    {
        const char* what;
        // Puts the lock in place at the given path. It returns void because ASSERT_EQ in the FIFO
        // case needs that; a failure there leaves only the lambda, not the test.
        std::function<void(const fs::path&)> make;
        bool saved;
    };
    const std::vector<Case> cases = {
        {"marked for read", [](const fs::path& p) { WriteText(p, "user\nLocked for Read\n"); }, true},
        {"marked for read, CRLF", [](const fs::path& p) { WriteText(p, "user\r\nLocked for Read\r\n"); }, true},
        {"other second line", [](const fs::path& p) { WriteText(p, "user\nLocked for Write\n"); }, false},
        {"case differs", [](const fs::path& p) { WriteText(p, "user\nlocked for read\n"); }, false},
        {"one line", [](const fs::path& p) { WriteText(p, "Locked for Read\n"); }, false},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const fs::path project = File("locked.pro");
        const fs::path lock = File("locked.plk");
        boost::system::error_code ignored;
        // The refused cases leave their lock behind, which may be a file, a FIFO or a folder, so
        // each round clears it. With the error_code overload a lock that is not there is no error.
        fs::remove_all(lock, ignored);
        fs::remove(project, ignored);
        k.make(lock);
        // Constructed with messages on, so the empty box list after the loop shows that the save
        // itself stays silent.
        CTMProjectFile p(nullptr, false, true, false);
        // The last argument is true here, unlike the other saves in these tests, and the lock file
        // then decides the result.
        EXPECT_EQ(p.Save(project.string().c_str(), 0, true), k.saved);
        EXPECT_EQ(fs::exists(project), k.saved);
        // A save that went through also removes the lock file; a refused one leaves it in place.
        EXPECT_EQ(fs::exists(lock), !k.saved);
    }
    EXPECT_TRUE(m_boxes.empty()); // a refused save is silent
}

TEST_F(DrawingProjectTest, SmallSettings)
{
    CTMProjectFile project(nullptr, false, false, false);
    // View indexes run from 0 to 4. A refused value must leave the last good one, so 4 is read
    // back after 5 and -1 were rejected.
    EXPECT_TRUE(project.SetViewIndex(4));
    EXPECT_FALSE(project.SetViewIndex(5));
    EXPECT_FALSE(project.SetViewIndex(-1));
    EXPECT_EQ(project.GetViewIndex(), 4);

    // Scale -> unit name: the three foot factors in use, and others.
    const std::pair<double, const char*> units[] = {
        {0.3048, "Feet"},      {0.304800609601, "Feet"}, {0.304800609601219, "Feet"},
        {0.5, "User-Defined"}, {1.0, "Meters"},          {0.30480061, "User-Defined"}};
    // The match is nearly exact: 0.304800609601219 lies about 2e-13 from 0.304800609601 and is
    // still feet, while 0.30480061 is only 4e-10 away and already "User-Defined". A wider
    // tolerance would break the last case.
    for (const auto& [scale, name] : units) {
        EXPECT_EQ(project.SetUnitScale(scale), 0);
        EXPECT_EQ(project.GetUnitName(), name) << scale;
    }
    // The stored integer is the version times one hundred: 570 gives 5.70 and 100 gives 1.0.
    EXPECT_FLOAT_EQ(CTMProjectFile::VersionNumber(570), 5.70f);
    EXPECT_FLOAT_EQ(CTMProjectFile::VersionNumber(100), 1.0f);
    EXPECT_FLOAT_EQ(project.GetVersion(true), 1.0f);
    EXPECT_FLOAT_EQ(project.GetVersion(false), 1.0f);

    const char* texts[] = {"No lock status information available",
                           "Not locked",
                           "Lock file cannot be opened",
                           "Locked by local user",
                           "Locked by another user",
                           "Temporarily locked for reading by another process",
                           "Temporarily locked for writing by another process",
                           "No lock status information available"};
    // The status indexes the table. It goes one past the last known value, 6, to show that 7 falls
    // back to the same text as 0.
    for (int status = 0; status <= 7; ++status)
        EXPECT_EQ(CTMProjectFile::LockStatusText(status), texts[status]) << status;

    EXPECT_EQ(project.GetMaxObjects(), 9999999);
    // With a limit of one object the first point fits and the second is refused with
    // kTooManyObjects. The out values must still name a valid point and record after the refusal,
    // while record 2 does not exist.
    EXPECT_TRUE(project.SetMaxObjects(1));
    std::int32_t n = 0, r = 0;
    EXPECT_EQ(project.Engine().NewPtRec(0, 0, 0, 0, 0, 0, n, r), 0);
    EXPECT_EQ(project.Engine().NewPtRec(0, 0, 0, 0, 0, 0, n, r), de::kTooManyObjects);
    EXPECT_TRUE(project.IsValidRecord(r));
    EXPECT_TRUE(project.IsValidPoint(n));
    EXPECT_FALSE(project.IsValidRecord(2));
}

// The folder is what stands up to and including the last backslash, slash or colon, so "C:a.pro"
// gives "C:". A path with none of them comes back whole, not empty.
TEST_F(DrawingProjectTest, ProjectPathFolder)
{
    CTMProjectFile project(nullptr, false, false, false);
    const std::pair<const char*, const char*> paths[] = {{"C:\\work\\lines\\a.pro", "C:\\work\\lines\\"},
                                                         {"/srv/lines/a.pro", "/srv/lines/"},
                                                         {"C:a.pro", "C:"},
                                                         {"a.pro", "a.pro"}};
    for (const auto& [path, folder] : paths) {
        project.SetProjectPath(path);
        EXPECT_EQ(project.GetProjectPath(true), folder) << path;
        EXPECT_EQ(project.GetProjectPath(false), path);
    }
    // 400 characters are more than the 260 of MAX_PATH on Windows, so a path buffer of that size
    // would cut the text.
    const std::string longPath(400, 'p');
    project.SetProjectPath(longPath.c_str());
    EXPECT_EQ(project.GetProjectPath(false).GetLength(), 400); // held whole
}

// Neither creating nor reopening a project makes it dirty; only the added layer does.
TEST_F(DrawingProjectTest, DirtyAfterAChangeNotAfterOpening)
{
    {
        CTMProjectFile project(File("d.pro").string().c_str(), false, false, true);
        EXPECT_FALSE(project.IsDirty());
        ASSERT_TRUE(project.Save(nullptr, 0, false));
    }
    CTMProjectFile project(File("d.pro").string().c_str(), false, false, true);
    EXPECT_FALSE(project.IsDirty());
    // AddLayer returns the new layer's index: "0" and SURVEYLINES hold 0 and 1, so ANCHORS gets 2.
    EXPECT_EQ(project.AddLayer("ANCHORS"), 2);
    EXPECT_TRUE(project.IsDirty());
    TMProjectHeader header{};
    project.ReadProjectHeader(header);
    EXPECT_EQ(project.GetLastStatus(), 0);
    EXPECT_FLOAT_EQ(header.version, 1.0f);
    EXPECT_EQ(header.records, 0);
}

// A file the engine does not recognise must give its status, one box and the same text in
// GetMessage. The failed open counts as not locked and leaves the attribute definitions unloaded,
// although the first flag asked for them.
TEST_F(DrawingProjectTest, AForeignProjectFailsToOpenWithItsStatusShown)
{
    // The length 12 is given because a string built from the literal alone would stop at its first
    // zero byte: nine letters and three zeros, then 200 filler bytes.
    WriteText(File("old.pro"), std::string("TMPROJECT\0\0\0", 12) + std::string(200, '\x7f'));
    CTMProjectFile project(File("old.pro").string().c_str(), true, true, true);
    EXPECT_EQ(project.GetLastStatus(), de::kNotProjectFile);
    EXPECT_EQ(project.GetLockStatus(), 1);
    ASSERT_EQ(m_boxes.size(), 1u);
    const std::string expected = "Could not open project file " + File("old.pro").string() +
                                 "\n\nLock Status: Not locked\n\n(Check also maximum objects setting, if status (7) "
                                 "is not zero)";
    EXPECT_EQ(m_boxes[0], expected);
    EXPECT_EQ(project.GetMessage(), expected.c_str());
    EXPECT_FALSE(project.AttributeDefinitionsLoaded());
    // Without messages nothing is shown.
    CTMProjectFile quiet(File("old.pro").string().c_str(), true, false, true);
    EXPECT_NE(quiet.GetLastStatus(), 0);
    EXPECT_EQ(m_boxes.size(), 1u);
}

// A DXF of one LINE and one LWPOLYLINE whose first piece bulges 0.5.
const char* const kSmallDxf = "  0\nSECTION\n  2\nENTITIES\n"
                              "  0\nLINE\n  8\nSURVEYLINES\n 10\n0\n 20\n0\n 30\n0\n 11\n5\n 21\n5\n 31\n0\n"
                              "  0\nLWPOLYLINE\n  8\nSURVEYLINES\n 90\n3\n 70\n0\n"
                              " 10\n0\n 20\n0\n 42\n0.5\n 10\n10\n 20\n0\n 10\n10\n 20\n10\n"
                              "  0\nENDSEC\n  0\nEOF\n";

// Opening a DXF imports it into a project whose path is the drawing's with .pro in place of the
// extension, whatever the extension's case. Formats that cannot be read leave their reason in
// GetLastStatus.
TEST_F(DrawingProjectTest, DrawingFilesOpenAsAProjectBesideThem)
{
    WriteText(File("Site.DXF"), kSmallDxf);
    // Attributes are on because radii and SET links are stored as attributes. The layer flag is
    // off, so SURVEYLINES must come from the layer named in the DXF entities.
    CTMProjectFile site(File("Site.DXF").string().c_str(), true, false, false);
    EXPECT_EQ(site.GetLastStatus(), 0);
    EXPECT_EQ(site.GetProjectPath(false), CString(File("Site.pro").string().c_str()));
    EXPECT_EQ(site.GetLayerIndex("SURVEYLINES") > 0, true);
    // The imported arc becomes a SET radius.
    std::int32_t set = 0;
    // Record numbers start at 1 and include the object count itself. The drawing gives one SET,
    // from the polyline with the bulge.
    for (std::int32_t r = 1; r <= site.GetObjectCount(); ++r) {
        TMRecordInfo info{};
        if (site.GetRecordInfo(r, info) && info.type == de::kSet)
            set = r;
    }
    ASSERT_NE(set, 0);
    // Opening repairs what the import left: the arc has its radius and every
    // point of the SET, its radius point too, knows the SET.
    TMPointRecord first{};
    ASSERT_TRUE(site.GetSetVertex(set, first, 1));
    // A DXF bulge is the tangent of a quarter of the arc's angle. For 0.5 half the angle is 2 *
    // atan(0.5), whose sine is 0.8, so the chord of 10 gives 10 / (2 * 0.8) = 6.25.
    const double radius = 10.0 / (2.0 * std::sin(2.0 * std::atan(0.5)));
    // The magnitude alone is compared, so the test does not fix the sign of the radius.
    EXPECT_NEAR(std::abs(first.radius1), radius, 1e-9);
    for (std::int32_t r = 1; r <= site.GetObjectCount(); ++r) {
        TMRecordInfo info{};
        TMPointAttributes point{};
        // Checks each point record in the project, so a point the import left outside the SET
        // would fail here as well.
        if (site.GetRecordInfo(r, info) && info.type == de::kPoint && site.GetPointAttributes(r, point)) {
            EXPECT_EQ(point.setrec, set) << "point record " << r;
        }
    }
    // The repairs made while opening must not count as a change by the user.
    EXPECT_FALSE(site.IsDirty());

    // The first file stops after group code 10, with no value and no end of section. The second
    // announces 2147483648 knots, one more than a signed 32-bit integer holds. The DWG and DGN
    // files are refused as formats.
    const struct
    {
        const char* name;
        const char* contents;
        std::int32_t status;
    } refused[] = {
        {"cut.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nPOINT\n 10\n", de::kDxfDamaged},
        {"knots.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nSPLINE\n 72\n2147483648\n 40\n0\n  0\nENDSEC\n  0\nEOF\n",
         de::kDxfDamaged},
        {"chart.DWG", "AC1015", de::kDwgNotSupported},
        {"chart.dgn", "x", de::kDgnNotSupported},
    };
    for (const auto& c : refused) {
        WriteText(File(c.name), c.contents);
        CTMProjectFile project(File(c.name).string().c_str(), false, false, false);
        EXPECT_EQ(project.GetLastStatus(), c.status) << c.name;
    }
}

// The first argument of ExportDwg chooses DXF over DWG and the last one silences the box. The
// message is composed either way, so GetMessage can be checked after quiet calls.
TEST_F(DrawingProjectTest, ExportsNameTheirFilesAndReportFailures)
{
    CTMProjectFile project(nullptr, false, true, true);
    ASSERT_TRUE(project.NewTwoPointPline(0, 0, 1, 1, -1));
    const std::string out = File("out").string();

    ASSERT_TRUE(project.ExportDwg(true, out.c_str(), false, false));
    EXPECT_TRUE(fs::exists(out + ".dxf"));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes.back(), "Successfully exported to DXF File " + out + ".dxf");
    // The name already ends in .dxf, so the extension must not be added twice. The call is quiet,
    // so the box count stays at one.
    ASSERT_TRUE(project.ExportDwg(true, (out + ".dxf").c_str(), true, true));
    EXPECT_FALSE(fs::exists(out + ".dxf.dxf"));
    EXPECT_EQ(m_boxes.size(), 1u) << "quiet";

    // Quiet failures show nothing either; the message is still composed.
    const std::string failed =
        "Could not write DXF file " + out + ".dwg\n(Status " + std::to_string(de::kDwgNotSupported) + ")";
    // DWG output fails with kDwgNotSupported and leaves no file behind. The same call without
    // quiet then shows the identical text as the second box.
    EXPECT_FALSE(project.ExportDwg(false, out.c_str(), false, true));
    EXPECT_FALSE(fs::exists(out + ".dwg"));
    EXPECT_EQ(m_boxes.size(), 1u) << "quiet";
    EXPECT_EQ(project.GetMessage(), failed.c_str());
    EXPECT_FALSE(project.ExportDwg(false, out.c_str(), false, false));
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes.back(), failed);

    EXPECT_FALSE(project.ExportDgn((out + ".dgn").c_str(), false));
    EXPECT_EQ(m_boxes.back(),
              "Could not write DGN file " + out + ".dgn\n(Status " + std::to_string(de::kDgnNotSupported) + ")");

    // A library that fails through its out value alone, and one that throws.
    struct OutValueOnly : Vyk::cad_exchange::ForeignFormats
    {
        // Returns 0 for success but puts 3 in the out value; the export must still fail, with 3 as
        // its status.
        std::int32_t DgnOut(de::Context&, std::int32_t, std::string_view, std::int32_t& v) override
        {
            v = 3;
            return 0;
        }
        std::int32_t DgnIn(de::Context&, std::int32_t, std::string_view, std::int32_t&) override
        {
            // ImportDgn has to catch this and return -1; if the exception escaped, it would end
            // the test.
            throw std::runtime_error("library fault");
        }
    };
    Vyk::cad_exchange::SetForeignFormats(project.Engine(), std::make_shared<OutValueOnly>());
    EXPECT_FALSE(project.ExportDgn((out + ".dgn").c_str(), true));
    EXPECT_EQ(project.GetLastStatus(), 3);
    EXPECT_EQ(project.ImportDgn((out + ".dgn").c_str()), -1);
    Vyk::cad_exchange::SetForeignFormats(project.Engine(), nullptr);

    // A value no DXF number holds fails the export with its status, not the
    // program, and the file there stays as it was.
    WriteText(out + ".dxf", "old");
    std::int32_t number = 0, record = 0;
    // The engine accepts the coordinate, so the refusal comes from the export. The old file can
    // survive only if the target is not truncated before all values are known to be writable.
    ASSERT_EQ(project.Engine().NewPtRec(1e238, 0, 0, 0, 0, 0, number, record), de::kOk);
    EXPECT_FALSE(project.ExportDwg(true, out.c_str(), false, false));
    EXPECT_EQ(project.GetLastStatus(), de::kDxfNumberUnwritable);
    EXPECT_EQ(m_boxes.back(),
              "Could not write DXF file " + out + ".dxf\n(Status " + std::to_string(de::kDxfNumberUnwritable) + ")");
    EXPECT_EQ(ReadText(out + ".dxf"), "old");
}

// Without a path the export writes the project's own path with ".dxf", and
// what it writes imports into another open project.
TEST_F(DrawingProjectTest, ExportWithoutAPathWritesBesideTheProject)
{
    const std::string site = File("Site.pro").string();
    {
        CTMProjectFile project(site.c_str(), false, false, true);
        ASSERT_TRUE(project.NewTwoPointPline(0, 0, 4, 3, -1));
        // With a null path the extension is added to the whole project path, giving Site.pro.dxf
        // rather than Site.dxf. The call is quiet, so the success text is found in GetMessage
        // alone.
        ASSERT_TRUE(project.ExportDwg(true, nullptr, true, true));
        EXPECT_TRUE(m_boxes.empty());
        EXPECT_EQ(project.GetMessage(), ("Successfully exported to DXF File " + site + ".dxf").c_str());
    }
    ASSERT_TRUE(fs::exists(site + ".dxf"));

    CTMProjectFile other(nullptr, false, false, false);
    // The receiving project already holds one polyline, so the import must append: the new one
    // becomes record 2 and the count goes from 1 to 2.
    ASSERT_TRUE(other.NewTwoPointPline(9, 9, 8, 8, 0));
    ASSERT_TRUE(other.ImportDwg(true, (site + ".dxf").c_str()));
    EXPECT_EQ(other.GetObjectCount(), 2);
    TMSegmentRecord segment{};
    // Segment 1 of record 2 is the imported line from (0, 0) to (4, 3), so its end has come
    // through the DXF unchanged.
    ASSERT_TRUE(other.GetPolylineSegment(2, segment, 1));
    EXPECT_EQ(segment.endX, 4.0);
    EXPECT_EQ(segment.endY, 3.0);
    // A failed import must leave the open project as it was. Both failures, the missing file and
    // the spline with -1 knots, are followed by a count that is still 2.
    EXPECT_FALSE(other.ImportDwg(true, File("missing.dxf").string().c_str()));
    EXPECT_EQ(other.GetLastStatus(), de::kFileCannotBeOpened);
    EXPECT_EQ(other.GetObjectCount(), 2);
    WriteText(File("knots.dxf"), "  0\nSECTION\n  2\nENTITIES\n  0\nSPLINE\n 72\n-1\n 40\n0\n  0\nENDSEC\n  0\nEOF\n");
    EXPECT_FALSE(other.ImportDwg(true, File("knots.dxf").string().c_str()));
    EXPECT_EQ(other.GetLastStatus(), de::kDxfDamaged);
    EXPECT_EQ(other.GetObjectCount(), 2);
}

// Saving repairs SET points as opening does: a point written without its
// SET's attribute has it afterwards.
TEST_F(DrawingProjectTest, SaveCleansUpSetPoints)
{
    // The attribute flag is needed here: the link from a point to its SET is an attribute and
    // could not be stored without definitions.
    CTMProjectFile project(nullptr, true, false, false);
    ASSERT_TRUE(project.AttributeDefinitionsLoaded());
    std::int32_t numbers[2] = {}, records[2] = {}, set = 0;
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(project.Engine().NewPtRec(i, 0, 0, 0, 0, 0, numbers[i], records[i]), 0);
    // NewSetRec takes point numbers while GetPointAttributes takes record numbers, which is why
    // both are kept from NewPtRec. Made through the engine, the points do not get their SET link
    // until the save.
    ASSERT_EQ(project.Engine().NewSetRec(0, 0, 2, numbers, set), 0);
    ASSERT_TRUE(project.Save(File("clean.pro").string().c_str(), 0, false));
    for (const std::int32_t record : records) {
        TMPointAttributes point{};
        ASSERT_TRUE(project.GetPointAttributes(record, point));
        EXPECT_EQ(point.setrec, set) << "point record " << record;
    }
}

// Covers a refused DGN import and the question asked before a large drawing is opened. The project
// takes the path A.pro even though the import fails.
TEST_F(DrawingProjectTest, DgnImportReportsItsFailureAndLargeDrawingsAsk)
{
    CTMProjectFile project(nullptr, false, false, false);
    WriteText(File("A.DGN"), "x");
    EXPECT_FALSE(project.ImportDgnFile(File("A.DGN").string().c_str()));
    EXPECT_EQ(project.GetProjectPath(false), CString(File("A.pro").string().c_str()));

    // The limit is 2.5 * 1024 * 1024 = 2621440 bytes and belongs to the accepted range: that size
    // passes without a question, one byte more asks.
    WriteText(File("exact.dxf"), std::string(2621440, 'x'));
    WriteText(File("over.dxf"), std::string(2621441, 'x'));
    int asked = 0;
    CString question;
    EXPECT_TRUE(CTMProjectFile::CheckFileSize(File("exact.dxf").string().c_str()));
    // No prompt is installed yet, so the question is answered as Cancel and the large file is
    // refused.
    EXPECT_FALSE(CTMProjectFile::CheckFileSize(File("over.dxf").string().c_str()));
    // The callback refers to local variables, so it must be taken out again before the test
    // returns.
    Vyk::drawing::SetDrawingPrompt([&](const CString& text) {
        ++asked;
        question = text;
        return true;
    });
    EXPECT_TRUE(CTMProjectFile::CheckFileSize(File("exact.dxf").string().c_str()));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(CTMProjectFile::CheckFileSize(File("over.dxf").string().c_str()));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(question, ("The filesize of the selected linedatabase file " + File("over.dxf").string() +
                         "\nis larger than the recommended maximum filesize (2.5 MB)\nSelect OK if you want to "
                         "continue...")
                            .c_str());
    Vyk::drawing::SetDrawingPrompt(nullptr);
}

// ---- Attributes -------------------------------------------------------------------

TEST_F(DrawingProjectTest, TheShippedDefinitionsGiveEverySetInFileOrder)
{
    // No definitions of its own are chosen, so this project loads the shipped file. Each
    // AttributeSetIndex value must equal the position of its set there; reordering either one
    // breaks the test.
    CTMProjectFile project(nullptr, true, true, true);
    ASSERT_TRUE(project.AttributeDefinitionsLoaded());
    for (int set = 0; set < CTMProjectFile::kSetCount; ++set)
        EXPECT_EQ(project.GetAttributeSetIndex(static_cast<CTMProjectFile::AttributeSetIndex>(set)), set);
    EXPECT_TRUE(m_boxes.empty());
}

// Definitions with only these two sets still count as loaded. Writing point or SET attributes then
// fails, while reading point attributes succeeds with zeros, so callers cannot take a successful
// read as proof of stored data.
TEST_F(DrawingProjectTest, CommentsAndHyperLinkAloneSwitchAttributesOnWithoutPoints)
{
    UseDefinitions(R"({"name":"Comments","attributes":[{"name":"comment1","type":"text","size":256}]},
                      {"name":"HyperLink","attributes":[{"name":"hyperlink","type":"text","size":256}]})");
    CTMProjectFile project(nullptr, true, true, false);
    EXPECT_TRUE(project.AttributeDefinitionsLoaded());
    std::int32_t n = 0, r = 0;
    ASSERT_EQ(project.Engine().NewPtRec(0, 0, 0, 0, 0, 0, n, r), 0);
    EXPECT_FALSE(project.PutPointAttributes(r, TMPointAttributes{1, 2, 3, 4, 0, 5, 6}));
    EXPECT_FALSE(project.PutSetAttributes(r, TMSetAttributes{}));
    TMPointAttributes read{};
    EXPECT_TRUE(project.GetPointAttributes(r, read)); // neither set: cleared
    EXPECT_EQ(read.kp, 0.0);
}

// Point attributes can live in the raw "Point" buffer or as separate values. A read uses the
// buffer while there are no values; once values are written they win, and the buffer stays as it
// was.
TEST_F(DrawingProjectTest, APointBufferIsReadAndLeftAloneWhenValuesAreWritten)
{
    CTMProjectFile project(nullptr, true, false, false);
    ASSERT_TRUE(project.AttributeDefinitionsLoaded());
    std::int32_t n = 0, r = 0;
    ASSERT_EQ(project.Engine().NewPtRec(0, 0, 0, 0, 0, 0, n, r), 0);
    const TMPointAttributes buffer{1.25, 10.0, -10.0, 7, 0, 0.5, 0.75};
    ASSERT_EQ(project.Engine().PutAttribBuffer("Point", r, 1, sizeof buffer, &buffer), 0);
    TMPointAttributes read{};
    ASSERT_TRUE(project.GetPointAttributes(r, read));
    // memcmp compares raw bytes, so each member must come back bit for bit, including the sign of
    // a zero.
    EXPECT_EQ(std::memcmp(&read, &buffer, sizeof read), 0);

    const TMPointAttributes written{2.5, 0.0, 0.0, 9, 0, 1.0, 2.0};
    ASSERT_TRUE(project.PutPointAttributes(r, written));
    // The write must have created the value set on this record, which is what the next read goes
    // by.
    EXPECT_TRUE(project.RecordHasAttribute(project.GetAttributeSetIndex(CTMProjectFile::kSetPointTml), r));
    ASSERT_TRUE(project.GetPointAttributes(r, read)); // now through the values
    EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);
    TMPointAttributes stored{};
    // Reads the buffer directly, past the project's preference for values, to show that the write
    // did not touch it.
    ASSERT_EQ(project.Engine().GetAttribBuffer("Point", r, 1, sizeof stored, &stored), 0);
    EXPECT_EQ(std::memcmp(&stored, &buffer, sizeof stored), 0);
    double kp = 0, r1 = 0, r2 = 0, a1 = 0, a2 = 0;
    std::int32_t setrec = 0;
    ASSERT_TRUE(project.GetPointAttributeValues(r, kp, r1, r2, setrec, a1, a2));
    EXPECT_EQ(kp, 2.5);
    EXPECT_EQ(setrec, 9);
    EXPECT_EQ(a2, 2.0);
}

TEST_F(DrawingProjectTest, ScaledFollowsTheKpScaleFactor)
{
    CTMProjectFile project(nullptr, true, false, false);
    std::int32_t n = 0, r = 0, set = 0;
    ASSERT_EQ(project.Engine().NewPtRec(0, 0, 0, 0, 0, 0, n, r), 0);
    ASSERT_EQ(project.Engine().NewSetRec(0, 0, 1, &n, set), 0);
    // factor -> scaled: within 1e-6 of a magnitude of 1 is not scaled, nor is 0.
    const std::pair<double, int> cases[] = {{1.0000005, 0}, {1.00001, 1}, {0.0, 0}, {-1.0, 0}, {-2.0, 1}, {0.5, 1}};
    // The flag is worked out from the factor when reading: 1.0000005 is 5e-7 from 1 and gives 0,
    // 1.00001 is 1e-5 away and gives 1. -1.0 has magnitude 1 and gives 0, and 0.0 is an exception
    // that also gives 0.
    for (const auto& [factor, scaled] : cases) {
        ASSERT_TRUE(project.PutSetAttributes(set, TMSetAttributes{0, 0, factor, 3, 0}));
        TMSetAttributes read{};
        ASSERT_TRUE(project.GetSetAttributes(set, read));
        EXPECT_EQ(read.scaled, scaled) << factor;
        EXPECT_EQ(read.kpscalefactor, factor);
        EXPECT_EQ(read.radiuspoints, 3);
    }
    // Through the "Line" buffer, whose stored flag is replaced.
    std::int32_t other = 0;
    ASSERT_EQ(project.Engine().NewSetRec(0, 0, 1, &n, other), 0);
    // The factor 1.0 means not scaled, so the read must give 0 whatever flag the buffer carries;
    // radiuspoints comes through as stored.
    const TMSetAttributes buffer{1, 0, 1.0, 2, 0};
    ASSERT_EQ(project.Engine().PutAttribBuffer("Line", other, 1, sizeof buffer, &buffer), 0);
    TMSetAttributes read{};
    ASSERT_TRUE(project.GetSetAttributes(other, read));
    EXPECT_EQ(read.scaled, 0);
    EXPECT_EQ(read.radiuspoints, 2);
}

// An empty text is not stored on a record that has none, so it gains no attribute, but it does
// overwrite an existing one. Without the second rule a hyperlink could not be removed.
TEST_F(DrawingProjectTest, EmptyHyperlinkClearsOnlyAnExistingOne)
{
    CTMProjectFile project(nullptr, true, false, false);
    std::int32_t n = 0, with = 0, without = 0;
    ASSERT_EQ(project.Engine().NewPtRec(0, 0, 0, 0, 0, 0, n, with), 0);
    ASSERT_EQ(project.Engine().NewPtRec(0, 0, 0, 0, 0, 0, n, without), 0);
    TMHyperlinkComment block{};
    std::strcpy(block.hyperlink, "http://example.invalid/line");
    std::strcpy(block.comment, "checked");
    ASSERT_TRUE(project.PutHyperlinkAndComment(with, block));
    const std::int32_t hyperlinkSet = project.GetAttributeSetIndex(CTMProjectFile::kSetHyperLink);
    const std::int32_t commentSet = project.GetAttributeSetIndex(CTMProjectFile::kSetComments);

    TMHyperlinkComment empty{};
    // The call succeeds although there is nothing to write; the two checks after it show that
    // neither set was attached to the record.
    ASSERT_TRUE(project.PutHyperlinkAndComment(without, empty));
    EXPECT_FALSE(project.RecordHasAttribute(hyperlinkSet, without));
    EXPECT_FALSE(project.RecordHasAttribute(commentSet, without));

    std::strcpy(empty.comment, "kept");
    // The record already has a hyperlink, so the empty one replaces it, while the comment changes
    // from "checked" to "kept".
    ASSERT_TRUE(project.PutHyperlinkAndComment(with, empty));
    TMHyperlinkComment read{};
    ASSERT_TRUE(project.GetHyperlinkAndComment(with, read));
    EXPECT_STREQ(read.hyperlink, "");
    EXPECT_STREQ(read.comment, "kept");
    // A full 256-byte text without a terminator keeps 255 bytes.
    std::memset(block.hyperlink, 'h', sizeof block.hyperlink);
    ASSERT_TRUE(project.PutHyperlinkAndComment(with, block));
    ASSERT_TRUE(project.GetHyperlinkAndComment(with, read));
    // strnlen stops at the end of the array, so a missing terminator would show as 256 instead of
    // reading past it.
    EXPECT_EQ(strnlen(read.hyperlink, sizeof read.hyperlink), 255u);
}

// The box appears although the message flag is off, unlike the one for a failed open. After that
// each attribute accessor returns false without another box, so the count is still one at the end.
TEST_F(DrawingProjectTest, AMissingDefinitionFileIsReportedOnceAndSwitchesAttributesOff)
{
    const fs::path folder = File("empty program");
    fs::create_directories(folder);
    // The folder is given with a trailing slash, yet the path in the message must hold a single
    // one before the file name.
    Vyk::drawing::SetProgramFolder((folder.string() + "/").c_str());
    CTMProjectFile project(nullptr, true, false, false);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "Could not find attribute definition file " + (folder / "Tarnwick.adf").string() +
                              "\nThis file should be located in the Zelvo program folder");
    EXPECT_FALSE(project.AttributeDefinitionsLoaded());
    std::int32_t n = 0, r = 0;
    ASSERT_EQ(project.Engine().NewPtRec(0, 0, 0, 0, 0, 0, n, r), 0);
    TMPointAttributes p{};
    TMSetAttributes s{};
    TMHyperlinkComment h{};
    EXPECT_FALSE(project.GetPointAttributes(r, p));
    EXPECT_FALSE(project.PutPointAttributes(r, p));
    EXPECT_FALSE(project.GetSetAttributes(r, s));
    EXPECT_FALSE(project.PutSetAttributes(r, s));
    EXPECT_FALSE(project.GetHyperlinkAndComment(r, h));
    EXPECT_FALSE(project.PutHyperlinkAndComment(r, h));
    EXPECT_EQ(m_boxes.size(), 1u);
}

// Saves a value under the shipped definitions, opens and saves the file under definitions without
// that set, then returns to the shipped ones. The 3.5 must survive the middle save, so a project
// has to write back data it has no definition for.
TEST_F(DrawingProjectTest, ValuesOfSetsTheFileLacksStayInTheProject)
{
    const std::string path = File("kept.pro").string();
    {
        CTMProjectFile project(path.c_str(), true, false, false);
        std::int32_t n = 0, r = 0;
        ASSERT_EQ(project.Engine().NewPtRec(0, 0, 0, 0, 0, 0, n, r), 0);
        ASSERT_TRUE(project.PutPointAttributeValues(r, 3.5, 0, 0, 0, 0, 0));
        ASSERT_TRUE(project.Save(nullptr, 0, false));
    }
    // Takes effect for the next project constructed; the one that wrote 3.5 has already been
    // destroyed.
    UseDefinitions(R"({"name":"Comments","attributes":[{"name":"comment1","type":"text","size":256}]},
                      {"name":"HyperLink","attributes":[{"name":"hyperlink","type":"text","size":256}]})");
    {
        CTMProjectFile project(path.c_str(), true, false, false);
        ASSERT_EQ(project.GetLastStatus(), 0);
        TMPointAttributes read{};
        ASSERT_TRUE(project.GetPointAttributes(1, read));
        EXPECT_EQ(read.kp, 0.0); // not reachable without "PointTML"
        // Rewrites the file while "PointTML" is unknown; dropping unknown sets here would lose the
        // value for good.
        ASSERT_TRUE(project.Save(nullptr, 0, false));
    }
    Vyk::drawing::SetProgramFolder("");
    CTMProjectFile project(path.c_str(), true, false, false);
    TMPointAttributes read{};
    ASSERT_TRUE(project.GetPointAttributes(1, read));
    EXPECT_EQ(read.kp, 3.5);
}

// Uses no fixture because the prompt belongs to the process, not to a project. With no callback
// the answer is Cancel, so a destructive step does not run unasked, and the same holds again once
// the callback is removed.
TEST(DrawingPrompt, WithoutACallbackTheAnswerIsCancel)
{
    EXPECT_FALSE(Vyk::drawing::AskOkCancel("Layer A will be deleted, inclusive all objects"));
    CString asked;
    Vyk::drawing::SetDrawingPrompt([&](const CString& text) {
        asked = text;
        return true;
    });
    EXPECT_TRUE(Vyk::drawing::AskOkCancel("question"));
    EXPECT_EQ(asked, "question");
    Vyk::drawing::SetDrawingPrompt(nullptr);
    EXPECT_FALSE(Vyk::drawing::AskOkCancel("question"));
}

} // namespace

namespace {

// Undo returns whether another step remains, not whether it restored something. With a limit of
// two, three changes leave two steps: the first call returns true, the second restores and returns
// false, and the third changes nothing.
TEST(DrawingUndo, RestoresTheLastChangesWithinItsLimit)
{
    CTMProjectFile project(nullptr, false, false, false);
    EXPECT_FALSE(project.Undo());
    ASSERT_TRUE(project.UndoInit(2));
    EXPECT_FALSE(project.Undo());

    std::vector<Vyk::drawing_engine::ProjectModel> states;
    for (int i = 0; i < 3; ++i) {
        // Copies the model before change i, so states[i] holds i points. SetUndoCommand comes
        // before NewPoint for the same reason: the step it opens must hold the state to return to.
        states.push_back(project.Engine().Model());
        ASSERT_TRUE(project.SetUndoCommand());
        ASSERT_TRUE(project.NewPoint(i, i, i, 0.0, false, 0));
    }
    EXPECT_TRUE(project.Undo()) << "one more left";
    EXPECT_EQ(project.Engine().Model(), states[2]);
    EXPECT_FALSE(project.Undo()) << "none left: the limit kept two";
    // The last step was restored although the call returned false. states[0] is out of reach,
    // because the third change pushed it past the limit.
    EXPECT_EQ(project.Engine().Model(), states[1]);
    EXPECT_FALSE(project.Undo());
    EXPECT_EQ(project.Engine().Model(), states[1]);
}

} // namespace
