/*
 * Checks how geoid and level models are tested for use, named in messages and offered in selection
 * lists. Model ids reach the check functions one at a time, as a pair, packed into one integer or
 * inside a raw settings block, and the outcome comes back as a sum of bits. A report argument
 * decides whether the matching text is logged, handed to the caller or left out. The models come
 * from a shared source that the fixture fills for each test, and files written to the geoid folder
 * turn a missing file into a found one.
 */
#include "core/vlog.h"
#include "geodesy_legacy/geodetic_messages.h"
#include "geodesy_legacy/geoid_list.h"
#include "geodesy_legacy/height_model_checks.h"
#include "geodesy_legacy/tests/geoid_folder_fixture.h"
#include "platform/win/codepage.h"
#include "projdb/datum_tests.h"

#include "geodesy_legacy/tests/legacy_test_support.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using legacy_test::geoid_folder_fixture;

// The logger's warnings while it lives.
class HeightModelWarnings : public legacy_test::logged_lines
{
public:
    HeightModelWarnings() : logged_lines(VLog::Warning) {}
    // Joins the warnings with a line break after each, so a test can search them in one go;
    // without warnings the result is the empty string.
    std::string All()
    {
        std::string all;
        for (const auto& text : Texts())
            all += text + "\n";
        return all;
    }
};

class HeightModelChecks : public geoid_folder_fixture
{
protected:
    void SetUp() override
    {
        // The base class goes first, and the models are installed on top of it. Models 6 and 1006
        // share a file name, for the check that a file missing for both is named once.
        geoid_folder_fixture::SetUp();
        // 5 and 1005 name missing files, 8 a missing file with '%', 12 and 1012 no file at all.
        InstallGeoidModels({GeoidModel(5, "Five", "missing5.gtx"), GeoidModel(6, "Six", "shared.gtx"),
                            GeoidModel(8, "Eight", "x%sy.gtx"), GeoidModel(12, "Twelve", ""),
                            GeoidModel(1005, "Level", "lvl.gtx"), GeoidModel(1006, "Level six", "shared.gtx"),
                            GeoidModel(1012, "Level twelve", "")});
    }
    // Builds the raw block by byte offset: geoid id at 8, its file at 12, level id at 280, its
    // file at 284. The block starts zeroed and at most 267 characters are copied, so byte 279, and
    // likewise 551, stays zero and ends the name.
    static std::array<char, 576> Block(int geoidId, const char* geoidFile, int levelId, const char* levelFile)
    {
        std::array<char, 576> block{};
        std::memcpy(block.data() + 8, &geoidId, 4);
        std::strncpy(block.data() + 12, geoidFile, 267);
        std::memcpy(block.data() + 280, &levelId, 4);
        std::strncpy(block.data() + 284, levelFile, 267);
        return block;
    }
    // The closing text of a message, which follows the lines on the single models once, however
    // many there are.
    static CString Tail() { return GetGeodeticMessage(43008) + "\n\n" + GetGeodeticMessage(43001); }
};

// Bit 0x4 says that a height model is in use. CheckHeightModelBlock and CheckPackedHeightModels
// add it, while the Text and Quiet forms return the faults alone.
TEST_F(HeightModelChecks, BlocksInUse)
{
    // Geoid 1 with level 1000 counts as no model in use, so not even bit 0x4 is set.
    const auto none = Block(1, "", 1000, "");
    EXPECT_EQ(CheckHeightModelBlock(none.data(), nullptr, 1), 0);
    const auto geoid = Block(2, "", 1000, "");
    // Model 2 is not installed, but with report 0 the block form answers just that a model is in
    // use. With report 2 the lookup shows as well, and 0x40 joins the 0x4.
    EXPECT_EQ(CheckHeightModelBlock(geoid.data(), nullptr, 0), 0x4);
    EXPECT_EQ(CheckHeightModelBlock(geoid.data(), nullptr, 2), 0x4 | 0x40);
    const auto five = Block(5, "", 1012, "");
    CString message;
    EXPECT_EQ(CheckBlockHeightModelsText(five.data(), nullptr, message, 2), 0x400);
    EXPECT_EQ(CheckBlockHeightModelsQuiet(five.data(), nullptr, 2), 0x400);
    // Models 12 and 1012 are installed without a file name, so there is no file to miss and 0x4
    // stands alone. In the two lines below, 1077 is unknown (0x80) and 1005 lacks its file
    // (0x400).
    EXPECT_EQ(CheckPackedHeightModels(PackHeightModelIds(12, 1012), nullptr, 2), 0x4);
    EXPECT_EQ(CheckPackedHeightModelsQuiet(PackHeightModelIds(12, 1077), nullptr, 2), 0x80);
    EXPECT_EQ(CheckPackedHeightModelsText(PackHeightModelIds(12, 1005), nullptr, message, 2), 0x400);
    EXPECT_EQ(CheckHeightModelBlock(nullptr, nullptr, 2), 0);
}

TEST_F(HeightModelChecks, MessagesNameTheMissingFiles)
{
    // Filled beforehand to show that a check replaces the text it is given, even when it has
    // nothing to say.
    CString message = "old";
    // Not found: the name passed is dropped, and no line is written.
    EXPECT_EQ(CheckHeightModels(77, 1000, "given.gtx", "", nullptr, message, 2), 0x40);
    EXPECT_TRUE(message.IsEmpty());

    EXPECT_EQ(CheckHeightModels(5, 1000, "", "", nullptr, message, 2), 0x400);
    EXPECT_EQ(message, MissingGeoidFileText("missing5.gtx") + "\n" + Tail());
    EXPECT_NE(MissingGeoidFileText("missing5.gtx").Find("missing5.gtx"), -1);
    // Without a report the bits alone.
    EXPECT_EQ(CheckHeightModels(5, 1000, "", "", nullptr, message, 0), 0x400);
    EXPECT_TRUE(message.IsEmpty());

    // Geoid id 0 stands for no geoid model and adds no bit, so the complaint is about the level
    // model alone.
    EXPECT_EQ(CheckHeightModels(0, 1005, "", "", nullptr, message, 2), 0x400);
    EXPECT_EQ(message, MissingGeoidFileText("lvl.gtx") + "\n" + Tail());

    // The not-found bit is 0x80 for a level model and 0x40 for a geoid model. Neither brings a
    // text.
    EXPECT_EQ(CheckHeightModels(12, 1077, "", "", nullptr, message, 2), 0x80);
    EXPECT_TRUE(message.IsEmpty());

    // One file missing for both models is named once; names in text order.
    EXPECT_EQ(CheckHeightModels(6, 1006, "", "", nullptr, message, 2), 0x400);
    EXPECT_EQ(message, MissingGeoidFileText("shared.gtx") + "\n" + Tail());
    EXPECT_EQ(CheckHeightModels(6, 1005, "", "", nullptr, message, 2), 0x400);
    // The level model's lvl.gtx comes before the geoid model's shared.gtx, although the geoid is
    // the first argument: the lines are sorted by text.
    EXPECT_EQ(message, MissingGeoidFileText("lvl.gtx") + "\n" + MissingGeoidFileText("shared.gtx") + "\n" + Tail());

    // A file that exists ends the complaint.
    WriteGeoidFile("missing5.gtx", "x");
    EXPECT_EQ(CheckHeightModels(5, 1012, "", "", nullptr, message, 2), 0);
    EXPECT_TRUE(message.IsEmpty());
}

// The file name x%sy.gtx would be garbled, or worse, if the text were used as a format string.
// Each block has its own listener, so the warnings of one call do not count for the next.
TEST_F(HeightModelChecks, ReportOneLogsTheTextAsItIs)
{
    CString message;
    {
        HeightModelWarnings warnings;
        EXPECT_EQ(CheckHeightModels(8, 1000, "", "", nullptr, message, 1), 0x400);
        EXPECT_NE(warnings.All().find("x%sy.gtx"), std::string::npos) << warnings.All();
    }
    {
        HeightModelWarnings warnings;
        CString file;
        EXPECT_EQ(CheckHeightModel(8, file, nullptr, 1), 0x400);
        EXPECT_NE(warnings.All().find("x%sy.gtx"), std::string::npos) << warnings.All();
    }
    {
        HeightModelWarnings warnings;
        // Report 2 hands the text to the caller and writes nothing to the log; report 1 is the one
        // that logs.
        EXPECT_EQ(CheckHeightModels(8, 1000, "", "", nullptr, message, 2), 0x400);
        EXPECT_EQ(warnings.All(), "");
    }
}

TEST_F(HeightModelChecks, SingleModelsAndPackedIds)
{
    CString file = "ignored.gtx";
    // The name in file does not count for these models, whose file comes from the model source: 77
    // is not found whatever the name, and 5 misses its own missing5.gtx.
    EXPECT_EQ(CheckHeightModel(77, file, nullptr, 0), 0x40);
    EXPECT_EQ(CheckHeightModel(5, file, nullptr, 0), 0x400);
    EXPECT_EQ(CheckHeightModelQuiet(12, nullptr, 0), 0);
    EXPECT_EQ(CheckHeightModelQuiet(0, nullptr, 0), 0);
    EXPECT_EQ(CheckHeightModelQuiet(1000, nullptr, 0), 0);

    int packed = -7;
    // The unknown level 1077 is replaced by 1000, no level correction, and the good geoid id is
    // kept, though the result is false.
    EXPECT_FALSE(PackHeightModelIdsChecked(packed, 12, 1077, true));
    EXPECT_EQ(packed, PackHeightModelIds(12, 1000));
    // An unknown geoid id is treated more strictly than an unknown level: the packed value becomes
    // 0 and the valid level 1012 is lost with it.
    EXPECT_FALSE(PackHeightModelIdsChecked(packed, 77, 1012, true));
    EXPECT_EQ(packed, 0);
    EXPECT_TRUE(PackHeightModelIdsChecked(packed, 12, 1012, true));
    EXPECT_EQ(packed, PackHeightModelIds(12, 1012));
    // With the last argument false the ids are packed unchecked, so two unknown models are
    // accepted.
    EXPECT_TRUE(PackHeightModelIdsChecked(packed, 77, 1077, false));

    int geoid = 0, level = 0;
    EXPECT_TRUE(UnpackHeightModelIds(PackHeightModelIds(12, 1012), geoid, level, true));
    EXPECT_EQ(geoid, 12);
    EXPECT_EQ(level, 1012);
    // Model 5 is known but its file is missing, and that is enough to fail. The two lines below
    // look at one half each, so the level 1012 still passes.
    EXPECT_FALSE(UnpackHeightModelIds(PackHeightModelIds(5, 1012), geoid, level, true));
    EXPECT_FALSE(GeoidIdFromPackedChecked(PackHeightModelIds(5, 1012), geoid, true));
    EXPECT_TRUE(LevelIdFromPackedChecked(PackHeightModelIds(5, 1012), level, true));

    packed = PackHeightModelIds(12, 1012);
    // A refused id clears its own half and leaves the other: of 12 and 1012 just 1012 remains.
    // With the level 1005 refused further down, it is 12 that remains.
    EXPECT_FALSE(SetGeoidIdInPacked(packed, 5, true));
    EXPECT_EQ(packed, 1012);
    EXPECT_TRUE(SetGeoidIdInPacked(packed, 12, true));
    EXPECT_EQ(packed, PackHeightModelIds(12, 1012));
    EXPECT_FALSE(SetLevelIdInPacked(packed, 1005, true));
    EXPECT_EQ(packed, 12);
    EXPECT_TRUE(SetLevelIdInPacked(packed, 1005, false));
    EXPECT_EQ(packed, PackHeightModelIds(12, 1005));
}

TEST_F(HeightModelChecks, AccuraciesAndTexts)
{
    EXPECT_DOUBLE_EQ(CombinedHeightModelStDev(-1, 0), 0.0);
    // Independent errors add as squares: the root of 0.1 * 0.1 + 0.05 * 0.05 is about 0.112. A
    // model that is absent adds nothing, so 900 with level 1000 keeps its own 0.05.
    EXPECT_DOUBLE_EQ(CombinedHeightModelStDev(1, 1900), std::sqrt(0.1 * 0.1 + 0.05 * 0.05));
    EXPECT_DOUBLE_EQ(CombinedHeightModelStDevPacked(PackHeightModelIds(900, 1000)), 0.05);
    EXPECT_DOUBLE_EQ(HeightModelStDev(1), 0.1);

    EXPECT_STREQ(HeightModelText(900, true), "Geoid Height - ZKF Vertical Offset Model");
    EXPECT_STREQ(HeightModelText(900, false), "ZKF Vertical Offset Model");
    // The part before " - " is kept and the model's name gives way to the file name without its
    // folder. With an empty file name the model's name stays.
    EXPECT_STREQ(HeightModelTextWithFile(900, "C:\\m\\area.zkfvom", true), "Geoid Height - area.zkfvom");
    EXPECT_STREQ(HeightModelTextWithFile(900, "", true), "Geoid Height - ZKF Vertical Offset Model");
    // No " - " after the first character: the file name alone.
    EXPECT_STREQ(HeightModelTextWithFile(1, "f.gtx", true), "f.gtx");
}

TEST_F(HeightModelChecks, ProjectModelFiles)
{
    CString file = "area.pro";
    // The extension of the project file is exchanged for the model's own, .pro for .zkfvom. The
    // new name is handed back even though the file is missing and 0x400 is returned.
    EXPECT_EQ(ResolveProjectModelFile(900, file, nullptr, 0), 0x400);
    EXPECT_STREQ(file, "area.zkfvom");
    const std::string written = WriteGeoidFile("area.zkfvom", "x");
    // The folder in the name is out of date, yet the file is found in the geoid folder by its name
    // and the full path is written back. The comparison asks whether both paths lead to the same
    // file, as they may be spelled differently.
    file = "C:\\old\\area.pro";
    EXPECT_EQ(ResolveProjectModelFile(900, file, nullptr, 0), 0);
    EXPECT_TRUE(boost::filesystem::equivalent(win::ToSystemPath(file.View()), written)) << file.GetString();
    CString empty;
    EXPECT_EQ(ResolveProjectModelFile(900, empty, nullptr, 0), 0);

    CString geoidFile, levelFile;
    // Without a name for either file the pair form answers 1, whereas the single form above
    // answers 0 for an empty name.
    EXPECT_EQ(ResolveProjectModelFiles(900, 1900, geoidFile, levelFile, nullptr, 0), 1);
    geoidFile = "area.zkfvom";
    // The geoid file exists now, so 0x800 is about the level file: empty here, and named but
    // absent in the next call, which leaves the name as it was given.
    EXPECT_EQ(ResolveProjectModelFiles(900, 1900, geoidFile, levelFile, nullptr, 0), 0x800);
    levelFile = "none.zkfvom";
    EXPECT_EQ(ResolveProjectModelFiles(1, 1900, geoidFile, levelFile, nullptr, 0), 0x800);
    EXPECT_STREQ(levelFile, "none.zkfvom");

    // A TIN model's file comes from the caller, resolved in place.
    CString tin = "area.zkfvom";
    EXPECT_EQ(CheckHeightModel(900, tin, nullptr, 0), 0);
    EXPECT_NE(tin.Find("Geoid"), -1);
    CString absentTin = "gone.zkfvom";
    EXPECT_EQ(CheckHeightModel(900, absentTin, nullptr, 0), 0x400);
}

// GEOIDMODELS.xml marks models enabled or disabled: a disabled model is
// named as disabled, never as a missing file, whether its file is there or not.
TEST_F(HeightModelChecks, DisabledModelsAreNamedAsDisabled)
{
    // Switches from the models installed by SetUp to those read from the XML file, which is
    // written below before the first check.
    SetHeightModelSource(0);
    auto model = [](const char* element, int id, const char* status, const char* name, const char* file) {
        return std::string("<") + element + " id=\"" + std::to_string(id) + "\" status=\"" + status + "\"><GeoidName>" +
               name + "</GeoidName><GeoidFile>" + file + "</GeoidFile><FileOption>gtx" + "</FileOption></" + element +
               ">";
    };
    WriteGeoidFile(CGeoidList::kFileName,
                   "<GEOIDMODELS version=\"2\">" + model("GeoidModel", 5, "enabled", "Five", "g5.gtx") +
                       model("GeoidModel", 6, "enabled", "Six", "g6.gtx") +
                       model("GeoidModel", 7, "disabled", "Seven", "g7.gtx") +
                       model("GeoidModel", 8, "disabled", "Eight", "g8.gtx") + "<!-- GEOID_LINES = 900 -->" +
                       model("LevelModel", 1005, "enabled", "Level five", "l5.gtx") +
                       model("LevelModel", 1006, "enabled", "Level six", "l6.gtx") +
                       model("LevelModel", 1007, "disabled", "Level seven", "l7.gtx") +
                       model("LevelModel", 1008, "disabled", "Level eight", "") +
                       model("LevelModel", 1009, "disabled", "Level nine", "l9.gtx") +
                       "<!-- LEVEL_LINES = 1900 --></GEOIDMODELS>");
    // 6 and 1006 are enabled without their files; 8 and 1009 disabled without theirs.
    for (const char* file : {"g5.gtx", "g7.gtx", "l5.gtx", "l7.gtx"})
        WriteGeoidFile(file, "x");

    const std::string geoidSeven = "Geoid Model \"Seven\" (ID 7) is disabled in GEOIDMODELS.xml.";
    const std::string geoidEight = "Geoid Model \"Eight\" (ID 8) is disabled in GEOIDMODELS.xml.";
    const std::string levelSeven = "Level Model \"Level seven\" (ID 1007) is disabled in GEOIDMODELS.xml.";
    const std::string levelEight = "Level Model \"Level eight\" (ID 1008) is disabled in GEOIDMODELS.xml.";
    const std::string levelNine = "Level Model \"Level nine\" (ID 1009) is disabled in GEOIDMODELS.xml.";
    const std::string tail = Tail().Str();
    // A disabled model gives the not-found bit, 0x40 for a geoid and 0x80 for a level, and never
    // 0x400, even where its file is missing as for 8 and 1009. Disabled lines stand before
    // missing-file lines, and the tail follows once: 7 with 1006 gives 0x40 | 0x400 and both
    // lines.
    const struct
    {
        int geoid;
        int level;
        int bits;
        std::string message;
    } rows[] = {
        {5, 1000, 0, ""},
        {6, 1000, 0x400, (MissingGeoidFileText("g6.gtx") + "\n").Str() + tail},
        {7, 1000, 0x40, geoidSeven + "\n" + tail},
        {8, 1000, 0x40, geoidEight + "\n" + tail},
        {1, 1005, 0, ""},
        {1, 1006, 0x400, (MissingGeoidFileText("l6.gtx") + "\n").Str() + tail},
        {1, 1007, 0x80, levelSeven + "\n" + tail},
        {1, 1008, 0x80, levelEight + "\n" + tail},
        {1, 1009, 0x80, levelNine + "\n" + tail},
        {7, 1007, 0x40 | 0x80, geoidSeven + "\n" + levelSeven + "\n" + tail},
        {7, 1006, 0x40 | 0x400, geoidSeven + "\n" + (MissingGeoidFileText("l6.gtx") + "\n").Str() + tail},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.geoid) + "/" + std::to_string(row.level));
        CString message = "old";
        EXPECT_EQ(CheckHeightModels(row.geoid, row.level, "", "", nullptr, message, 2), row.bits);
        EXPECT_EQ(std::string(message.Str()), row.message);
        // The block form a setup checks, and its log.
        HeightModelWarnings warnings;
        const auto block = Block(row.geoid, "", row.level, "");
        // Adds 0x4 to the bits of the pair form, since each row has at least one model in use.
        // Report 1 sends the text to the log, where it is compared by key words.
        EXPECT_EQ(CheckHeightModelBlock(block.data(), nullptr, 1), 0x4 | row.bits);
        const std::string logged = warnings.All();
        EXPECT_EQ(logged.find("was not found") != std::string::npos, (row.bits & 0x400) != 0) << logged;
        // 0xC0 joins 0x40 and 0x80, so the log has to speak of a disabled model just when the
        // geoid or the level is one.
        EXPECT_EQ(logged.find("is disabled") != std::string::npos, (row.bits & 0xC0) != 0) << logged;
    }

    // One model at a time: disabled gives the not-found bit, and the log says why.
    const struct
    {
        // The form for one model uses 0x40 for levels too, so 1007 gives 0x40 here and 0x80 in the
        // pair form. The unknown id 77 gives the same bit, but nothing is logged for it, so the
        // log tells the two apart.
        int id;
        int bits;
        std::string logged;
    } single[] = {
        {5, 0, ""},    {6, 0x400, "g6.gtx was not found"},    {7, 0x40, geoidSeven},    {8, 0x40, geoidEight},
        {1005, 0, ""}, {1006, 0x400, "l6.gtx was not found"}, {1007, 0x40, levelSeven}, {1009, 0x40, levelNine},
        {77, 0x40, ""}};
    for (const auto& row : single) {
        SCOPED_TRACE(row.id);
        HeightModelWarnings warnings;
        CString file;
        EXPECT_EQ(CheckHeightModel(row.id, file, nullptr, 1), row.bits);
        const std::string logged = warnings.All();
        if (row.logged.empty())
            EXPECT_EQ(logged, "");
        else
            EXPECT_NE(logged.find(row.logged), std::string::npos) << logged;
        EXPECT_EQ(logged.find("was not found") != std::string::npos, row.bits == 0x400) << logged;
    }
}

// A list that runs a second thread at each entry, to see the process's
// current folder while the list is being filled.
class CurrentFolderWatcher : public Vyk::ListSinkItems
{
public:
    // Reads the folder on another thread, where a working folder changed for the filling thread
    // alone would not show. The thread is joined at once, so the vector is never written by two
    // threads together.
    int AddString(const CString& text) override
    {
        std::thread([this] { folders.push_back(std::filesystem::current_path()); }).join();
        return ListSinkItems::AddString(text);
    }
    std::vector<std::filesystem::path> folders;
};

// Reduces the entries to text and number, so a whole list can be compared with SinkRows in one
// step. The signed type lets the -1 of a placeholder entry compare as such.
std::vector<std::pair<std::string, std::intptr_t>> SinkEntries(const Vyk::ListSinkItems& sink)
{
    std::vector<std::pair<std::string, std::intptr_t>> entries;
    for (const auto& item : sink.Items())
        entries.emplace_back(item.text.Str(), static_cast<std::intptr_t>(item.data));
    return entries;
}

using SinkRows = std::vector<std::pair<std::string, std::intptr_t>>;

TEST_F(HeightModelChecks, ModelSelectionLists)
{
    // With no models installed the lists hold just the built-in entries, which keeps the expected
    // rows short.
    InstallGeoidModels({});
    Vyk::ListSinkItems box;
    EXPECT_FALSE(FillHeightModelCombo(nullptr, 2, -1, 0, true));
    EXPECT_TRUE(FillHeightModelCombo(&box, 2, -1, 0, true));
    EXPECT_EQ(SinkEntries(box), (SinkRows{{"Geoid Height - ZKF Vertical Offset Model", 900},
                                          {"Height Level - ZKF Vertical Offset Model", 1900}}));
    // The same box is filled again and again without being emptied here, and the expected rows
    // hold the new entries alone: a fill replaces the list.
    EXPECT_TRUE(FillLevelModelCombo(&box, 0, -1, 0, false));
    EXPECT_EQ(SinkEntries(box), (SinkRows{{"No Level Correction", 1000}, {"ZKF Vertical Offset Model", 1900}}));
    EXPECT_TRUE(FillHeightModelComboForFileOption(&box, 42, -1, 0, false));
    EXPECT_EQ(SinkEntries(box), (SinkRows{{"ZKF Vertical Offset Model", 900}, {"ZKF Vertical Offset Model", 1900}}));
    EXPECT_TRUE(FillHeightModelCombosPacked(&box, PackHeightModelIds(2, 1001), -1, 0, false));
    EXPECT_EQ(SinkEntries(box), (SinkRows{{"ZKF Vertical Offset Model", 900}}));
    EXPECT_TRUE(FillHeightModelCombosPacked(&box, PackHeightModelIds(2, 1001), PackHeightModelIds(2, 1000), 0, false));
    EXPECT_EQ(SinkEntries(box), (SinkRows{{"ZKF Vertical Offset Model", 1900}}));
    EXPECT_TRUE(FillEllipsoidHeightCombo(&box, true));
    EXPECT_EQ(SinkEntries(box), (SinkRows{{"Undefined or Horizontal Datum", 0}}));
    EXPECT_TRUE(FillNoLevelCorrectionCombo(&box, false));
    EXPECT_EQ(SinkEntries(box), (SinkRows{{"No Level Correction", 1000}}));

    // A source that cannot be read lists nothing.
    SetHeightModelSource(7);
    const struct
    {
        // The three fill functions share one signature, so a single loop can check each with its
        // own long text.
        bool (*fill)(Vyk::IListSink*, int, int, int, bool);
        const char* longText;
    } empties[] = {{FillHeightModelCombo, "No height datum model available"},
                   {FillGeoidModelCombo, "No geoid height model available"},
                   {FillLevelModelCombo, "No height level model available"}};
    for (const auto& e : empties) {
        EXPECT_TRUE(e.fill(&box, 0, -1, 0, true));
        // An empty list still counts as filled: the result is true and one placeholder with the
        // number -1 stands in, which cannot be mistaken for a model id.
        EXPECT_EQ(SinkEntries(box), (SinkRows{{e.longText, -1}}));
        EXPECT_TRUE(e.fill(&box, 0, -1, 0, false));
        EXPECT_EQ(SinkEntries(box), (SinkRows{{"Not Available", -1}}));
    }
}

TEST_F(HeightModelChecks, ModelFileSelectionList)
{
    const boost::filesystem::path folder = geoid_ / "listed";
    // A folder whose name ends in .gtx, to show that folders are not listed. Among the files,
    // c.GTX checks that case does not matter and the bare name gtx that an extension is needed.
    boost::filesystem::create_directories(folder / "sub.gtx");
    Forget(folder);
    for (const char* name : {"b.gtx", "a.gtx", "c.GTX", "d.txt", "gtx"})
        std::ofstream((folder / name).string()) << "x";

    const auto before = std::filesystem::current_path();
    CurrentFolderWatcher box;
    const CString ansiFolder = folder.string().c_str();
    EXPECT_TRUE(FillHeightModelFileCombo(&box, ansiFolder, {"gtx", "txt"}, false));
    // The files are sorted by name and numbered from 1, whichever extension they matched and in
    // whatever order they were written.
    EXPECT_EQ(SinkEntries(box), (SinkRows{{"a.gtx", 1}, {"b.gtx", 2}, {"c.GTX", 3}, {"d.txt", 4}}));
    for (const auto& seen : box.folders)
        EXPECT_EQ(seen, before);
    // The folder must be the old one after the fill as well as during it, which the loop above
    // checks entry by entry.
    EXPECT_EQ(std::filesystem::current_path(), before);

    EXPECT_TRUE(FillHeightModelFileCombo(&box, ansiFolder, {"txt"}, true));
    // With the last argument true the entry carries the full path, joined with a backslash, and
    // the numbering starts at 1 again for the new list.
    EXPECT_EQ(SinkEntries(box), (SinkRows{{(ansiFolder + "\\d.txt").Str(), 1}}));

    const boost::filesystem::path empty = geoid_ / "empty";
    boost::filesystem::create_directories(empty);
    Forget(empty);
    EXPECT_TRUE(FillHeightModelFileCombo(&box, empty.string().c_str(), {"gtx"}, true));
    // A folder without matching files gives a placeholder with -1, as the model lists do; the last
    // argument chooses between the long and the short text.
    EXPECT_EQ(SinkEntries(box), (SinkRows{{"No height model files available", -1}}));
    EXPECT_TRUE(FillHeightModelFileCombo(&box, empty.string().c_str(), {"gtx"}, false));
    EXPECT_EQ(SinkEntries(box), (SinkRows{{"No Files Found", -1}}));
    EXPECT_FALSE(FillHeightModelFileCombo(nullptr, ansiFolder, {"gtx"}, false));
}

} // namespace
