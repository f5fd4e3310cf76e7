/*
 * Compares the texts, resource ids and icon numbers returned for type and selector codes, with
 * emphasis on the ends of the tables, gaps inside them and values that depend on a second
 * argument. The tree tests fill two lists through the fixture, let InsertDefinitionTree join
 * observations to systems by system id, and read the result from an in-memory sink. Tree items are
 * matched by text, image and record address, so the lists must stay alive while the items are
 * checked.
 */
#include "projdb/definition_texts.h"

#include "projdb/definition_records.h"
#include "projdb/observation_defs.h"
#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"

#include <gtest/gtest.h>

#include <array>

namespace definition_texts_test {

namespace rb = Vyk::RecordBytes;

TEST(DefinitionTexts, SelectorsAndCoordinateTypes)
{
    EXPECT_EQ(GetDatumSelectorText(0, false), CString("Survey"));
    // Numbered datums show the selector plus one: 1 gives Datum2 and -4 gives Datum-3. Heights
    // show the number unchanged, as 3 gives Height3 and -1 gives Height-1.
    EXPECT_EQ(GetDatumSelectorText(1, false), CString("Datum2"));
    EXPECT_EQ(GetDatumSelectorText(-4, false), CString("Datum-3"));
    EXPECT_EQ(GetDatumSelectorText(-2, true), CString("WGS84"));
    EXPECT_EQ(GetHeightSelectorText(3, false), CString("Height3"));
    EXPECT_EQ(GetHeightSelectorText(-1, false), CString("Height-1"));
    EXPECT_EQ(GetHeightSelectorText(9, false), CString("Setup"));
    EXPECT_EQ(GetHeightSelectorText(1, true), CString("GEOID"));

    EXPECT_EQ(GetCoordinateTypeText(3, false), CString("Undefined"));
    EXPECT_EQ(GetCoordinateTypeText(0, false), CString("Geographic"));
    EXPECT_EQ(GetCoordinateTypeText(9, true), CString("PROJECTION"));
    // Type 3 has no name in either form, but the short form falls back to question marks instead
    // of "Undefined".
    EXPECT_EQ(GetCoordinateTypeAbbreviation(3, false), CString("???"));
    EXPECT_EQ(GetCoordinateTypeAbbreviation(2, false), CString("ECEF"));
}

TEST(DefinitionTexts, TypeTables)
{
    // The last argument can change the meaning of a type: 52 is a hopper level with 36 and an
    // altitude with 0.
    EXPECT_EQ(GetObservationTypeText(52, false, 36), CString("Hopper Level"));
    EXPECT_EQ(GetObservationTypeText(52, false, 0), CString("ROV Altitude"));
    // The flag replaces the component name of type 30 with the name of the whole, while type 1 is
    // still a plain range with it.
    EXPECT_EQ(GetObservationTypeText(30, true, 0), CString("Position"));
    EXPECT_EQ(GetObservationTypeText(30, false, 0), CString("Latitude"));
    EXPECT_EQ(GetObservationTypeText(1, true, 0), CString("Range"));
    // 115 lies just past the last named type 114, 15 is a gap inside the table and -1 lies below
    // it. All three must reach the fallback, so a bounds check alone is not enough.
    EXPECT_EQ(GetObservationTypeText(115, false, 0), CString("Undefined"));
    EXPECT_EQ(GetObservationTypeText(15, false, 0), CString("Undefined"));
    EXPECT_EQ(GetObservationTypeText(-1, false, 0), CString("Undefined"));
    EXPECT_EQ(GetObservationTypeText(114, false, 0), CString("FLS Data"));

    EXPECT_EQ(GetSystemTypeText(1), CString("Singlebeam Echosounder"));
    EXPECT_EQ(GetSystemTypeText(47), CString("Forward Looking Sonar"));
    // 0 and 48 sit directly outside the first and last named system types, 1 and 47, and catch an
    // index that is off by one.
    EXPECT_EQ(GetSystemTypeText(0), CString("Undefined"));
    EXPECT_EQ(GetSystemTypeText(48), CString("Undefined"));
    EXPECT_EQ(GetObjectTypeText(11), CString("ROV, AUV, Towhead"));
    EXPECT_EQ(GetObjectTypeText(4), CString("Undefined"));
    EXPECT_EQ(GetNodeTypeText(5), CString("Satellite Vehicle"));
    EXPECT_EQ(GetFilterTypeText(3), CString("Undefined"));
}

TEST(DefinitionTexts, VesselObjectText)
{
    std::array<std::uint8_t, kObjDefSize> object{};
    rb::WriteInt32(rb::Bytes(object), kObjDefIdAt, 7);
    rb::WriteText(rb::Bytes(object), kObjDefNameAt, kObjDefNameWidth, "Tug");

    // An id of 0 accepts the record whatever its own id is, as does the matching id 7. A different
    // id yields a numbered text instead of the wrong name, -2 is answered without the record's
    // name, and a missing record gives question marks.
    EXPECT_EQ(GetVesselObjectText(7, object.data()), CString("Tug"));
    EXPECT_EQ(GetVesselObjectText(0, object.data()), CString("Tug"));
    EXPECT_EQ(GetVesselObjectText(8, object.data()), CString("Vessel Object 8"));
    EXPECT_EQ(GetVesselObjectText(-2, object.data()), CString("Mean of All Objects"));
    EXPECT_EQ(GetVesselObjectText(7, nullptr), CString("???"));
    EXPECT_EQ(GetDefinitionName(object.data()), CString("Tug"));
    EXPECT_EQ(GetDefinitionNameOr(nullptr, "none"), CString("none"));
    EXPECT_EQ(GetSystemDefName(nullptr), CString(""));
}

TEST(DefinitionTexts, SharedTextsOfKinds)
{
    EXPECT_EQ(HeightSourceResourceId(1), 20100u);
    EXPECT_EQ(HeightSourceResourceId(5), 20154u);
    EXPECT_EQ(KindResourceId(2), 20466u);
    // Codes 2 and 10 both fit 20464 plus the code, but 12 gives 20482 instead of 20476, and 14
    // shares 20154 with height source 5. The ids cannot be computed by one formula.
    EXPECT_EQ(KindResourceId(10), 20474u);
    EXPECT_EQ(KindResourceId(12), 20482u);
    EXPECT_EQ(KindResourceId(14), 20154u);
    EXPECT_EQ(GetHeightSourceResourceText(1), CString("Tide Gauge"));
    // Checks just that a text exists, negative kinds included. The streamed kind names the failing
    // value, which the loop would otherwise hide.
    for (int kind : {-9, -3, -2, -1, 0, 1, 2, 3})
        EXPECT_FALSE(GetHeightSourceResourceText(kind).IsEmpty()) << kind;
    for (int code = -2; code <= 14; ++code)
        EXPECT_FALSE(GetKindResourceText(code).IsEmpty()) << code;
}

TEST(DefinitionTexts, Icons)
{
    EXPECT_EQ(GetObservationTypeIcon(57), 8);
    EXPECT_EQ(GetObservationTypeIcon(98), 48);
    // 99 and 114 both fit the code minus 32, while 98 gives 48, so the numbering jumps between 98
    // and 99. The unnamed type 115 gets icon 0.
    EXPECT_EQ(GetObservationTypeIcon(99), 67);
    EXPECT_EQ(GetObservationTypeIcon(114), 82);
    EXPECT_EQ(GetObservationTypeIcon(89), 0);
    EXPECT_EQ(GetObservationTypeIcon(115), 0);
    // For node type 2 the last flag alone switches the icon from 1 to 6.
    EXPECT_EQ(GetNodeTypeIcon(2, false, true), 6);
    EXPECT_EQ(GetNodeTypeIcon(2, false, false), 1);
    EXPECT_EQ(GetNodeTypeIcon(4, true, false), 5);
    // The second argument matters for object type 10 as well: 1 gives icon 7 and 2 gives icon 3.
    EXPECT_EQ(GetObjectTypeIcon(10, 1), 7);
    EXPECT_EQ(GetObjectTypeIcon(10, 2), 3);
    EXPECT_EQ(GetObjectTypeIcon(102, 2), 2);
}

// Systems and observations in lists that the fixture frees.
class DefinitionTreeTest : public ::testing::Test
{
protected:
    // The cleanup sits here because a failed ASSERT leaves the test body at once, and the
    // destructor still runs then.
    ~DefinitionTreeTest() override
    {
        observations.DeleteAll();
        systems.DeleteAll();
    }

    // Returns the record inside the list, not a copy. Tests keep the pointer to identify the tree
    // item made from it, and it is valid until DeleteAll.
    std::uint8_t* AddSystem(int id, int type, const char* name)
    {
        std::uint8_t* record = systems.AppendNewRecord();
        const rb::Bytes bytes(record, 776);
        rb::WriteInt32(bytes, 28, type);
        rb::WriteInt32(bytes, 64, id);
        rb::WriteText(bytes, 80, 76, name);
        return record;
    }
    // The system id is the join key and is not checked here, so an observation may name a system
    // that was not added.
    std::uint8_t* AddObservation(int id, int systemId, int type, const char* name)
    {
        std::uint8_t* record = observations.AppendNewRecord();
        const rb::Bytes bytes(record, 240);
        rb::WriteInt32(bytes, 0, id);
        rb::WriteInt32(bytes, 8, systemId);
        rb::WriteInt32(bytes, 84, type);
        rb::WriteText(bytes, 12, 61, name);
        return record;
    }

    CObsDefList observations;
    CSysDefList systems;
};

TEST_F(DefinitionTreeTest, ModeZeroPutsObservationsUnderTheirSystems)
{
    // Systems 1 to 3 get one observation each and system 4 gets none, so a missing item can be
    // traced to the system's type or to its lack of observations.
    std::uint8_t* gnss = AddSystem(1, 11, "GNSS");
    AddSystem(2, 16, "Offsets");
    AddSystem(3, 18, "Clock");
    AddSystem(4, 1, "Idle echosounder");
    std::uint8_t* position = AddObservation(10, 1, 30, "Lat");
    std::uint8_t* offset = AddObservation(11, 2, 37, "dX");
    AddObservation(12, 3, 58, "Beat");

    Vyk::TreeSinkItems tree;
    InsertDefinitionTree(0, Vyk::kTreeRoot, tree, &observations, &systems, false);
    auto top = tree.Children(Vyk::kTreeRoot);
    // The time system is always left out, the echosounder has no observations.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0]->text, CString("GNSS"));
    // Systems and observations use separate image ranges: this one is 40 + 11 = 51, and the
    // observation below is 88 + 12 = 100. The 12 is an image number, not the observation's type,
    // which is 30.
    EXPECT_EQ(top[0]->image, 40 + 11);
    // The item carries the record's address, so a selected item leads straight back to its record.
    EXPECT_EQ(top[0]->data, reinterpret_cast<std::uintptr_t>(gnss));
    EXPECT_EQ(top[1]->text, CString("Offsets"));
    auto under = tree.Children(top[0]->handle);
    ASSERT_EQ(under.size(), 1u);
    EXPECT_EQ(under[0]->text, CString("Lat"));
    EXPECT_EQ(under[0]->image, 88 + 12);
    EXPECT_EQ(under[0]->selectedImage, 88 + 12);
    EXPECT_EQ(under[0]->data, reinterpret_cast<std::uintptr_t>(position));
    EXPECT_EQ(tree.Children(top[1]->handle)[0]->data, reinterpret_cast<std::uintptr_t>(offset));

    Vyk::TreeSinkItems hidden;
    // With the last argument true, the system of type 16 disappears together with its observation,
    // which leaves one of the two top items.
    InsertDefinitionTree(0, Vyk::kTreeRoot, hidden, &observations, &systems, true);
    ASSERT_EQ(hidden.GetChildCount(Vyk::kTreeRoot), 1);
    EXPECT_EQ(hidden.Children(Vyk::kTreeRoot)[0]->text, CString("GNSS"));
}

TEST_F(DefinitionTreeTest, ModeOneListsObservationsAndOtherModesNothing)
{
    AddSystem(1, 11, "GNSS");
    AddObservation(10, 1, 30, "Lat");
    // No system 9 exists. The flat mode must list the observation all the same, since it does not
    // hang items under systems.
    AddObservation(11, 9, 59, "Tide");

    Vyk::TreeSinkItems tree;
    // A parent other than the root shows that the items go where the caller asks.
    auto parent = tree.InsertItem(Vyk::kTreeRoot, "All", 0, 0, 0);
    InsertDefinitionTree(1, parent, tree, &observations, &systems, false);
    auto items = tree.Children(parent);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->text, CString("Tide"));
    EXPECT_EQ(items[1]->image, 88 + 31);

    // A fresh sink, with both lists still filled, shows that mode 2 itself inserts nothing.
    Vyk::TreeSinkItems none;
    InsertDefinitionTree(2, Vyk::kTreeRoot, none, &observations, &systems, false);
    EXPECT_TRUE(none.Items().empty());
}

} // namespace definition_texts_test
