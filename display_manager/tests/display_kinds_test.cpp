/*
 * Checks the tables that tie display kinds 1 to 31 to program names and captions, the file names
 * built from them, and the list of installed programs. The first tests are pure lookups in both
 * directions. Those on AvailableDisplaysTest put program files into a temporary folder, build the
 * list from it and compare image indexes and availability.
 */
#include "display_manager/display_kinds.h"
#include "display_manager/set_storage.h"
#include "display_manager/tests/dm_test_support.h"

#include <filesystem>

namespace
{

TEST(DisplayKindsTest, ProgramNamesGiveTheirKind)
{
    const CString suffix = DISPLAY_PROGRAM_SUFFIX;
    struct Case
    {
        CString text;
        int kind;
    };
    // Together the cases fix the matching rules: letter case is ignored, and so is everything from
    // the first dot on, which is why a leading dot leaves nothing to match. A caption with a space
    // is no program name, and 0 stands for "no kind".
    const Case cases[] = {
        {"NavigationDisplay", 12},
        {"NAVIGATIONDISPLAY" + suffix, 12},
        {"NAVIGATIONDISPLAY.exe", 12}, // the Windows file name
        {"NavigationDisplay.anything", 12},
        {"3DErrorEllipseDisplay", 24},
        {"DriverOpcUAServer", 30},
        {"x64\\BetaSurfaceNavigationDisplay", 31},
        {"Navigation Display", 0},
        {"", 0},
        {".NavigationDisplay", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDisplayKindFromProgram(c.text), c.kind) << c.text;
}

// Runs each kind to its program or caption and back, so two kinds sharing a name would fail. The
// names must be free of dots because the lookup ignores what follows one.
TEST(DisplayKindsTest, EveryKindHasOneProgramWithoutDots)
{
    for (int kind = 1; kind <= 31; ++kind) {
        const CString program = GetDisplayKindProgram(kind, false);
        EXPECT_EQ(program.Find('.'), -1) << kind;
        EXPECT_EQ(GetDisplayKindFromProgram(program), kind) << program;
        EXPECT_EQ(GetDisplayKindFromCaption(GetDisplayKindCaption(kind)), kind) << kind;
        EXPECT_EQ(GetDisplayKindProgram(kind, true), program + DISPLAY_PROGRAM_SUFFIX);
    }
    EXPECT_EQ(GetDisplayKindProgram(12, false), "NavigationDisplay");
    EXPECT_EQ(GetDisplayKindProgram(24, false), "3DErrorEllipseDisplay");
    EXPECT_EQ(GetDisplayKindProgram(31, false), "x64\\BetaSurfaceNavigationDisplay");
}

TEST(DisplayKindsTest, UnknownKindsAndCaptions)
{
    EXPECT_EQ(GetDisplayKindCaption(0), "");
    EXPECT_EQ(GetDisplayKindCaption(32), "");
    EXPECT_EQ(GetDisplayKindProgram(0, false), "");
    // An unknown kind has an empty program name, yet the suffix is still added to it.
    EXPECT_EQ(GetDisplayKindProgram(-1, true), DISPLAY_PROGRAM_SUFFIX);
    EXPECT_EQ(GetDisplayKindFromCaption("Navigation Display"), 12);
    // Captions are matched with their letter case, unlike program names.
    EXPECT_EQ(GetDisplayKindFromCaption("navigation display"), 0);
}

TEST(DisplayKindsTest, KindGroups)
{
    // Runs past both ends of 1 to 31, so kinds outside the range must belong to no group.
    for (int kind = -1; kind <= 33; ++kind) {
        EXPECT_EQ(IsFixedSizeKind(kind), kind == 5 || kind == 6 || kind == 16) << kind;
        EXPECT_EQ(HasLayoutFiles(kind), kind >= 26 && kind <= 31) << kind;
    }
    BYTE flags[DISPLAY_KIND_FLAG_COUNT] = {};
    // Set on purpose: the flag at 0 is on, yet GetOfferedFlag must answer 0 because 0 is no kind.
    flags[0] = 1;
    flags[12] = 1;
    EXPECT_EQ(GetOfferedFlag(flags, 12), 1);
    EXPECT_EQ(GetOfferedFlag(flags, 0), 0);
    EXPECT_EQ(GetOfferedFlag(flags, 32), 0);
}

TEST(DisplayKindsTest, FileNamesAndTheirParsing)
{
    EXPECT_EQ(MakeDisplaySettingsFileName("Bridge", 12), "Settings.NavigationDisplay.Bridge.xml");
    EXPECT_EQ(MakeLayoutFileName("Bridge", 27, "Night"), "Layout.3DPointCloudDisplay.Bridge.Night.xml");
    EXPECT_EQ(MakeSetSettingsFileName("Survey"), "Settings.Displays.Survey.xml");

    // Start values that no case expects, so the checks pass only if the parser really writes its
    // outputs.
    CString title = "unchanged";
    int kind = -1;
    EXPECT_TRUE(ParseDisplaySettingsFileName("C:\\sets\\A\\Settings.NavigationDisplay.Bridge.xml", title, kind));
    EXPECT_EQ(title, "Bridge");
    EXPECT_EQ(kind, 12);
    EXPECT_TRUE(ParseDisplaySettingsFileName("/sets/A/Settings.BundleDisplay.Aft.xml", title, kind));
    EXPECT_EQ(kind, 5);
    // A title with a dot makes 5 fields.
    EXPECT_FALSE(ParseDisplaySettingsFileName("Settings.NavigationDisplay.Bri.dge.xml", title, kind));
    // The right number of fields is not enough: the program must be known and the title must not
    // be empty.
    EXPECT_FALSE(ParseDisplaySettingsFileName("Settings.NoSuchDisplay.Bridge.xml", title, kind));
    EXPECT_FALSE(ParseDisplaySettingsFileName("Settings.NavigationDisplay..xml", title, kind));

    CString layout;
    EXPECT_TRUE(ParseLayoutFileName("x\\Layout.3DPointCloudDisplay.Bridge.Night.xml", title, kind, layout));
    EXPECT_EQ(title, "Bridge");
    EXPECT_EQ(kind, 27);
    EXPECT_EQ(layout, "Night");
    // One field short: without a layout name this is no layout file.
    EXPECT_FALSE(ParseLayoutFileName("Layout.3DPointCloudDisplay.Bridge.xml", title, kind, layout));

    CString set;
    EXPECT_TRUE(ParseSetSettingsFileName("a\\b\\Settings.Displays.Survey.xml", set));
    EXPECT_EQ(set, "Survey");
    EXPECT_FALSE(ParseSetSettingsFileName("Settings.Displays.Survey.2.xml", set));
}

class AvailableDisplaysTest : public dm_testing::TempFolderTest
{
protected:
    // Writes one small script per kind, under its full program name with the suffix.
    void InstallAllPrograms()
    {
        for (int kind = 1; kind <= 31; ++kind) {
            const CString name = GetDisplayKindProgram(kind, true);
            WriteFile(name.GetString(), "#!/bin/sh\n");
            // The permission to run is what makes a file count as a program;
            // AFileThatMayNotRunIsNoProgram shows the opposite case.
            std::filesystem::permissions(Sys(name.GetString()), std::filesystem::perms::owner_all);
        }
    }
};

TEST_F(AvailableDisplaysTest, AMissingProgramHasNoEntryAndShiftsTheImages)
{
    InstallAllPrograms();
    BYTE offered[DISPLAY_KIND_FLAG_COUNT];
    std::fill(std::begin(offered), std::end(offered), BYTE{1});
    // The start-up set clears the flags of the kinds never offered.
    dm::CSet active;
    sDisplayManagerOptions options;
    // Called here for its effect on the flags: of the 1s filled in above, those of kinds 29 and 30
    // become 0.
    RestoreStartupDisplaySet(true, active, options, offered, "", nullptr, Path("Sets\\"), "Harbour", "");
    dm::CCountingImageList images;
    dm::CAvailableDisplays available;
    available.Build(images, offered, m_root);
    // With every program present the image index is the kind less one: 12 has 11 and 31 has 30.
    // Kinds 29 and 30 still take up an image.
    EXPECT_EQ(images.GetCount(), 31);
    EXPECT_EQ(available.GetImageIndex(12), 11);
    EXPECT_EQ(available.GetImageIndex(31), 30);
    EXPECT_TRUE(available.IsAvailable(31)); // found in its "x64" folder
    // Kinds 29 and 30 have entries but are not offered.
    EXPECT_EQ(available.GetImageIndex(29), 28);
    EXPECT_FALSE(available.IsAvailable(29));
    EXPECT_FALSE(available.IsAvailable(30));

    // Without kind 7 the kinds below it keep their index, while those above move down by one: 8
    // goes from 7 to 6 and 31 from 30 to 29. The count of 30 also shows that a second Build starts
    // the image list afresh.
    std::filesystem::remove(Sys(GetDisplayKindProgram(7, true).GetString()));
    available.Build(images, offered, m_root);
    EXPECT_EQ(images.GetCount(), 30);
    EXPECT_EQ(available.GetImageIndex(7), -1);
    EXPECT_FALSE(available.IsAvailable(7));
    EXPECT_EQ(available.GetImageIndex(6), 5);
    EXPECT_EQ(available.GetImageIndex(8), 6);
    EXPECT_EQ(available.GetImageIndex(31), 29);
}

TEST_F(AvailableDisplaysTest, AFileThatMayNotRunIsNoProgram)
{
    WriteFile("NavigationDisplay", "data");
    std::filesystem::permissions(Sys("NavigationDisplay"), std::filesystem::perms::owner_read);
    BYTE offered[DISPLAY_KIND_FLAG_COUNT] = {};
    // The kind is offered, so the missing permission to run is left as the reason for the empty
    // list.
    offered[12] = 1;
    dm::CCountingImageList images;
    dm::CAvailableDisplays available;
    available.Build(images, offered, m_root);
    EXPECT_TRUE(available.GetEntries().empty());
    EXPECT_FALSE(available.IsAvailable(12));
}

} // namespace
