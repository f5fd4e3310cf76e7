/*
 * Checks the rules behind the dialogs that rename, add, clone and import displays, without opening
 * a window. The fixture stands in for the dialog: it is passed to the logic classes as the place
 * to focus, and it catches their message boxes in a list. A test fills in a title or a selection,
 * calls OnOK, and compares the answer with the boxes and focus requests recorded. The import tests
 * also save sets to disk, because that logic reads its sources from a folder.
 */
#include "core/number_text.h"
#include "display_manager/dm_strings.h"
#include "display_manager/tests/dm_test_support.h"
#include "display_manager/title_dialogs.h"
#include "platform/win/win_ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <vector>

namespace {

// One message box, caught with its arguments instead of being shown.
struct ShownBox
{
    CString text;
    CString caption;
    UINT style = 0;
};

// Records the boxes and the focus requests of the title checks.
class TitleChecks : public dm_testing::TempFolderTest, public dm::ITitleDialog
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The message texts come from string resources, which have to be registered before a check
        // can produce the texts compared below.
        RegisterDisplayManagerStringResources();
        // The function stores the box in this fixture and answers as if OK had been pressed, so no
        // test waits for a user.
        SetDmMessageFunction([this](const CString& text, const CString& caption, UINT style, QWidget*) {
            m_boxes.push_back({text, caption, style});
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The installed function points to this fixture and must be gone before the fixture is
        // destroyed.
        SetDmMessageFunction({});
        TempFolderTest::TearDown();
    }
    QWidget* GetMessageParent() override { return nullptr; }
    // Counting shows that a refusal sends the user back to the title exactly once, and that an
    // accepted title does not.
    void SelectTitleField() override { ++m_focused; }

    // Installs the programs of the kinds in the folder and lists them as available.
    dm::CAvailableDisplays MakeAvailable(std::initializer_list<int> kinds, const char* folder = "Programs")
    {
        BYTE offered[DISPLAY_KIND_FLAG_COUNT] = {};
        for (int kind : kinds) {
            CString name;
            name.Format("%s\\%s", folder, GetDisplayKindProgram(kind, true).GetString());
            WriteFile(name.GetString(), "#!/bin/sh\n");
            std::filesystem::permissions(Sys(name.GetString()), std::filesystem::perms::owner_all);
            // The same kinds are installed and offered here; a test that needs the two to differ
            // fills its own offer.
            offered[kind] = 1;
        }
        dm::CCountingImageList images;
        dm::CAvailableDisplays available;
        available.Build(images, offered, Path(folder));
        return available;
    }
    // Builds the set in memory only, marked active; nothing reaches the disk until SaveSet is
    // called.
    static dm::CSet MakeSet(const char* name, std::initializer_list<dm::CDisplay> displays)
    {
        dm::CSet set(name, "", true);
        for (const dm::CDisplay& display : displays)
            set.AddOrUpdateDisplay(display);
        return set;
    }

    // Tests with several cases empty the list and reset the counter themselves before each case.
    std::vector<ShownBox> m_boxes;
    int m_focused = 0;
};

TEST_F(TitleChecks, ValidationRefusesEmptyTitlesAndIllegalCharactersWithAValidProposal)
{
    // Each illegal character, the dot included, turns into one underscore, so a proposal is as
    // long as the input: ".." gives "__". Spaces, digits and parentheses are allowed. An empty
    // title gets a message of its own, without a proposal.
    const struct
    {
        const char* title;
        const char* message; // null: accepted
    } cases[] = {
        {"Bridge", nullptr},
        {"Bridge 2 (aft)", nullptr},
        {"", "Enter a display title."},
        {"Bri:dge", "Display name 'Bri:dge\" contains illegal characters. A valid name would be 'Bri_dge'."},
        {"Bri.dge", "Display name 'Bri.dge\" contains illegal characters. A valid name would be 'Bri_dge'."},
        {"..", "Display name '..\" contains illegal characters. A valid name would be '__'."},
        {"a\\b?c*d/e&f:g>h<i\"j|k",
         "Display name 'a\\b?c*d/e&f:g>h<i\"j|k\" contains illegal characters. A valid name would be "
         "'a_b_c_d_e_f_g_h_i_j_k'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        m_boxes.clear();
        m_focused = 0;
        EXPECT_EQ(ValidateDisplayTitle(this, c.title), c.message == nullptr);
        if (c.message == nullptr) {
            EXPECT_TRUE(m_boxes.empty());
            EXPECT_EQ(m_focused, 0);
            continue;
        }
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, c.message);
        EXPECT_EQ(m_boxes[0].caption, "Display Management");
        EXPECT_EQ(m_boxes[0].style, UINT(MB_ICONWARNING));
        EXPECT_EQ(m_focused, 1);
    }
    // Without a dialog the message still shows.
    m_boxes.clear();
    // With no dialog there is no field to focus, but the refusal and its message stay the same.
    EXPECT_FALSE(ValidateDisplayTitle(nullptr, ""));
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(TitleChecks, RenamingToTheSameTitleInAnyLetterCaseIsRefusedAsTaken)
{
    // This display is itself in the set and gets no exception: confirming the dialog with its
    // title unchanged counts as a clash.
    dm::CDisplay bridge(12, "Bridge", false, true);
    const dm::CSet set =
        MakeSet("Survey", {bridge, dm::CDisplay(12, "Stern", false, true), dm::CDisplay(7, "Deck", false, true)});
    const CString taken = "Display name '%s' already exists for this type. Please select another name.";
    const struct
    {
        const char* title;
        // Titles are unique per kind. "Deck" is accepted because only a display of kind 7 has it,
        // while "stern" clashes with "Stern" of the same kind 12.
        bool accepted;
    } cases[] = {{"Bridge", false}, {"BRIDGE", false}, {"stern", false}, {"Deck", true}, {"Bow", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        m_boxes.clear();
        m_focused = 0;
        // A new object for each case, so the field starts from the current title and not from the
        // one tried before.
        dm::CEditTitleLogic logic(set, bridge);
        EXPECT_EQ(logic.m_title, "Bridge");
        logic.m_title = c.title;
        EXPECT_EQ(logic.OnOK(this), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(m_boxes.empty());
            continue;
        }
        CString expected;
        // The message repeats the title as typed, not in the spelling already in the set.
        expected.Format(taken.GetString(), c.title);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, expected);
        EXPECT_EQ(m_boxes[0].style, UINT(MB_ICONWARNING));
        EXPECT_EQ(m_focused, 1);
    }
}

TEST_F(TitleChecks, AddDisplayProposesAFreeUntitledAndFollowsTheKindUntilATitleIsTyped)
{
    const dm::CAvailableDisplays available = MakeAvailable({1, 7, 12, 24});
    const dm::CSet set =
        MakeSet("Survey", {dm::CDisplay(12, "Untitled", true, true), dm::CDisplay(12, "untitled1", true, true),
                           dm::CDisplay(7, "Untitled", true, true)});
    // For kind 12 both "Untitled" and "untitled1" are taken, since letter case is ignored, so 2 is
    // the first free number. Kind 7 has only "Untitled" and gets 1; kind 1 has neither and needs
    // no number.
    EXPECT_EQ(dm::ProposeDisplayTitle(set, 12), "Untitled2");
    EXPECT_EQ(dm::ProposeDisplayTitle(set, 7), "Untitled1");
    EXPECT_EQ(dm::ProposeDisplayTitle(set, 1), "Untitled");

    dm::CAddDisplayLogic logic(set, 12, available, true);
    // Caption order, not kind order; the kind chosen last is selected.
    EXPECT_EQ(logic.FillKinds(-1), 3);
    std::vector<int> kinds;
    for (const dm::sKindItem& item : logic.GetKindItems())
        kinds.push_back(item.kind);
    // Kind 24 comes first because its caption begins with "3D"; kind 12 is last, hence the
    // selected index 3 above.
    EXPECT_EQ(kinds, (std::vector<int>{24, 1, 7, 12}));
    EXPECT_EQ(logic.GetKindItems()[0].caption, "3D Error Ellipse Display");
    logic.Initialize();
    EXPECT_EQ(logic.m_title, "Untitled2");
    EXPECT_FALSE(logic.IsTitleEdited());

    // SelectKind takes the position in the list, not the kind: position 2 is kind 7. The title was
    // not typed, so it changes to the free name for that kind.
    logic.SelectKind(2);
    EXPECT_EQ(logic.GetKind(), 7);
    EXPECT_EQ(logic.m_title, "Untitled1");
    logic.EditTitle("Sounder");
    // A typed title survives the change of kind, which would otherwise have proposed "Untitled".
    logic.SelectKind(1);
    EXPECT_EQ(logic.GetKind(), 1);
    EXPECT_EQ(logic.m_title, "Sounder");
    EXPECT_TRUE(logic.OnOK(this));

    logic.EditTitle("UNTITLED");
    // Back to kind 7, where "Untitled" exists; the typed title is kept and is refused on OK.
    logic.SelectKind(2);
    EXPECT_FALSE(logic.OnOK(this));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Display name 'UNTITLED' already exists for this type. Please select another name.");
}

TEST_F(TitleChecks, TheKindListSelectsTheRememberedEntryThenTheLastKindThenTheFirst)
{
    const dm::CAvailableDisplays available = MakeAvailable({1, 7, 12});
    const std::vector<dm::sKindItem> items = dm::MakeKindItems(available);
    ASSERT_EQ(items.size(), 3u);
    // The arguments are the remembered position and the last kind. A valid position wins, so 2 is
    // returned although kind 1 sits at position 0.
    EXPECT_EQ(dm::ChooseKindItem(items, 2, 1), 2);
    EXPECT_EQ(dm::ChooseKindItem(items, -1, 7), 1);
    // Position 5 lies beyond the three entries, so the last kind decides, and kind 7 is at
    // position 1.
    EXPECT_EQ(dm::ChooseKindItem(items, 5, 7), 1);
    // Kind 24 is not in the list, which leaves the first entry.
    EXPECT_EQ(dm::ChooseKindItem(items, -1, 24), 0);
    // An empty list has no entry to select and gives -1.
    EXPECT_EQ(dm::ChooseKindItem({}, 0, 7), -1);

    // A kind installed but not offered is no entry; no kind at all gives nothing to add.
    BYTE offered[DISPLAY_KIND_FLAG_COUNT] = {};
    offered[7] = 1;
    dm::CCountingImageList images;
    dm::CAvailableDisplays onlyEchosounder;
    onlyEchosounder.Build(images, offered, Path("Programs"));
    ASSERT_EQ(dm::MakeKindItems(onlyEchosounder).size(), 1u);
    dm::CAddDisplayLogic nothing(dm::CSet(), 12, dm::CAvailableDisplays(), true);
    EXPECT_EQ(nothing.FillKinds(-1), -1);
    nothing.Initialize();
    // With no kind to choose, OK is refused silently: there is no title mistake to report.
    EXPECT_FALSE(nothing.OnOK(this));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(TitleChecks, CloneProposesClonedFromWithTheSourcesLaunchState)
{
    const dm::CDisplay bridge(12, "Bridge", true, true);
    const dm::CDisplay stern(12, "Stern", false, true);
    const dm::CSet set = MakeSet("Survey", {bridge, stern, dm::CDisplay(12, "Cloned From Stern", false, true)});
    dm::CCloneDisplayLogic fromBridge(set, bridge);
    EXPECT_EQ(fromBridge.m_title, "Cloned From Bridge");
    // The launch choice starts with the state of the source display, true for Bridge and false for
    // Stern.
    EXPECT_TRUE(fromBridge.m_launch);
    EXPECT_TRUE(fromBridge.OnOK(this));
    dm::CCloneDisplayLogic fromStern(set, stern);
    EXPECT_FALSE(fromStern.m_launch);
    // Unlike the untitled names, the proposal is not numbered until it is free: "Cloned From
    // Stern" already exists, so accepting it unchanged is refused.
    EXPECT_FALSE(fromStern.OnOK(this));
    fromStern.m_title = "Stern";
    // A clone keeps its source's kind, so the source's own title is taken as well.
    EXPECT_FALSE(fromStern.OnOK(this));
    EXPECT_EQ(m_boxes.size(), 2u);
}

TEST_F(TitleChecks, TheUntitledSetNameSkipsTakenNamesInAnyLetterCase)
{
    EXPECT_EQ(dm::ProposeUntitledSetName({}), "Untitled Set");
    // The plain name and number 1 are both taken, whatever their letter case, so 2 follows.
    EXPECT_EQ(dm::ProposeUntitledSetName({"Untitled Set", "untitled set1"}), "Untitled Set2");
    // A taken number does not matter while the plain name is free.
    EXPECT_EQ(dm::ProposeUntitledSetName({"Survey", "Untitled Set1"}), "Untitled Set");
}

class ImportDisplayLogic : public TitleChecks
{
protected:
    // Saves a copy, so callers can pass a const or temporary set and their own object is not
    // changed.
    void SaveSet(const dm::CSet& set) { ASSERT_TRUE(dm::CSet(set).Save(Path("Sets"), true)); }
};

TEST_F(ImportDisplayLogic, OnlyTheActiveSetInTheFolderOffersNoSet)
{
    const dm::CAvailableDisplays available = MakeAvailable({12});
    const dm::CSet active = MakeSet("Survey", {dm::CDisplay(12, "Bridge", true, true)});
    SaveSet(active);
    dm::CCloneFromSetLogic logic(active, available, Path("Sets"));
    EXPECT_FALSE(logic.HasSets());
    EXPECT_TRUE(logic.GetSetNames().empty());
    EXPECT_EQ(logic.m_title, "Untitled");
    EXPECT_FALSE(logic.m_launch);
    const dm::sDisplayList list = logic.MakeDisplayList("");
    EXPECT_FALSE(list.enabled);
    EXPECT_EQ(list.placeholder, "No set selected");
    // The active set lies in the folder but is not offered, so asking for it by name gives the
    // same answer as no selection.
    EXPECT_EQ(logic.MakeDisplayList("Survey").placeholder, "No set selected");
    // Without a chosen display OK is refused with no message.
    EXPECT_FALSE(logic.OnOK(this, "", nullptr));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ImportDisplayLogic, TheDisplayListHoldsTheAvailableDisplaysByTitleEachTitleOnce)
{
    const dm::CAvailableDisplays available = MakeAvailable({7, 12});
    const dm::CSet active = MakeSet("Survey", {dm::CDisplay(12, "Bridge", true, true)});
    SaveSet(active);
    SaveSet(MakeSet("Harbour", {dm::CDisplay(12, "Quay", true, true), dm::CDisplay(7, "Quay", true, true),
                                dm::CDisplay(12, "Bridge", true, true), dm::CDisplay(1, "Alarms", true, true)}));
    SaveSet(MakeSet("Offshore", {dm::CDisplay(1, "Alarms", true, true), dm::CDisplay(3, "Gauges", true, true)}));
    // A set named like the active one in other letter case is still offered.
    SaveSet(MakeSet("survey", {dm::CDisplay(7, "Deck", true, true)}));

    dm::CCloneFromSetLogic logic(active, available, Path("Sets"));
    EXPECT_EQ(logic.GetSetNames(), (std::vector<CString>{"Harbour", "Offshore", "survey"}));
    const dm::sDisplayList harbour = logic.MakeDisplayList("Harbour");
    EXPECT_TRUE(harbour.enabled);
    // Four displays shrink to two: Alarms drops out because kind 1 is not available, and the two
    // titled Quay share one entry.
    ASSERT_EQ(harbour.items.size(), 2u);
    EXPECT_EQ(harbour.items[0].title, "Bridge");
    EXPECT_EQ(harbour.items[1].title, "Quay");
    // The later display in set order (by kind) wins.
    EXPECT_EQ(harbour.items[1].kind, 12);
    EXPECT_EQ(harbour.items[1].imageIndex, available.GetImageIndex(12));

    const dm::sDisplayList offshore = logic.MakeDisplayList("Offshore");
    // The set exists, but its kinds 1 and 3 are both unavailable. The list is disabled as for no
    // selection, and only the placeholder tells the two apart.
    EXPECT_FALSE(offshore.enabled);
    EXPECT_TRUE(offshore.items.empty());
    EXPECT_EQ(offshore.placeholder, "No displays found");
    EXPECT_EQ(logic.MakeDisplayList("Nowhere").placeholder, "No set selected");

    // The new title is checked against the active set for the source's kind.
    logic.m_title = "bridge";
    // The source is of kind 12 and the active set has "Bridge" of that kind. The clash is looked
    // for in the active set, which receives the display, not in Harbour.
    EXPECT_FALSE(logic.OnOK(this, "Harbour", &harbour.items[0]));
    ASSERT_EQ(m_boxes.size(), 1u);
    logic.m_title = "Har.bour";
    EXPECT_FALSE(logic.OnOK(this, "Harbour", &harbour.items[0]));
    // A refused OK records no source, so the getters cannot report a choice that was not accepted.
    EXPECT_TRUE(logic.GetSourceSetName().IsEmpty());
    logic.m_title = "Quay 2";
    // The new title is free and legal, so the source is recorded now: set, kind and its original
    // title "Quay", while m_title keeps the new one.
    ASSERT_TRUE(logic.OnOK(this, "Harbour", &harbour.items[1]));
    EXPECT_EQ(logic.GetSourceSetName(), "Harbour");
    EXPECT_EQ(logic.GetSourceKind(), 12);
    EXPECT_EQ(logic.GetSourceTitle(), "Quay");
}

} // namespace
