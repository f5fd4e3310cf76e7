/*
 * Tests computation definitions from the bottom up: the settings record, one definition with its
 * entries and rules, the list of definitions, and the list stored in named buffers and files. A
 * definition does not own the objects, systems, observations and nodes it works on, so the
 * fixtures keep those lists and hand out pointers to them. An entry ties one observation record to
 * a state. The tests set states directly or let calls such as Use and Disable move them, and then
 * ask for the state of other observations that the rules should have changed. The storage tests
 * also cover surplus blocks, wider records and cut files.
 */
#include "projdb/computation/adj_def_list.h"
#include "projdb/computation/adjust_def.h"
#include "projdb/computation/adjust_records.h"

#include "core/list_sink.h"
#include "ipc/named_ipc_buffer.h"
#include "ipc/tests/ipc_test_support.h"
#include "platform/mfc/cfile.h"
#include "projdb/filter_defs.h"
#include "projdb/header_list.h"
#include "projdb/observation_type_defaults.h"
#include "projdb/record_bytes.h"
#include "projdb/tests/definition_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace computation_defs_test {

namespace rb = Vyk::RecordBytes;
using projdb_test::NodeRecord;
using projdb_test::ObjRecord;
using projdb_test::ObsRecord;
using projdb_test::Owned;
using projdb_test::SysRecord;

// ------------------------------------------------------------ records

TEST(ComputationSettings, NameIsCutTo49Characters)
{
    // The name is cut from 60 characters to 49. Priority -1 and level 2 are the defaults of new
    // settings, which the caller does not pass.
    sAdjustSettings settings;
    InitSettings(settings, 7, std::string(60, 'n').c_str());
    EXPECT_EQ(settings.Name(), std::string(49, 'n'));
    EXPECT_EQ(settings.Id(), 7);
    EXPECT_EQ(settings.Priority(), -1);
    EXPECT_EQ(settings.Level(), 2);
}

TEST(ComputationSettings, NormalisationFollowsThePriority)
{
    struct Case
    {
        int priority, level, wantLevel;
    };
    // A priority of 0 or more goes with level 0, so 3 turns level 2 into 0. A negative priority
    // rules level 0 out: it is raised to 1, while level 2 may stay.
    const Case cases[] = {{3, 2, 0}, {-2, 0, 1}, {-2, 2, 2}};
    for (const Case& c : cases) {
        sAdjustSettings settings;
        InitAdjustSettings(settings);
        settings.SetPriority(c.priority);
        settings.SetLevel(c.level);
        settings.SetTimeOut(3.0F); // below 5: none
        NormaliseSettings(settings);
        EXPECT_EQ(settings.Level(), c.wantLevel) << c.priority;
        EXPECT_EQ(settings.TimeOut(), 0.0F);
    }
}

TEST(ComputationSettings, ReferenceNodeNormalisation)
{
    sShortNodeDef node;
    InitShortNodeDef(node);
    rb::WriteInt32(node.bytes, sShortNodeDef::kId, 5);
    // X alone puts the node one equatorial earth radius from the centre, far enough out to count
    // as a position on the surface.
    rb::WriteDouble(node.bytes, sShortNodeDef::kX, 6378137.0);
    NormaliseReferencePosition(node);
    EXPECT_EQ(node.bytes[sShortNodeDef::kKind], 2);
    EXPECT_EQ(node.bytes[sShortNodeDef::kParameter], 0); // on the earth's surface

    sShortNodeDef origin;
    InitShortNodeDef(origin);
    // Without a position written to it the node gets parameter 25 instead of 0, and it carries id
    // 10000 and object id -2.
    NormaliseReferencePosition(origin);
    EXPECT_EQ(origin.bytes[sShortNodeDef::kParameter], 25);
    EXPECT_EQ(origin.Id(), 10000);
    EXPECT_EQ(rb::ReadInt32(origin.bytes, sShortNodeDef::kObjectId), -2);
}

TEST(ComputationSettings, CompareNamesTheKindOfDifference)
{
    sAdjustSettings a;
    InitSettings(a, 1, "Main");
    // Each check starts again from a copy of a, so that a single field differs at a time and the
    // result can be traced to it.
    sAdjustSettings b = a;
    EXPECT_EQ(CompareSettings(a, b), 0);
    // A difference in the settings' own fields gives 999, and one in the coordinates of the
    // reference node gives 888.
    rb::WriteFloat(b.bytes, sAdjustSettings::kTimeOut2, 10.0F);
    EXPECT_EQ(CompareSettings(a, b), 999);
    b = a;
    rb::WriteDouble(b.bytes, sAdjustSettings::kReferenceNode + sShortNodeDef::kZ, 1.0);
    EXPECT_EQ(CompareSettings(a, b), 888);
    b = a;
    // The code of the reference node takes no part in the comparison, so records differing only
    // there are equal.
    rb::WriteInt32(b.bytes, sAdjustSettings::kReferenceNode + sShortNodeDef::kCode, 4);
    EXPECT_EQ(CompareSettings(a, b), 0);
    // Differing names give an order instead of a fixed number: "Main" sorts before "Other", hence
    // a negative result.
    InitSettings(b, 1, "Other");
    EXPECT_LT(CompareSettings(a, b), 0);
}

// ------------------------------------------------------------ a setup

// A survey setup with its definition lists and one computation definition
// working on them.
class ComputationSetup : public ::testing::Test
{
protected:
    // The definition keeps the addresses of these lists, so records added later by the tests are
    // visible to it. The headers are not in the context; BuildNodeLinkMap gets them as an
    // argument.
    ComputationSetup() { definition.SetContext(&objects, &systems, &observations, &nodes, &filters, nullptr); }

    void AddObject(int id, int type) { objects.AppendCopy(ObjRecord(id, type).data()); }
    void AddSystem(int id, int type) { systems.AppendCopy(SysRecord(id, type).data()); }
    // Node numbers equal the ids.
    void AddNode(int id, int type, int objectId) { nodes.AppendCopy(NodeRecord(id, id, type, objectId).data()); }
    // Returns the record inside the list, not the local copy. This pointer is what the definition
    // looks entries up by, so the tests keep it to ask for states. A `to` of 0 stands for an
    // observation with one node.
    std::uint8_t* AddObs(int id, int systemId, int type, int from, int to = 0)
    {
        return observations.AppendCopy(ObsRecord(id, systemId, type, from, to).data());
    }
    // An entry put straight into a state, without the rules.
    sAdjObsEntry* Entry(std::uint8_t* observation, int state)
    {
        // The entry has to exist before FindEntry can return it. Setting the state on the entry
        // itself leaves the other entries alone, which Use or Disable might not.
        definition.EnsureEntry(observation);
        sAdjObsEntry* entry = definition.FindEntry(observation);
        entry->SetState(state);
        return entry;
    }
    void AddNodeLink(int firstNumber, int secondNumber)
    {
        // A node link is a 112-byte header record of type 230 that starts with the two node
        // numbers. It names nodes, and the objects follow from them.
        std::vector<std::uint8_t> record(112, 0);
        rb::WriteInt32(record, 0, firstNumber);
        rb::WriteInt32(record, 4, secondNumber);
        headers.AddRecord(230, 112, record.data(), -1);
    }

    // The lists are declared before the definition, so they are destroyed after it and its
    // pointers stay valid for its whole life.
    Owned<CObjDefList> objects;
    Owned<CSysDefList> systems;
    Owned<CObsDefList> observations;
    Owned<CNodeDefList> nodes;
    Owned<CFiltDefList> filters;
    CHdrList headers;
    CAdjustDef definition{1, "Main"};
};

TEST_F(ComputationSetup, AssignmentCopiesSettingsAndEntriesOnly)
{
    AddObject(1, 0);
    AddNode(11, 4, 1);
    Entry(AddObs(100, 1, 20, 11), 0);
    CAdjustDef copy;
    // The copy points to the same observation records but has no context: its lists are null until
    // SetContext is called on it.
    copy = definition;
    EXPECT_EQ(copy.GetEntryCount(), 1);
    EXPECT_EQ(copy.GetEntryAt(0)->observation, definition.GetEntryAt(0)->observation);
    EXPECT_EQ(copy.CompareSettings(definition), 0);
    EXPECT_EQ(copy.Compare(definition), 0);
    EXPECT_EQ(copy.Objects(), nullptr);
    EXPECT_EQ(copy.Nodes(), nullptr);
}

// ------------------------------------------------------------ links and heights

TEST_F(ComputationSetup, FourPseudoRangesGiveAHeight)
{
    AddObject(1, 0);
    AddNode(11, 4, 1);
    // Three ranges from three systems to one node are not enough for a height; the fourth, added
    // below, makes the difference.
    for (int i = 0; i < 3; ++i) {
        AddSystem(1 + i, 11);
        Entry(AddObs(100 + i, 1 + i, 20, 11), 0);
    }
    EXPECT_FALSE(definition.HasHeightSource(1, &nodes, -1, nullptr, nullptr));
    AddSystem(4, 11);
    Entry(AddObs(103, 4, 20, 11), 0);
    int count = 0;
    int observation = 0;
    EXPECT_TRUE(definition.HasHeightSource(1, &nodes, -1, &count, &observation));
    // The four ranges together are one source, so the count is 1 and not 4. It is reported under
    // the first of them, observation 100.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(observation, 100);
}

TEST_F(ComputationSetup, AFixedNodeOnTheObjectGivesAHeight)
{
    AddObject(1, 0);
    AddNode(11, 2, 1); // fixed
    AddNode(12, 4, 2);
    // The observation joins the fixed node on object 1 with a node on object 2. Only the object
    // that carries the fixed node gets the height; it does not pass over to the other end.
    Entry(AddObs(100, 1, 1, 11, 12), 0);
    EXPECT_TRUE(definition.HasHeightSource(1, &nodes, -1, nullptr, nullptr));
    EXPECT_FALSE(definition.HasHeightSource(2, &nodes, -1, nullptr, nullptr));
}

TEST_F(ComputationSetup, UseSystemWithoutHeightsPrefersTheHeightAiding)
{
    AddObject(1, 0);
    AddNode(11, 4, 1);
    AddSystem(5, 11);
    std::uint8_t* height = AddObs(100, 5, 32, 11);
    std::uint8_t* aiding = AddObs(101, 5, 40, 11);
    // -1 says that neither of the two height observations of the system is in use yet.
    ASSERT_EQ(definition.GetHeightMode(5), -1);
    // The system has a height (type 32) and a height aiding (type 40). With false as the last
    // argument the aiding is used and the height is disabled.
    definition.UseSystem(systems.GetRecordAt(0), false);
    EXPECT_TRUE(definition.IsDisabled(height));
    EXPECT_TRUE(definition.IsUsed(aiding));
}

TEST_F(ComputationSetup, NodeLinkMaps)
{
    AddObject(1, 0);
    AddObject(2, 0);
    AddObject(3, 1); // a streamer
    AddNode(11, 4, 1);
    AddNode(12, 4, 1);
    AddNode(21, 4, 2);
    AddNode(31, 4, 3);
    AddSystem(9, 11);
    for (const int node : {11, 21, 31})
        Entry(AddObs(100 + node, 9, 20, node), 0);
    AddNodeLink(11, 12); // one object: nothing
    AddNodeLink(11, 21);
    // Here object 1 is at the second end of the link. It still counts as linked to object 3, so
    // the order of the two nodes does not matter.
    AddNodeLink(31, 11);

    ObjectLinkMap map;
    // With the last argument false the streamer, object 3, is left out although a link to it
    // exists. With true it joins the map.
    ASSERT_TRUE(definition.BuildNodeLinkMap(map, 1, &objects, &nodes, &headers, false, false));
    EXPECT_EQ(map, (ObjectLinkMap{{2, -1}}));
    ASSERT_TRUE(definition.BuildNodeLinkMap(map, 1, &objects, &nodes, &headers, false, true));
    EXPECT_EQ(map, (ObjectLinkMap{{2, -1}, {3, -1}}));

    // The recursive map reaches the objects behind the linked ones.
    ASSERT_TRUE(definition.BuildNodeLinkMap(map, 2, &objects, &nodes, &headers, true, true));
    // From object 2 the link 11-21 leads to object 1, and only from there the link 31-11 leads on
    // to object 3.
    EXPECT_EQ(map.count(1), 1u);
    EXPECT_EQ(map.count(3), 1u);

    // Negative ids are refused before the map is touched: the entry put in beforehand is still
    // there and nothing is added.
    for (const int start : {-1, -2}) {
        ObjectLinkMap kept{{7, 1}};
        EXPECT_FALSE(definition.BuildNodeLinkMap(kept, start, &objects, &nodes, &headers, true, true));
        EXPECT_EQ(kept, (ObjectLinkMap{{7, 1}}));
    }
}

TEST_F(ComputationSetup, VerticalLinkCycleEnds)
{
    // Objects 1, 2 and 3 get the nodes 11, 21 and 31. The three links below join them in a ring,
    // 1-2, 2-3 and 3-1.
    for (int object = 1; object <= 3; ++object) {
        AddObject(object, 0);
        AddNode(10 * object + 1, 4, object);
    }
    AddSystem(5, 2);
    Entry(AddObs(100, 5, 45, 11, 21), 0);
    Entry(AddObs(101, 5, 45, 21, 31), 0);
    Entry(AddObs(102, 5, 45, 31, 11), 0);
    int flag = 0;
    // No object in the ring has a height. The walk must notice objects it has already been to, or
    // it would go round without end and this call would never return.
    EXPECT_FALSE(definition.HasHeightSourceViaLinks(1, &objects, &nodes, nullptr, true, true, -1, nullptr, &flag));
    // A height at the far end of the cycle is found through the links.
    AddSystem(6, 11);
    Entry(AddObs(103, 6, 32, 31), 0);
    EXPECT_TRUE(definition.HasHeightSourceViaLinks(1, &objects, &nodes, nullptr, true, true, -1, nullptr, &flag));
    EXPECT_GT(flag, 0);
}

// ------------------------------------------------------------ entry rules

TEST_F(ComputationSetup, ModeWordsAreNormalisedOnAdding)
{
    AddNode(11, 4, 1);
    auto* latitude = new sAdjObsEntry;
    InitAdjObsEntryFrom(*latitude, AddObs(100, 1, 30, 11), true);
    // 0x35 is 0x20 + 0x10 + 0x04 + 0x01. Adding the entry clears 0x10 and 0x04 for a latitude,
    // which leaves 0x21.
    latitude->SetMode(0x35);
    ASSERT_TRUE(definition.AddEntry(latitude));
    EXPECT_EQ(latitude->Mode(), 0x21u);

    // For an aiding the a priori value in the observation decides on the lowest bit: 0.0 gives
    // 0x21, and 0.5 gives 0x20.
    for (const double aPriori : {0.0, 0.5}) {
        std::uint8_t* observation = AddObs(aPriori == 0.0 ? 101 : 102, 1, 40, 11);
        rb::WriteDouble({observation, 240}, 160, aPriori);
        auto* aiding = new sAdjObsEntry;
        InitAdjObsEntryFrom(*aiding, observation, true);
        ASSERT_TRUE(definition.AddEntry(aiding));
        EXPECT_EQ(aiding->Mode(), aPriori == 0.0 ? 0x21u : 0x20u);
    }

    // An observation can have one entry per definition, so a second one for 100 is refused.
    // AddEntry takes the entry over only when it returns true; after a refusal it still belongs to
    // the caller, which has to delete it.
    auto* duplicate = new sAdjObsEntry;
    InitAdjObsEntryFrom(*duplicate, observations.FindObservation(100), true);
    EXPECT_FALSE(definition.AddEntry(duplicate));
    delete duplicate;
}

TEST_F(ComputationSetup, UseOfAUsedObservationDoesNotPropagate)
{
    AddObject(1, 0);
    AddNode(11, 4, 1);
    AddNode(12, 4, 1);
    AddSystem(5, 11);
    std::uint8_t* gps = AddObs(100, 5, 20, 11);
    std::uint8_t* offset = AddObs(101, 6, 37, 11, 12);
    Entry(gps, 0);
    Entry(offset, 2);
    // The observation is already in use, so the call changes nothing and the rules for the object
    // do not run: the offset stays disabled. Only the change from disabled to used below brings it
    // in.
    definition.Use(gps);
    EXPECT_TRUE(definition.IsDisabled(offset));
    definition.Disable(gps);
    definition.Use(gps); // now the offsets of the object follow
    EXPECT_TRUE(definition.IsUsed(offset));
}

TEST_F(ComputationSetup, UsblAndOffsetTakeTurns)
{
    AddObject(1, 0);
    AddNode(11, 4, 1);
    AddNode(12, 4, 1);
    AddSystem(5, 2);
    AddSystem(6, 16);
    std::uint8_t* dz = AddObs(100, 5, 45, 11, 12);
    std::uint8_t* offsetZ = AddObs(101, 6, 39, 11, 12);
    definition.EnsureEntry(dz);
    definition.EnsureEntry(offsetZ);
    // Both observations give the same vertical distance between nodes 11 and 12, so only one is
    // used at a time. The other goes to standby, not to disabled, and that is why it comes back by
    // itself once dz is disabled.
    definition.Use(dz);
    EXPECT_TRUE(definition.IsStandby(offsetZ));
    definition.Disable(dz);
    EXPECT_TRUE(definition.IsUsed(offsetZ));
}

TEST_F(ComputationSetup, DisablingAnObjectTakesItsUsblSystem)
{
    AddObject(1, 0);
    AddObject(2, 3);
    AddNode(11, 4, 1);
    AddNode(21, 4, 2);
    AddNode(22, 4, 2);
    AddSystem(5, 2);
    std::vector<std::uint8_t*> usbl;
    for (int type = 43; type <= 45; ++type)
        usbl.push_back(AddObs(100 + type, 5, type, 11, 21));
    // Both nodes of this observation are on object 2, so it can only be disabled through system 5,
    // which it shares with the others.
    usbl.push_back(AddObs(150, 5, 43, 22, 21)); // not from the object
    for (std::uint8_t* o : usbl)
        Entry(o, 0);
    // One observation from a node of object 1 is enough to take the whole system out, including
    // observation 150.
    definition.DisableObject(1);
    for (std::uint8_t* o : usbl)
        EXPECT_TRUE(definition.IsDisabled(o));
}

TEST_F(ComputationSetup, BuildEntriesKeepsAPositionPairDisabled)
{
    AddNode(11, 4, 1);
    std::uint8_t* latitude = AddObs(50, 1, 30, 11);
    std::uint8_t* longitude = AddObs(51, 1, 31, 11);
    // Latitude and longitude of one node belong together. Building the entries leaves both
    // disabled, so neither is used without the other.
    definition.BuildEntries(nullptr);
    EXPECT_TRUE(definition.IsDisabled(latitude));
    EXPECT_TRUE(definition.IsDisabled(longitude));
}

TEST_F(ComputationSetup, TypeTimeOuts)
{
    AddNode(11, 4, 1);
    int id = 100;
    // The third entry has a time-out of 0, which means that it has none.
    for (const float timeOut : {5.0F, 10.0F, 0.0F})
        Entry(AddObs(id++, 1, 32, 11), 0)->SetTimeOut(timeOut);
    // The entry without a time-out is passed over, so the smallest is 5 and not 0.
    EXPECT_EQ(definition.GetMinTypeTimeOut(32, false, false), 5.0F);
    EXPECT_EQ(definition.GetMaxTypeTimeOut(32, false, false), 10.0F);
    // With the first flag set, an entry without a time-out outweighs all the others, so the
    // largest is 0 and not 10.
    EXPECT_EQ(definition.GetMaxTypeTimeOut(32, true, false), 0.0F);
    // There is no entry of type 40, so the default of the type is returned.
    EXPECT_EQ(definition.GetMinTypeTimeOut(40, false, false), static_cast<float>(GetDefaultObservationTimeout(40)));
}

// ------------------------------------------------------------ the list

// A list of definitions with ids, levels and priorities.
void AddDefinitions(CAdjDefList& list, const std::vector<std::array<int, 3>>& defs)
{
    for (const auto& [id, level, priority] : defs) {
        auto* d = new CAdjustDef(id, ("Computation " + std::to_string(id)).c_str());
        // Level and priority are set as given, without normalising, so that tests can build lists
        // with clashing or damaged values.
        d->Settings().SetLevel(level);
        d->Settings().SetPriority(priority);
        // The list takes the definition over; nothing here deletes it.
        list.Append(d);
    }
}

TEST(ComputationList, LookupsAndIds)
{
    CAdjDefList list;
    AddDefinitions(list, {{1, 0, 0}, {2, 0, 1}, {4, 1, -2}});
    EXPECT_EQ(list.IndexOf(3), -1);
    // Id 0 is no definition's id and stands for the first one, unlike the missing id 3, which
    // gives -1.
    EXPECT_EQ(list.IndexOf(0), 0);
    EXPECT_EQ(list.IndexOf(4), 2);
    // The lowest gap is filled, so the next id is 3 and not 5.
    EXPECT_EQ(list.NextFreeId(), 3);
    EXPECT_EQ(list.GetMaxPriority(0), 1);
    // Priorities count by their size without the sign, and level -1 covers all levels: -2 of
    // definition 4 gives 2. Level 0 alone has a largest priority of 1.
    EXPECT_EQ(list.GetMaxPriority(-1), 2);
    // Priority 2 exists only at level 1, so a search in level 0 finds nothing.
    EXPECT_EQ(list.GetIdByPriority(2, 0), -1);
    EXPECT_EQ(list.GetNameById(2), CString("Computation 2"));

    Vyk::ListSinkItems combo;
    // An extra item with data 0 stands before the three definitions, which makes 4 and puts
    // definition 2 at index 2. The other items carry the pointer to their definition as data.
    EXPECT_EQ(list.FillComputationCombo(combo, 2, true), 4);
    EXPECT_EQ(combo.Selection(), 2);
    EXPECT_EQ(combo.Items()[0].data, 0u);
    EXPECT_EQ(combo.Items()[2].data, reinterpret_cast<std::uintptr_t>(list.FindById(2)));
}

TEST(ComputationList, NormalisePrioritiesEnablesTheFirst)
{
    CAdjDefList list;
    AddDefinitions(list, {{1, 1, -1}, {2, 2, -1}});
    // No definition is at level 0, so the first is moved there with priority 0. The second keeps
    // its negative priority.
    list.NormalisePriorities();
    EXPECT_EQ(list.GetAt(0)->Settings().Level(), 0);
    EXPECT_EQ(list.GetAt(0)->Settings().Priority(), 0);
    EXPECT_EQ(list.GetAt(1)->Settings().Priority(), -1);
    EXPECT_EQ(list.GetVersion(), 5);
}

// Priorities at the ends of the stored range come from damaged files: they
// are found, counted and numbered on without leaving the range.
TEST(ComputationList, PrioritiesAtTheEndsOfTheRange)
{
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    constexpr int kMin = std::numeric_limits<std::int32_t>::min();
    {
        CAdjDefList list;
        AddDefinitions(list, {{1, 0, kMin}, {2, 1, -1}});
        // The size of kMin is one more than an int32 can hold, so it counts as kMax, and the
        // search by kMax below finds the same definition.
        EXPECT_EQ(list.GetMaxPriority(0), kMax);
        EXPECT_EQ(list.GetIdByPriority(kMax, 0), 1);
    }
    {
        CAdjDefList list;
        AddDefinitions(list, {{1, 0, kMax}, {2, 1, -1}, {3, 2, -1}});
        list.NormalisePriorities();
        std::vector<int> priorities;
        for (int i = 0; i < list.GetCount(); ++i)
            priorities.push_back(list.GetAt(i)->Settings().Priority());
        // The one enabled definition is numbered from 0 whatever it had before. The disabled ones
        // get the negative of their place, -1 and -2, although both came with -1.
        EXPECT_EQ(priorities, (std::vector<int>{0, -1, -2}));
        EXPECT_EQ(list.GetVersion(), 5);
    }
}

TEST(ComputationList, SortKeepsDefinitionsThatClaimOneSlot)
{
    CAdjDefList list;
    // Definitions 1 and 2 both claim priority 1, and nobody has 0.
    AddDefinitions(list, {{1, 0, 1}, {2, 0, 1}, {3, 1, -5}});
    std::vector<CAdjustDef*> sorted;
    // Returns 2, the number of definitions at level 0, which come first in the result.
    EXPECT_EQ(list.SortByPriority(sorted), 2);
    ASSERT_EQ(sorted.size(), 3u);
    std::vector<int> priorities;
    for (const CAdjustDef* d : sorted)
        priorities.push_back(d->Settings().Priority());
    // Sorting also writes new priorities into the definitions: 0 and 1 for the two that clashed,
    // and -2 for the disabled one at index 2, replacing its -5. No definition is lost over the
    // shared slot.
    EXPECT_EQ(priorities, (std::vector<int>{0, 1, -2}));
    EXPECT_EQ(sorted[0]->GetId(), 2);
    EXPECT_EQ(sorted[1]->GetId(), 1);
}

TEST(ComputationList, FixedNodesDefinition)
{
    CAdjDefList list;
    Owned<CNodeDefList> nodes;
    Owned<CObsDefList> observations;
    nodes.AppendCopy(NodeRecord(11, 11, 4, 1).data());
    // A node of type 4 is not fixed, so there is nothing to define. That is still a success, and
    // the list stays empty.
    EXPECT_TRUE(list.AddFixedNodesDefinition(&nodes, &observations));
    EXPECT_TRUE(list.IsEmpty());
    nodes.AppendCopy(NodeRecord(12, 12, 2, 1).data());
    EXPECT_TRUE(list.AddFixedNodesDefinition(&nodes, &observations));
    ASSERT_EQ(list.GetCount(), 1);
    // The added definition has the id -1, away from the ids of ordinary definitions. Its entry is
    // in use (state 0), and the observation it needs is appended to the caller's list.
    EXPECT_EQ(list.GetAt(0)->GetId(), -1);
    EXPECT_EQ(list.GetAt(0)->GetEntryAt(0)->State(), 0);
    EXPECT_EQ(observations.GetCount(), 1);
}

class ComputationListBuffer : public Vyk::testing::FreshNamespace
{
protected:
    // `count` blocks of 176-byte records, the settings of definition `id` in
    // block `settingsBlock`.
    static void AddSettingsBlocks(CNamedIpcBuffer& buffer, int count)
    {
        for (int i = 0; i < count; ++i) {
            // The block ids alternate between 16 and 18 as in a buffer of settings and entries,
            // but all blocks hold settings here, so that the id loaded tells which block was read.
            const int ids[] = {i % 2 == 0 ? 16 : 18};
            const UINT sizes[] = {176};
            ASSERT_GT(buffer.AddBlocks(1, ids, sizes, sizes), 0);
            sAdjustSettings settings;
            InitSettings(settings, i + 1, "Stored");
            // WriteRecord numbers blocks and records from 1, so i + 1 is both the block and the id
            // of the definition in it.
            ASSERT_NE(buffer.WriteRecord(i + 1, 1, settings.bytes.data()), 0);
        }
    }
};

TEST_F(ComputationListBuffer, PairsFromTheFirstBlock)
{
    // Loading starts at block 22 and takes blocks in pairs, settings then entries. With 23 blocks
    // the pair 22 and 23 gives one definition. With 24 the last block has no partner and is
    // ignored, and with 21 there is nothing to start from.
    const std::pair<int, int> cases[] = {{23, 1}, {24, 1}, {21, 0}};
    for (const auto& [blocks, definitions] : cases) {
        CNamedIpcBuffer buffer(("SETTINGS" + std::to_string(blocks)).c_str(), 1);
        ASSERT_TRUE(buffer.Lock());
        AddSettingsBlocks(buffer, blocks);
        CAdjDefList list;
        EXPECT_TRUE(list.LoadFromIpcBuffer(buffer, 22, nullptr, nullptr));
        EXPECT_EQ(list.GetCount(), definitions) << blocks;
        if (definitions == 1) {
            // Block 22 has the block id 18 and is still read as settings: the place in the pair
            // decides, not the id.
            EXPECT_EQ(list.GetAt(0)->GetId(), 22);
            EXPECT_EQ(list.GetAt(0)->GetEntryCount(), 0);
            EXPECT_EQ(list.GetVersion(), 6);
        }
        buffer.Unlock();
    }
}

TEST_F(ComputationListBuffer, WiderRecordsAreCutToTheirLayouts)
{
    Owned<CObsDefList> observations;
    observations.AppendCopy(ObsRecord(100, 5, 32, 11).data());
    CNamedIpcBuffer buffer("WIDE", 1);
    ASSERT_TRUE(buffer.Lock());
    const int ids[] = {16, 18};
    const UINT sizes[] = {200, 2 * 100};
    const UINT recordSizes[] = {200, 100};
    ASSERT_EQ(buffer.AddBlocks(2, ids, sizes, recordSizes), 2);
    // The bytes behind the known layout are filled with 0x7F, so anything read from there would
    // show up.
    std::vector<std::uint8_t> settings(200, 0x7F);
    sAdjustSettings stored;
    InitSettings(stored, 9, "Wide");
    std::copy(stored.bytes.begin(), stored.bytes.end(), settings.begin());
    ASSERT_NE(buffer.WriteRecord(1, 1, settings.data()), 0);
    for (const int observationId : {100, 555}) { // 555 is unknown: skipped
        std::vector<std::uint8_t> entry(100, 0);
        rb::WriteInt32(entry, 32, observationId);
        ASSERT_NE(buffer.WriteRecord(2, observationId == 100 ? 1 : 2, entry.data()), 0);
    }
    // The blocks are numbered from 0 here but from 1 in WriteRecord, so this is the block with the
    // two entries.
    buffer.Buffer().SetRecordCount(1, 2);
    CAdjDefList list;
    EXPECT_TRUE(list.LoadFromIpcBuffer(buffer, 1, &observations, nullptr));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->Settings().Name(), "Wide");
    EXPECT_EQ(list.GetAt(0)->GetEntryCount(), 1);
    buffer.Unlock();
}

TEST_F(ComputationListBuffer, PrioritySearchTriesTheFirstOfEachPriority)
{
    CAdjDefList list;
    // Definitions 1 and 2 share priority 0 at level 0, and the results stored below are for 2 and
    // 3 only.
    AddDefinitions(list, {{1, 0, 0}, {2, 0, 0}, {3, 1, 0}});
    CNamedIpcBuffer results("RESULTS", 1);
    ASSERT_TRUE(results.Lock());
    for (const int id : {2, 3}) {
        const int ids[] = {1, 2};
        const UINT sizes[] = {40, 496};
        // Each definition gets a pair of blocks, a header with its id and a block of node results.
        // AddBlocks returns the number of blocks so far, so the pairs are 1 and 2, then 3 and 4,
        // with the header at total - 1.
        const int total = results.AddBlocks(2, ids, sizes, sizes);
        ASSERT_GT(total, 0);
        sResultBlockHeader header;
        rb::WriteInt32(header.bytes, 32, id);
        ASSERT_NE(results.WriteRecord(total - 1, 1, header.bytes.data()), 0);
        sFiltNodeResult result;
        InitResultRecord(result);
        result.SetNodeId(100);
        result.SetStatus(0);
        ASSERT_NE(results.WriteRecord(total, 1, result.bytes.data()), 0);
        results.Buffer().SetRecordCount(static_cast<std::uint32_t>(total - 1), 1);
    }
    // Only the first definition of priority 0 is tried. That is definition 1, which has no
    // results; definition 2 has some but is not looked at.
    EXPECT_EQ(list.FindAdjustDef(&results, 100, nullptr, nullptr, 1), nullptr);
    // The search goes by the priorities there are, not through every number
    // up to the largest.
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    CAdjDefList far;
    AddDefinitions(far, {{1, 0, 7}, {2, 0, kMax}});
    EXPECT_EQ(far.FindAdjustDef(&results, 100, nullptr, nullptr, 1), far.FindById(2));
    CAdjDefList none;
    AddDefinitions(none, {{1, 0, kMax}});
    EXPECT_EQ(none.FindAdjustDef(&results, 100, nullptr, nullptr, 1), nullptr);
    // Asking by id goes past the priorities, so definition 2 is found here.
    EXPECT_EQ(list.FindAdjustDefById(&results, 2, 100, nullptr, nullptr, 1), list.FindById(2));
    sFiltNodeResult out;
    EXPECT_FALSE(list.FindAdjustDefResult(&results, 100, out, 1));
    // When nothing is found the record still has a status, 2, which differs from the 0 of the
    // stored results.
    EXPECT_EQ(out.Status(), 2);
    results.Unlock();
}

TEST_F(ComputationListBuffer, SavedListLoadsEqualInAnotherProcess)
{
    Owned<CObsDefList> observations;
    Owned<CNodeDefList> nodes;
    nodes.AppendCopy(NodeRecord(11, 11, 4, 1).data());
    nodes.AppendCopy(NodeRecord(12, 12, 4, 1).data());
    observations.AppendCopy(ObsRecord(100, 5, 45, 11, 12).data());
    observations.AppendCopy(ObsRecord(101, 5, 30, 11).data());
    CAdjDefList list;
    AddDefinitions(list, {{1, 0, 0}, {2, 1, -1}});
    for (int i = 0; i < 2; ++i)
        for (POSITION position = observations.GetHeadPosition(); position != nullptr;) {
            auto* entry = new sAdjObsEntry;
            std::uint8_t* observation = observations.GetNextRecord(position);
            InitAdjObsEntryFrom(*entry, observation, true);
            // The entry needs pointers to its nodes besides the observation. The numbers of the
            // two nodes are at 76 and 80 in the 240-byte observation record.
            entry->fromNode = nodes.FindNode(rb::ReadInt32({observation, 240}, 76));
            entry->toNode = nodes.FindNode(rb::ReadInt32({observation, 240}, 80));
            ASSERT_TRUE(list.GetAt(i)->AddEntry(entry));
        }
    CNamedIpcBuffer buffer("ADJ", 1);
    ASSERT_TRUE(buffer.Lock());
    ASSERT_TRUE(list.SaveToIpcBuffer(buffer));
    // Unlocked before the fork, as the child has to take the lock itself.
    buffer.Unlock();

    // A failed expectation in the child would not reach this process, so the child reports by its
    // exit code: 10 for no lock, 11 for wrong counts and 12 for a difference. The fork gives it
    // its own copy of the lists, so it can compare the loaded list with the saved one.
    const pid_t child = Vyk::testing::Fork([&]() {
        CNamedIpcBuffer reader("ADJ", 0);
        if (!reader.Lock())
            return 10;
        CAdjDefList back;
        back.LoadFromIpcBuffer(reader, 1, &observations, &nodes);
        reader.Unlock();
        if (back.GetCount() != 2 || back.GetAt(0)->GetEntryCount() != 2)
            return 11;
        return back.Compare(list) == 0 ? 0 : 12;
    });
    EXPECT_EQ(Vyk::testing::Join(child), 0);
}

class ComputationListFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time from sharing a
        // file.
        m_path = std::filesystem::temp_directory_path() /
                 ("adj_defs_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        observations.AppendCopy(ObsRecord(100, 5, 32, 11).data());
        nodes.AppendCopy(NodeRecord(11, 11, 4, 1).data());
    }
    void TearDown() override { std::filesystem::remove(m_path); }
    void Write(const std::vector<std::uint8_t>& bytes)
    {
        // The file is closed when this object goes out of scope, before Load opens the same path.
        CFile file(m_path.c_str(), CFile::modeCreate | CFile::modeWrite);
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    bool Load(CAdjDefList& list)
    {
        CFile file(m_path.c_str(), CFile::modeRead);
        return list.LoadRecords(file, &nodes, &observations, true);
    }

    std::filesystem::path m_path;
    Owned<CObsDefList> observations;
    Owned<CNodeDefList> nodes;
};

TEST_F(ComputationListFile, VersionThreeEntryGetsTheDefaultTimeOut)
{
    // Version 3, then the number of definitions as four bytes, lowest first. The settings, the
    // number of entries and the entries follow.
    std::vector<std::uint8_t> bytes{3, 1, 0, 0, 0};
    sAdjustSettings settings;
    InitSettings(settings, 1, "Old");
    bytes.insert(bytes.end(), settings.bytes.begin(), settings.bytes.end());
    bytes.insert(bytes.end(), {1, 0, 0, 0});
    // Apart from the observation id at 32 the old 80-byte entry is all zeros. The 5.0 expected
    // below is therefore not stored in it and has to come from the type of observation 100.
    std::vector<std::uint8_t> entry(80, 0);
    rb::WriteInt32(entry, 32, 100);
    bytes.insert(bytes.end(), entry.begin(), entry.end());
    Write(bytes);
    CAdjDefList list;
    ASSERT_TRUE(Load(list));
    ASSERT_EQ(list.GetCount(), 1);
    ASSERT_EQ(list.GetAt(0)->GetEntryCount(), 1);
    EXPECT_EQ(list.GetAt(0)->GetEntryAt(0)->TimeOut(), 5.0F);
}

TEST_F(ComputationListFile, RoundTripAndShortData)
{
    CAdjDefList list;
    AddDefinitions(list, {{1, 0, 0}, {2, 0, 1}});
    auto* entry = new sAdjObsEntry;
    InitAdjObsEntryFrom(*entry, observations.GetRecordAt(0), true);
    entry->fromNode = nodes.GetRecordAt(0);
    // The entry goes into the second definition, so the file ends with it and the cut below cannot
    // reach the first.
    ASSERT_TRUE(list.GetAt(1)->AddEntry(entry));
    for (int i = 0; i < 2; ++i)
        NormaliseSettings(list.GetAt(i)->Settings()); // as the loader does
    {
        CFile file(m_path.c_str(), CFile::modeCreate | CFile::modeWrite);
        list.SaveRecords(file);
    }
    CAdjDefList back;
    ASSERT_TRUE(Load(back));
    EXPECT_EQ(back.Compare(list), 0);

    // Cut inside the second definition: the first stays.
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(m_path));
    {
        CFile file(m_path.c_str(), CFile::modeRead);
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    // Leaves the last 40 bytes out, which makes the data of definition 2 incomplete.
    bytes.resize(bytes.size() - 40);
    Write(bytes);
    CAdjDefList cut;
    // False does not mean that the list is empty: definitions read completely before the cut are
    // kept, and the incomplete one is dropped.
    EXPECT_FALSE(Load(cut));
    EXPECT_EQ(cut.GetCount(), 1);
}

} // namespace computation_defs_test
