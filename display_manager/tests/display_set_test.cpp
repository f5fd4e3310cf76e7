/*
 * Exercises dm::CSet, the collection of displays behind a named set, together with the text keys
 * that identify a display. The first tests run purely in memory: identifiers, copies, renames, key
 * parsing and the merging of window layouts reported under running-display keys. The SetFileTest
 * cases save sets below a temporary folder of their own and load them back, some of them editing
 * the XML through CVYKSettings in between. Two boolean arguments steer much of this: the last one
 * of ApplyWindowLayouts decides whether rectangles are taken, and the second one of Save whether
 * the current layout replaces what the file holds.
 */
#include "display_manager/display_kinds.h"
#include "display_manager/display_set.h"
#include "display_manager/tests/dm_test_support.h"
#include "settings/vyk_settings.h"

#include <filesystem>
#include <vector>

namespace
{

// The default rectangle equals the one a default-constructed CDisplay carries, so a test that
// passes none works on default geometry.
dm::CDisplay MakeDisplay(int kind, const char* title, bool active = true, RECT rect = RECT{0, 0, 500, 500})
{
    dm::CDisplay display(kind, title, active, true);
    display.rect = rect;
    return display;
}

using dm_testing::SameRect;

TEST(DisplaySetTest, IdentifiersFoldCase)
{
    // The identifier is the kind padded to three digits, a dot and the title in capitals. The
    // padding keeps kinds in numeric order when the text is sorted: "005" comes before "012",
    // whereas "12" would come before "5".
    EXPECT_EQ(MakeDisplayId("Bridge", 12), "012.BRIDGE");
    dm::CSet set("Survey", "", true);
    set.AddOrUpdateDisplay(MakeDisplay(12, "Bridge"));
    // Both titles fold to "012.BRIDGE", so the second call replaces the first entry instead of
    // adding one, and the stored title takes the spelling given last.
    set.AddOrUpdateDisplay(MakeDisplay(12, "BRIDGE"));
    ASSERT_EQ(set.GetDisplays().size(), 1u);
    EXPECT_EQ(set.GetDisplays().begin()->first, "012.BRIDGE");
    EXPECT_EQ(set.GetDisplays().begin()->second.title, "BRIDGE");
    EXPECT_TRUE(set.ContainsDisplay("bridge", 12));
    // The kind is part of the identity: the same title under kind 5 is another display.
    EXPECT_FALSE(set.ContainsDisplay("bridge", 5));
}

TEST(DisplaySetTest, DefaultsAndCopies)
{
    const dm::CDisplay display;
    EXPECT_EQ(display.kind, 0);
    EXPECT_TRUE(display.active);
    EXPECT_TRUE(SameRect(display.rect, RECT{0, 0, 500, 500}));
    EXPECT_EQ(display.state, 1);
    EXPECT_FALSE(display.anchorRight);

    dm::CSet set("A", "db", true);
    set.IncrementChangeCounter();
    set.SetDescription("d");
    // Taken before the clear, so that the description read at the end shows the copy shares
    // nothing with the emptied set.
    const dm::CSet copy = set;
    EXPECT_EQ(copy.GetChangeCounter(), 1);
    set.Clear();
    EXPECT_EQ(set.GetName(), "");
    EXPECT_FALSE(set.IsActive());
    // A reader that compares the counter with the last value it saw could miss a change if
    // clearing brought back an old value.
    EXPECT_EQ(set.GetChangeCounter(), 1); // the counter survives a clear
    EXPECT_EQ(copy.GetDescription(), "d");
}

TEST(DisplaySetTest, RenameRemoveAndCount)
{
    dm::CSet set("A", "", true);
    set.AddOrUpdateDisplay(MakeDisplay(12, "Bridge"));
    set.AddOrUpdateDisplay(MakeDisplay(12, "Deck", false));
    EXPECT_EQ(set.CountActiveDisplays(), 1);
    // RenameDisplay takes the new title first and the old one second. False means that nothing
    // changed, be it an identical title or, as on the next line, an old title the set does not
    // hold.
    EXPECT_FALSE(set.RenameDisplay("Bridge", "Bridge", 12)); // same title
    EXPECT_FALSE(set.RenameDisplay("X", "Nowhere", 12));
    // The old title is found without regard to case, but the two titles are compared with it. The
    // identifier stays "012.BRIDGE" while the stored title changes.
    EXPECT_TRUE(set.RenameDisplay("BRIDGE", "Bridge", 12)); // only the case changes
    EXPECT_EQ(set.FindDisplay("bridge", 12)->title, "BRIDGE");
    EXPECT_TRUE(set.RenameDisplay("Deck", "BRIDGE", 12)); // overwrites Deck
    EXPECT_EQ(set.GetDisplays().size(), 1u);
    // Deck was added inactive and Bridge active, so a true flag here proves that the renamed
    // display survived and the old Deck is gone.
    EXPECT_TRUE(set.FindDisplay("Deck", 12)->active);
    EXPECT_TRUE(set.RemoveDisplay("deck", 12));
    EXPECT_FALSE(set.RemoveDisplay("deck", 12));
}

// A key is set name, program and title joined by dots, and both outer parts may hold dots
// themselves. Neither the first nor the last dot is therefore a sure place to split: in
// "Survey.2.NavigationDisplay.Bridge" the first would yield "2" as the program, in
// "S.BundleDisplay.Aft.Deck" the last would yield "Aft". The parser has to look for a known
// program name, whose case does not matter.
TEST(DspIdStringTest, KeysParseBackAlsoWithDottedSetNames)
{
    struct Case
    {
        const char* key;
        const char* set;
        int kind;
        const char* title;
    };
    const Case cases[] = {
        {"Survey.2.NavigationDisplay.Bridge", "Survey.2", 12, "Bridge"},
        {"Survey.navigationdisplay.Bridge", "Survey", 12, "Bridge"},
        {"S.BundleDisplay.Aft.Deck", "S", 5, "Aft.Deck"}, // the title keeps its dots
        {"S.x64\\BetaSurfaceNavigationDisplay.T", "S", 31, "T"},
        {"S.NoSuchDisplay.Bridge", "", 0, ""},
        {"NoDots", "", 0, ""},
        {"S.NavigationDisplay", "", 0, ""},
    };
    for (const Case& c : cases) {
        // A new object for each row, so that a key that fails to parse cannot show values left
        // over from the row before. Failure leaves both texts empty and the kind 0.
        dm::CDspIdString id;
        id.Parse(c.key);
        EXPECT_EQ(id.setName, c.set) << c.key;
        EXPECT_EQ(id.kind, c.kind) << c.key;
        EXPECT_EQ(id.title, c.title) << c.key;
    }
    // Building the key is the inverse of the first row, dotted set name included.
    EXPECT_EQ(MakeRunningDisplayKey("Survey.2", 12, "Bridge"), "Survey.2.NavigationDisplay.Bridge");
}

TEST(DisplaySetTest, WindowLayoutsOfOtherSetsOrProgramsChangeNothing)
{
    dm::CSet set("Survey", "", true);
    set.AddOrUpdateDisplay(MakeDisplay(12, "Bridge"));
    set.AddOrUpdateDisplay(MakeDisplay(12, "Deck", false));
    // All three flags are set and each value differs from what Bridge holds, so a layout applied
    // by mistake would show in the checks at the end.
    const dm::CDspLayOut everything(dm::DSP_LAYOUT_ACTIVE | dm::DSP_LAYOUT_STATE | dm::DSP_LAYOUT_RECT, false, 3,
                                    RECT{1, 2, 3, 4});
    EXPECT_FALSE(set.ApplyWindowLayouts({{"Other.NavigationDisplay.Bridge", everything}}, true));
    // The set name must match in case as well, unlike the program name inside a key.
    EXPECT_FALSE(set.ApplyWindowLayouts({{"survey.NavigationDisplay.Bridge", everything}}, true));
    EXPECT_FALSE(set.ApplyWindowLayouts({{"Survey.NoSuchDisplay.Bridge", everything}}, true));
    // This key parses, but to kind 5, and the set holds Bridge only under kind 12.
    EXPECT_FALSE(set.ApplyWindowLayouts({{"Survey.BundleDisplay.Bridge", everything}}, true));
    EXPECT_TRUE(set.FindDisplay("Bridge", 12)->active);
    EXPECT_EQ(set.FindDisplay("Bridge", 12)->state, 1);
}

TEST(DisplaySetTest, RectanglesReachOnlyActiveDisplays)
{
    dm::CSet set("Survey", "", true);
    set.AddOrUpdateDisplay(MakeDisplay(12, "Bridge"));
    set.AddOrUpdateDisplay(MakeDisplay(12, "Deck", false));
    const RECT moved{10, 20, 30, 40};
    const dm::CDspLayOut rectOnly(dm::DSP_LAYOUT_RECT, false, 1, moved);
    // Deck is inactive, so its rectangle is refused even though rectangles are allowed by the
    // second argument.
    EXPECT_FALSE(set.ApplyWindowLayouts({{"Survey.NavigationDisplay.Deck", rectOnly}}, true));
    // The same change is sent twice, first with rectangles not allowed and then allowed. It must
    // report false and then true, which shows that the refused attempt stored nothing.
    EXPECT_FALSE(set.ApplyWindowLayouts({{"Survey.NavigationDisplay.Bridge", rectOnly}}, false));
    EXPECT_TRUE(set.ApplyWindowLayouts({{"Survey.NavigationDisplay.Bridge", rectOnly}}, true));
    EXPECT_TRUE(SameRect(set.FindDisplay("Bridge", 12)->rect, moved));
    EXPECT_FALSE(SameRect(set.FindDisplay("Deck", 12)->rect, moved));
    // The same change again changes nothing; a state change does.
    EXPECT_FALSE(set.ApplyWindowLayouts({{"Survey.NavigationDisplay.Bridge", rectOnly}}, true));
    EXPECT_TRUE(set.ApplyWindowLayouts({{"Survey.NavigationDisplay.Bridge", dm::CDspLayOut(dm::DSP_LAYOUT_STATE, false, 2)}}, true));
    EXPECT_EQ(set.FindDisplay("Bridge", 12)->state, 2);
    // Closing a display and moving it in one change: the rectangle is not taken.
    const dm::CDspLayOut closeAndMove(dm::DSP_LAYOUT_ACTIVE | dm::DSP_LAYOUT_RECT, false, 1, RECT{7, 7, 8, 8});
    // The active flag takes effect before the rectangle is looked at, so by then the display
    // counts as closed. The result is true because of the flag alone, and the rectangle stays at
    // {10, 20, 30, 40} instead of {7, 7, 8, 8}.
    EXPECT_TRUE(set.ApplyWindowLayouts({{"Survey.NavigationDisplay.Bridge", closeAndMove}}, true));
    EXPECT_FALSE(set.FindDisplay("Bridge", 12)->active);
    EXPECT_TRUE(SameRect(set.FindDisplay("Bridge", 12)->rect, moved));
}

// The temporary folder comes from the base class, and its name includes this suite's name.
class SetFileTest : public dm_testing::TempFolderTest
{
};

TEST_F(SetFileTest, SaveWritesVersionAndDisplaysInIdentifierOrder)
{
    dm::CSet set("Survey", "Template", true);
    set.SetDescription("Night shift");
    set.SetUserName("ops");
    // The displays are added in an order that matches neither kind nor title. The file must follow
    // the identifiers 005.AFT, 012.ALPHA and 012.ZULU instead.
    set.AddOrUpdateDisplay(MakeDisplay(12, "zulu"));
    set.AddOrUpdateDisplay(MakeDisplay(5, "Aft"));
    // Inactive and with a negative left edge, so that the load below proves both the flag and the
    // sign survive the file.
    set.AddOrUpdateDisplay(MakeDisplay(12, "Alpha", false, RECT{-5, 6, 700, 800}));
    CString path;
    // Save makes a folder named after the set below the given root and hands back the full path of
    // the file inside it, with "\" separators.
    ASSERT_TRUE(set.Save(m_root, true, &path));
    EXPECT_EQ(path, Path("Survey\\Settings.Displays.Survey.xml"));
    ASSERT_TRUE(Exists("Survey/Settings.Displays.Survey.xml"));

    // Reads the raw entries first, without CSet, so that a mistake made alike by Save and Load
    // could not cancel itself out.
    CVYKSettings file("Displays", "Survey", "General");
    ASSERT_TRUE(file.Load(Path("Survey")));
    int version = 0;
    int count = 0;
    EXPECT_TRUE(file.ReadInt("Version", version));
    EXPECT_EQ(version, 1);
    EXPECT_TRUE(file.ReadInt("Number of Displays", count));
    EXPECT_EQ(count, 3);
    const char* expected[][2] = {{"BundleDisplay", "Aft"}, {"NavigationDisplay", "Alpha"}, {"NavigationDisplay", "zulu"}};
    // Sections are numbered from 1, the expected array from 0.
    for (int n = 1; n <= 3; ++n) {
        CString section;
        section.Format("Displays/Display %d", n);
        file.SetSection(section);
        CString name;
        CString title;
        EXPECT_TRUE(file.ReadCString("Name", name));
        EXPECT_TRUE(file.ReadCString("Title", title));
        EXPECT_EQ(name, expected[n - 1][0]) << n;
        EXPECT_EQ(title, expected[n - 1][1]) << n;
    }

    dm::CSet loaded;
    ASSERT_TRUE(loaded.Load(Path("Survey")));
    EXPECT_EQ(loaded.GetName(), "Survey");
    EXPECT_EQ(loaded.GetDescription(), "Night shift");
    EXPECT_EQ(loaded.GetTemplateDb(), "Template");
    EXPECT_EQ(loaded.GetUserName(), "ops");
    ASSERT_EQ(loaded.GetDisplays().size(), 3u);
    const dm::CDisplay* alpha = loaded.FindDisplay("Alpha", 12);
    ASSERT_NE(alpha, nullptr);
    EXPECT_FALSE(alpha->active);
    EXPECT_FALSE(alpha->available); // known only after UpdateAvailability
    EXPECT_TRUE(SameRect(alpha->rect, RECT{-5, 6, 700, 800}));
}

TEST_F(SetFileTest, SavingWithoutTheCurrentLayoutKeepsWhatTheFileHolds)
{
    dm::CSet set("Survey", "", true);
    set.AddOrUpdateDisplay(MakeDisplay(12, "Bridge", true, RECT{1, 2, 3, 4}));
    ASSERT_TRUE(set.Save(m_root, true));

    // Changes all three layout values of a display the file already holds. None of them may reach
    // the file when the current layout is not to be saved.
    set.FindDisplay("Bridge", 12)->rect = RECT{100, 200, 300, 400};
    set.FindDisplay("Bridge", 12)->state = 3;
    set.FindDisplay("Bridge", 12)->active = false;
    dm::CDisplay added = MakeDisplay(12, "Deck", true, RECT{9, 9, 99, 99});
    added.state = 2;
    set.AddOrUpdateDisplay(added);
    // With false, a display already in the file keeps its stored active flag, rectangle and state.
    // Deck has no stored values to keep, so its own rectangle and state are written, but as
    // inactive.
    ASSERT_TRUE(set.Save(m_root, false));

    dm::CSet loaded;
    ASSERT_TRUE(loaded.Load(Path("Survey")));
    const dm::CDisplay* bridge = loaded.FindDisplay("Bridge", 12);
    const dm::CDisplay* deck = loaded.FindDisplay("Deck", 12);
    ASSERT_TRUE(bridge && deck);
    EXPECT_TRUE(bridge->active);
    EXPECT_TRUE(SameRect(bridge->rect, RECT{1, 2, 3, 4}));
    EXPECT_EQ(bridge->state, 1);
    EXPECT_FALSE(deck->active); // new to the file: stored inactive
    EXPECT_TRUE(SameRect(deck->rect, RECT{9, 9, 99, 99}));
    EXPECT_EQ(deck->state, 2);
}

TEST_F(SetFileTest, LoadToleratesShortSectionsIconicAndUnknownEntries)
{
    // The element names the provider gives keys are its own: write through it.
    std::filesystem::create_directories(Sys("Survey"));
    CVYKSettings file("Displays", "Survey", "General");
    // Save writes version 1. A higher number does not stop the load.
    file.WriteInt("Version", 7);
    // Three displays are announced, but two sections follow and the second names an unknown
    // program, so a single display remains.
    file.WriteInt("Number of Displays", 3);
    file.SetSection("Displays/Display 1");
    file.WriteCString("Name", "NavigationDisplay");
    file.WriteCString("Title", "Bridge");
    file.WriteBool("Iconic", true);
    file.SetSection("Displays/Display 2");
    file.WriteCString("Name", "NoSuchDisplay");
    file.WriteCString("Title", "Lost");
    ASSERT_TRUE(file.Save(Path("Survey"), false));

    dm::CSet set;
    ASSERT_TRUE(set.Load(Path("Survey")));
    ASSERT_EQ(set.GetDisplays().size(), 1u);
    const dm::CDisplay* bridge = set.FindDisplay("Bridge", 12);
    ASSERT_NE(bridge, nullptr);
    // The "Iconic" entry becomes state 2. The entries left out read as inactive and as an all-zero
    // rectangle, not as the defaults of a newly constructed CDisplay, which is active and 500 by
    // 500.
    EXPECT_EQ(bridge->state, 2);
    EXPECT_FALSE(bridge->active);
    EXPECT_TRUE(SameRect(bridge->rect, RECT{0, 0, 0, 0}));
}

TEST_F(SetFileTest, TwoOfThreeAnnouncedDisplaysLoad)
{
    dm::CSet set("Survey", "", true);
    set.AddOrUpdateDisplay(MakeDisplay(12, "Bridge"));
    set.AddOrUpdateDisplay(MakeDisplay(12, "Deck"));
    ASSERT_TRUE(set.Save(m_root, true));
    // A damaged count far beyond the file's size loads as quickly.
    for (const int count : {3, 2'000'000'000}) {
        CVYKSettings file("Displays", "Survey", "General");
        ASSERT_TRUE(file.Load(Path("Survey")));
        // Only the announced number changes; the file still has two display sections. A loop or an
        // allocation sized by 2'000'000'000 would make the load crawl or run out of memory, so the
        // sections really there have to bound the work.
        file.WriteInt("Number of Displays", count);
        ASSERT_TRUE(file.Save(Path("Survey"), false));

        dm::CSet loaded;
        ASSERT_TRUE(loaded.Load(Path("Survey")));
        EXPECT_EQ(loaded.GetDisplays().size(), 2u) << count;
    }
}

TEST_F(SetFileTest, LoadFailures)
{
    dm::CSet set("Old", "db", true);
    set.AddOrUpdateDisplay(MakeDisplay(12, "Bridge"));
    // A failed load does not leave the old contents in place: the set held a name and a display
    // before, and both are gone.
    EXPECT_FALSE(set.Load(Path("missing")));
    EXPECT_EQ(set.GetName(), "");
    EXPECT_TRUE(set.GetDisplays().empty());

    WriteFile("Empty/readme.txt", "x");
    EXPECT_FALSE(set.Load(Path("Empty")));
    // Load takes the name from the folder, which exists here, before it finds that the settings
    // file does not.
    EXPECT_EQ(set.GetName(), "Empty"); // the name stays
    WriteFile("Bad/Settings.Displays.Bad.xml", "<not xml");
    EXPECT_FALSE(set.Load(Path("Bad")));

    dm::CSet unnamed;
    // Without a name there is no folder to write to, so Save refuses.
    EXPECT_FALSE(unnamed.Save(m_root, true));
}

// A set name from outside (an active-set file, the registry, a typed command)
// that is no single folder name writes nothing anywhere: ".." used to write
// "Settings.Displays....xml" beside the sets folder, "a/b" a set one level down.
TEST_F(SetFileTest, NamesThatAreNoFolderOfTheSetsFolderAreNotSaved)
{
    std::filesystem::create_directories(Sys("sets"));
    // Both separators are covered, because the sets folder is given with "\" while the file system
    // beneath uses "/".
    for (const char* name : {"..", ".", "../outside", "a/b", "a\\b", "..\\..\\up"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsPlainSetName(name));
        dm::CSet set(name, "", true);
        set.AddOrUpdateDisplay(MakeDisplay(12, "Bridge"));
        EXPECT_FALSE(set.Save(Path("sets"), true));
        // The second form adds a trailing separator to the folder and leaves the layout out, so
        // neither variation may get round the name check.
        EXPECT_FALSE(set.Save(Path("sets") + "\\", false));
    }
    std::vector<std::filesystem::path> made;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir))
        made.push_back(entry.path());
    // Lists everything below the test's folder. Only the empty sets folder may be there, which
    // rules out a file beside it as well as one inside it.
    EXPECT_EQ(made, std::vector<std::filesystem::path>{Sys("sets")});
    // Dots and other punctuation are fine as long as the name is a single folder name: "..x" is
    // not the parent folder.
    for (const char* name : {"Survey", "Tom & Jerry", "v1.2", "..x", "a:b"})
        EXPECT_TRUE(IsPlainSetName(name)) << name;
    EXPECT_FALSE(IsPlainSetName(""));
}

} // namespace
