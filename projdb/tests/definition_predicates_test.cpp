/*
 * Checks the predicates that sort raw observation, object, system and node records into groups by
 * the integers and doubles at fixed byte offsets. A test starts from zeroed bytes, writes just the
 * fields a predicate depends on, and passes the raw pointer, so the remaining fields count as
 * zero. Steps within a test build on each other: a record is changed in place and asked again, so
 * the order of writes and expectations matters. Null pointers are passed too, and their expected
 * answers differ between predicates.
 */
#include "projdb/definition_predicates.h"

#include "projdb/definition_records.h"
#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"

#include <gtest/gtest.h>

#include <array>

namespace definition_predicates_test {

namespace rb = Vyk::RecordBytes;

// A 240-byte record with the type at 84, the to-node at 80 and the link at 4. data() points into
// the object itself, so a temporary serves for one call but its pointer must not be kept.
struct Observation
{
    std::array<std::uint8_t, 240> bytes{};
    Observation(int type, int to, int link = 0)
    {
        rb::WriteInt32(rb::Bytes(bytes), 84, type);
        rb::WriteInt32(rb::Bytes(bytes), 80, to);
        rb::WriteInt32(rb::Bytes(bytes), 4, link);
    }
    const std::uint8_t* data() const { return bytes.data(); }
};

TEST(DefinitionPredicates, ObservationsThatDependOnToNodeAndLink)
{
    // A bearing positions a node only when it points at one; a range always.
    EXPECT_FALSE(IsPositioningObservation(Observation(11, 0).data()));
    EXPECT_TRUE(IsPositioningObservation(Observation(11, 5).data()));
    EXPECT_TRUE(IsPositioningObservation(Observation(1, 0).data()));
    EXPECT_TRUE(IsPositioningObservation(Observation(1, 5).data()));

    // A course counts for the computation without a to-node, an angle only with one.
    EXPECT_TRUE(IsComputationObservation(Observation(57, 0).data()));
    EXPECT_FALSE(IsComputationObservation(Observation(57, 3).data()));
    EXPECT_FALSE(IsComputationObservation(Observation(8, 0).data()));
    EXPECT_TRUE(IsComputationObservation(Observation(8, 3).data()));
    // 41 and 42 lie between the groups 37-40 and 43-48 and are not used.
    EXPECT_FALSE(IsComputationObservation(Observation(41, 0).data()));
    EXPECT_FALSE(IsComputationObservation(Observation(42, 3).data()));

    // One field varies per row: link 0 fails, link 1 passes, and a to-node of 4 fails again
    // despite link 1. Both conditions are needed.
    EXPECT_FALSE(IsOwnSpeedObservation(Observation(56, 0, 0).data()));
    EXPECT_TRUE(IsOwnSpeedObservation(Observation(56, 0, 1).data()));
    EXPECT_FALSE(IsOwnSpeedObservation(Observation(56, 4, 1).data()));

    // Linkless means a negative link, not a zero one: -1 passes while 0 and 2 fail. A freshly
    // zeroed record is therefore not linkless.
    EXPECT_TRUE(IsLinklessSensorObservation(Observation(46, 0, -1).data()));
    EXPECT_FALSE(IsLinklessSensorObservation(Observation(46, 0, 0).data()));
    EXPECT_FALSE(IsLinklessSensorObservation(Observation(46, 0, 2).data()));

    // Headings: bearings without a to-node, and rotation about Z always.
    EXPECT_TRUE(IsHeadingObservation(Observation(12, 0).data()));
    EXPECT_FALSE(IsHeadingObservation(Observation(12, 7).data()));
    EXPECT_TRUE(IsHeadingObservation(Observation(94, 7).data()));
}

TEST(DefinitionPredicates, ClassifiersAndNegativeLinks)
{
    // The result is a sign. Null gives the same 0 as a type without a vertical sense, so a caller
    // cannot tell the two apart.
    EXPECT_EQ(GetVerticalSense(Observation(50, 0).data()), -1);
    EXPECT_EQ(GetVerticalSense(Observation(59, 0).data()), 1);
    EXPECT_EQ(GetVerticalSense(Observation(1, 0).data()), 0);
    EXPECT_EQ(GetVerticalSense(nullptr), 0);

    EXPECT_EQ(GetComponentCount(Observation(30, 0).data()), 2);
    EXPECT_EQ(GetComponentCount(Observation(46, 0).data()), 3);
    // Type 31 yields 0 although its neighbour 30 yields 2, so the count must be checked before it
    // is used as a size.
    EXPECT_EQ(GetComponentCount(Observation(31, 0).data()), 0);

    EXPECT_TRUE(HasNegativeLink(Observation(1, 0, -3).data()));
    EXPECT_FALSE(HasNegativeLink(Observation(1, 0, 0).data()));
    EXPECT_FALSE(HasNegativeLink(nullptr));

    // The flag narrows the group type by type: it takes 11 out but leaves 8 in.
    EXPECT_TRUE(IsObservationGroupB(11, false));
    EXPECT_FALSE(IsObservationGroupB(11, true));
    EXPECT_TRUE(IsObservationGroupB(8, true));
}

TEST(DefinitionPredicates, ObjectsWithoutRecordAndWithCodedIds)
{
    // A missing object is not answered with false throughout. It passes as a surface vessel, yet
    // it is not a real object.
    EXPECT_TRUE(IsVesselObject(nullptr));
    EXPECT_FALSE(IsEarthOrSpaceObject(nullptr));
    EXPECT_TRUE(IsNotStreamerOrBundleObject(nullptr));
    EXPECT_TRUE(IsSurfaceObject(nullptr));
    EXPECT_FALSE(IsSubmergedObject(nullptr));
    EXPECT_FALSE(IsRealObject(nullptr));

    std::array<std::uint8_t, kObjDefSize> vessel{};
    rb::WriteInt32(rb::Bytes(vessel), kObjDefClassCodeAt, 0);
    EXPECT_TRUE(IsSurfaceObject(vessel.data()));
    EXPECT_FALSE(IsSubmergedObject(vessel.data()));

    // A coded id of category 51 in the third id list (ten int32 from 132)
    // puts the vessel under water.
    rb::WriteInt32(rb::Bytes(vessel), 132 + 4 * 3, 51'000'007);
    // The id was written at 132 + 12 = 144, the fourth entry of the list. The class code is still
    // 0, so the id alone turns the answer from surface to submerged.
    EXPECT_FALSE(IsSurfaceObject(vessel.data()));
    EXPECT_TRUE(IsSubmergedObject(vessel.data()));
    EXPECT_TRUE(IsVesselObject(vessel.data()));
    // The code forms know only the type.
    EXPECT_TRUE(IsSurfaceObjectType(0));
    EXPECT_FALSE(IsSubmergedObjectType(0));

    std::array<std::uint8_t, kObjDefSize> earth{};
    rb::WriteInt32(rb::Bytes(earth), kObjDefClassCodeAt, 101);
    EXPECT_TRUE(IsEarthOrSpaceObject(earth.data()));
    // Code 101 is not a real object either, so a false here does not mean that the record is
    // missing.
    EXPECT_FALSE(IsRealObject(earth.data()));
}

TEST(DefinitionPredicates, SystemsAndNodes)
{
    std::array<std::uint8_t, 776> system{};
    rb::WriteInt32(rb::Bytes(system), 28, 26);
    // Type 26 belongs to three groups at once. The system groups overlap, so they cannot be
    // treated as exclusive branches.
    EXPECT_TRUE(IsMultibeamOrMultiTransducerSystem(system.data()));
    EXPECT_TRUE(IsSoundingSystem(system.data()));
    EXPECT_TRUE(IsEchosounderOrSonarSystem(system.data()));
    EXPECT_FALSE(IsSidescanSystem(system.data()));
    EXPECT_FALSE(IsSoundingSystem(nullptr));

    std::array<std::uint8_t, 128> node{};
    EXPECT_TRUE(IsNodePositionZero(node.data()));
    EXPECT_FALSE(IsNodePositionSet(node.data()));
    // Null is neither zero nor set, so one predicate cannot be replaced by the negation of the
    // other.
    EXPECT_FALSE(IsNodePositionZero(nullptr));
    EXPECT_FALSE(IsNodePositionSet(nullptr));
    // One nonzero coordinate is enough, and 0.0001 already counts as set, so a tolerance in the
    // check would have to stay below that.
    rb::WriteDouble(rb::Bytes(node), 104, 0.0001);
    EXPECT_TRUE(IsNodePositionSet(node.data()));
    rb::WriteInt32(rb::Bytes(node), 76, 5);
    EXPECT_TRUE(IsFixedKindNode(node.data()));
    EXPECT_FALSE(IsSurveyedNode(node.data()));
}

TEST(DefinitionPredicates, BundleObservationBySystem)
{
    CSysDefList systems;
    std::uint8_t* system = systems.AppendNewRecord();
    rb::WriteInt32(rb::Bytes(system, 776), 28, 38);
    rb::WriteInt32(rb::Bytes(system, 776), 64, 4);

    // The type alone does not decide. The observation's system id at 8 is looked up among the ids
    // at 64 of the list: 4 finds the system of type 38, while 5 finds none and gives false.
    Observation obs(51, 0);
    rb::WriteInt32(rb::Bytes(obs.bytes), 8, 4);
    EXPECT_TRUE(IsBundleObservation(obs.data(), nullptr, nullptr, &systems));
    rb::WriteInt32(rb::Bytes(obs.bytes), 8, 5);
    EXPECT_FALSE(IsBundleObservation(obs.data(), nullptr, nullptr, &systems));
    EXPECT_FALSE(IsBundleObservation(obs.data(), nullptr, nullptr, nullptr));
    // Frees the appended record, so the system pointer must not be used after this.
    systems.DeleteAll();
}

} // namespace definition_predicates_test
