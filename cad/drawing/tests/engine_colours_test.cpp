/*
 * Checks the engine colour table and the ini reading beneath it. The fixture gives each test a
 * temporary program folder and a fresh table; a test writes an ini file there, loads it and
 * compares single entries. Since folder and table are shared by the whole process, both are put
 * back after each test. The last test uses the profile reader alone, without the fixture.
 */
#include "cad/drawing/drawing_messages.h"
#include "cad/drawing/engine_colours.h"
#include "core/profile_file.h"
#include "platform/mfc/cexception.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = boost::filesystem;
using namespace Vyk::drawing;

// A program folder of its own holding "tmodwin.ini"; the table starts fresh.
class EngineColoursTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / fs::unique_path("vyk-colours-%%%%-%%%%");
        fs::create_directories(m_folder);
        SetProgramFolder(m_folder.string().c_str());
        ResetEngineColours();
    }
    void TearDown() override
    {
        ResetEngineColours();
        SetProgramFolder("");
        // With an error code remove_all does not throw, so a folder that cannot be deleted does
        // not fail the test.
        boost::system::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load reads it.
    void WriteIni(const std::string& text) { std::ofstream(m_folder / "tmodwin.ini") << text; }
    // A map of the given entries over a palette of the given "r g b" lines.
    void WriteMaps(const std::vector<int>& map, const std::vector<std::string>& palette, long mapSize = -1)
    {
        // Section and key names differ in case from the names that refer to them ("Night" and
        // "Colormap.night"), so the loads succeed only if lookup ignores case. A negative mapSize
        // means the map's real length.
        std::string text = "[Colormaps]\nCurrentColormap=Night\n[Colormap.night]\nColormapSize=" +
                           std::to_string(mapSize < 0 ? static_cast<long>(map.size()) : mapSize) + "\n";
        for (std::size_t i = 0; i < map.size(); ++i)
            text += std::to_string(i) + "=" + std::to_string(map[i]) + "\n";
        text += "[PALETTES]\ncurrentpalette=Day\n[Palette.Day]\nPaletteSize=" + std::to_string(palette.size()) + "\n";
        for (std::size_t i = 0; i < palette.size(); ++i)
            text += std::to_string(i) + "=" + palette[i] + "\n";
        WriteIni(text);
    }

    fs::path m_folder;
};

TEST_F(EngineColoursTest, StartingTableAndPalette)
{
    EXPECT_EQ(GetEngineColour(1), 0xAA0000u);
    EXPECT_EQ(GetEngineColour(17), 0xAA0000u);
    // Entry 64 is held at 63, and 63 % 16 = 15 is white.
    EXPECT_EQ(GetEngineColour(64), 0xFFFFFFu);
    EXPECT_EQ(GetEngineColour(70000), GetEngineColour(63));
    EXPECT_EQ(GetEngineColour(0x10001), 0xAA0000u) << "low 16 bits";
    EXPECT_EQ(GetVgaColour(-1), 0u);
    EXPECT_EQ(GetVgaColour(17), GetVgaColour(1));
    EXPECT_EQ(GetVgaColour(4), 0x0000AAu);
}

TEST_F(EngineColoursTest, MapOverPaletteSetsOnlyThePaletteEntries)
{
    WriteMaps({3, 1}, {"0 0 0", "255 0 0", "0 255 0", "  0  0 255"});
    LoadEngineColourMaps();
    EXPECT_EQ(GetEngineColour(0), 0xFF0000u);
    EXPECT_EQ(GetEngineColour(1), 0x0000FFu);
    EXPECT_EQ(GetEngineColour(2), 0xFF0000u);
    EXPECT_EQ(GetEngineColour(3), 0x0000FFu);
    EXPECT_EQ(GetEngineColour(4), 0x0000AAu) << "unchanged";
    EXPECT_EQ(GetEngineColour(63), 0xFFFFFFu);

    // A palette line of zeros is white.
    WriteMaps({0}, {"0 0 0"});
    LoadEngineColourMaps();
    EXPECT_EQ(GetEngineColour(0), 0xFFFFFFu);
}

TEST_F(EngineColoursTest, LargePalettesAndMapsStopAt64)
{
    std::vector<int> map;
    std::vector<std::string> palette;
    for (int i = 0; i < 100; ++i) {
        // Kept below 64, because a larger map entry would throw even though the palette has 100
        // lines.
        map.push_back(i % 64);
        palette.push_back(std::to_string(i + 1) + " 0 0");
    }
    WriteMaps(map, palette);
    LoadEngineColourMaps();
    EXPECT_EQ(GetEngineColour(0), 1u);
    EXPECT_EQ(GetEngineColour(63), 64u);

    ResetEngineColours();
    map.resize(64);
    // The size claims far more entries than the 64 written, so the load must stop by its own
    // limit.
    WriteMaps(map, palette, 2000000000L);
    LoadEngineColourMaps(); // reads 64 entries, not two thousand million
    EXPECT_EQ(GetEngineColour(10), 11u);
}

TEST_F(EngineColoursTest, MissingFileAndBadEntries)
{
    // No ini file has been written yet, so the load returns with the starting table in place.
    LoadEngineColourMaps();
    EXPECT_EQ(GetEngineColour(4), 0x0000AAu);

    // Entry 0 is set from "1 1 1"; entry 1 then asks for colour 7 of 3 and throws before it is
    // stored.
    WriteMaps({0, 7}, {"1 1 1", "2 2 2", "3 3 3"});
    bool thrown = false;
    try {
        LoadEngineColourMaps();
    } catch (CInvalidArgException* e) {
        // The exception is caught by pointer, as MFC throws it, and has to be released by the
        // handler.
        e->Delete();
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(GetEngineColour(0), 0x010101u) << "entries before the bad one stay set";
    EXPECT_EQ(GetEngineColour(1), 0xAA0000u);

    CString value;
    // Still reads the file written above, with section and key in another case.
    EXPECT_TRUE(ReadEngineIniString("colormaps", "CURRENTCOLORMAP", value, ""));
    EXPECT_EQ(value, "Night");
    EXPECT_FALSE(ReadEngineIniString("Colormaps", "Missing", value, ""));
    EXPECT_TRUE(ReadEngineIniString("Colormaps", "Missing", value, "fallback"));
    EXPECT_EQ(value, "fallback");
}

TEST(ProfileFile, ParsesLikeTheWindowsReader)
{
    // [A] and [a] count as one section, so B=second is a repeated key and c is found under "A".
    // The line before the first section belongs to none.
    const auto file = Vyk::ProfileFile::Parse(
        "; c\nstray=1\n[A]\nb = \"quoted\" \r\nB=second\n[a]\nc=" + std::string(300, 'x') + "\nno equals\n");
    EXPECT_EQ(file.Get("a", "B", "d"), "quoted") << "first of equal keys, quotes removed";
    EXPECT_EQ(file.Get("A", "c", "d").size(), Vyk::kMaxProfileValue);
    EXPECT_EQ(file.Get("", "stray", "d"), "d");
    EXPECT_EQ(file.Get("A", "no equals", "d"), "d");
    EXPECT_EQ(Vyk::ReadProfileString("/nonexistent/vyk.ini", "A", "b", "f"), "f");
    EXPECT_EQ(Vyk::ReadProfileString("/tmp", "A", "b", "f"), "f") << "not a regular file";
}

} // namespace
