/*
 * Classifies observation, node, system and object records, and bare type codes, by comparing int32
 * fields at fixed offsets with sets of inclusive code ranges. Small helpers fix the size and
 * offset for each record kind and hand the code to InRanges; the public tests supply the ranges
 * and sometimes a condition on a second field. IsBundleObservation goes further and follows an
 * observation to its object or system through the definition lists. Nothing is cached or written,
 * so calls may come in any order. Null is handled differently by kind: system tests answer false,
 * object tests each choose an answer, and tests built on ObsIn or NodeIn need a real record.
 */
#include "projdb/definition_predicates.h"

#include "projdb/definition_records.h"
#include "projdb/node_defs.h"
#include "projdb/object_defs.h"
#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"

#include <initializer_list>
#include <span>

namespace defpred_detail {

namespace rb = Vyk::RecordBytes;

// Inclusive ranges of type codes; a single code is a range of one.
struct TypeRange
{
    // Both ends belong to the range, so {8, 13} takes 8 and 13 as well as the codes between them.
    // A range whose first exceeds its last matches nothing.
    int first;
    int last;
};

// Tries the ranges in turn and stops at the first hit, so they may overlap or stand in any order
// without changing the answer. An empty list gives false.
bool InRanges(int type, std::initializer_list<TypeRange> ranges)
{
    for (const TypeRange& range : ranges)
        if (type >= range.first && type <= range.last)
            return true;
    return false;
}

// Fields read from records of known size; the spans keep every read inside
// the record.
int ReadAt(const std::uint8_t* record, std::size_t size, int offset)
{
    // The span is built from the size the caller states, not from a measured length. The record
    // must really be that long, and offset + 4 must not exceed the size.
    return rb::ReadInt32(rb::ConstBytes(record, size), offset);
}

// These sizes bound the spans that ReadAt and the floating-point tests build. A buffer passed to a
// test must hold at least the size used there, even though the test reads only a few of its bytes.
constexpr std::size_t kObsSize = 240;
constexpr std::size_t kNodeSize = 128;
constexpr std::size_t kSysSize = 776;

// The type code takes bytes 84 to 87 of the record. Every range test on an observation goes
// through here.
int ObsType(const std::uint8_t* obs)
{
    return ReadAt(obs, kObsSize, 84);
}
// Callers treat a value above 0 as a target node being present, and 0 or less as none.
int ObsTo(const std::uint8_t* obs)
{
    return ReadAt(obs, kObsSize, 80);
}
// The sign matters to the callers: OwnMotion wants a value above 0, IsLinklessSensorObservation
// one below 0. An observation with 0 here passes neither test.
int ObsLink(const std::uint8_t* obs)
{
    return ReadAt(obs, kObsSize, 4);
}
int NodeType(const std::uint8_t* node)
{
    return ReadAt(node, kNodeSize, 76);
}
// Reads the class code without a null check, so the object tests below settle null before they
// call it.
int ObjType(const std::uint8_t* obj)
{
    return ReadAt(obj, kObjDefSize, kObjDefClassCodeAt);
}

// Needs a non-null record, and so does each test below that passes its argument straight here.
bool ObsIn(const std::uint8_t* obs, std::initializer_list<TypeRange> ranges)
{
    return InRanges(ObsType(obs), ranges);
}
bool NodeIn(const std::uint8_t* node, std::initializer_list<TypeRange> ranges)
{
    return InRanges(NodeType(node), ranges);
}
// The null check comes first and short-circuits the read. This lets the result of a failed system
// lookup go directly into any of the system tests, which then answer false.
bool SysIn(const std::uint8_t* sys, std::initializer_list<TypeRange> ranges)
{
    return sys != nullptr && InRanges(ReadAt(sys, kSysSize, 28), ranges);
}

// All three conditions must hold: no target node, a positive link and a matching type. For type 11
// with link 7, a target of 0 passes and a target of 5 fails.
bool OwnMotion(const std::uint8_t* obs, std::initializer_list<TypeRange> ranges)
{
    return ObsTo(obs) <= 0 && ObsLink(obs) > 0 && ObsIn(obs, ranges);
}

// Any nonzero result of the search counts as found. The object must not be null; both callers
// return before this call when it is.
bool HasCategory51(const std::uint8_t* obj)
{
    return FindCodedIdInList3(ConstObjDef(obj, kObjDefSize), 51) != 0;
}

// Object type sets shared by the record and code forms.
bool EarthOrSpaceType(int t)
{
    return InRanges(t, {{101, 102}});
}
bool VesselType(int t)
{
    return InRanges(t, {{0, 0}, {10, 10}});
}
// Adds code 3 to the vessel codes 0 and 10, so every vessel type is also a surface type.
bool SurfaceType(int t)
{
    return InRanges(t, {{0, 0}, {3, 3}, {10, 10}});
}
// Shares no code with SurfaceType, but the two do not cover everything: 12 and 15, for example,
// are in neither, so "not surface" must not be read as "submerged".
bool SubmergedType(int t)
{
    return InRanges(t, {{1, 2}, {11, 11}, {13, 14}, {20, 21}});
}
bool StreamerOrBundleType(int t)
{
    return t == 1 || t == 13;
}
bool GroupAType(int t)
{
    return InRanges(t, {{0, 3}, {10, 15}});
}
// Differs from GroupAType only at code 15, which is left out here.
bool GroupBType(int t)
{
    return InRanges(t, {{0, 3}, {10, 14}});
}
// Holds the codes of GroupAType without 1 and 13, the two that StreamerOrBundleType accepts, and
// with 20 added.
bool GroupCType(int t)
{
    return InRanges(t, {{0, 0}, {2, 3}, {10, 12}, {14, 15}, {20, 20}});
}

bool FloatTripleZero(const std::uint8_t* record)
{
    // The fields lie within the smallest definition record (128 bytes).
    const rb::ConstBytes bytes(record, kNodeSize);
    // Exact comparison without a tolerance: negative zero counts as zero, while a tiny residue
    // such as 1e-20 or a NaN makes the triple nonzero.
    return rb::ReadFloat(bytes, 32) == 0.0f && rb::ReadFloat(bytes, 36) == 0.0f && rb::ReadFloat(bytes, 40) == 0.0f;
}

} // namespace defpred_detail

// ---- Observations -----------------------------------------------------------

bool IsHorizontalAngleObservation(const std::uint8_t* obs)
{
    // Together with the vertical set below this makes up exactly the set of IsAngularObservation,
    // so a code added to either belongs there too.
    return defpred_detail::ObsIn(obs, {{8, 13}, {57, 57}});
}
bool IsVerticalAngleObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{49, 49}, {92, 94}});
}
bool IsBearingObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{10, 12}});
}
// Code 13 is absent from IsBearingObservation, which stops at 12, yet the two tests that also look
// at the target node include it.
bool IsGridBearingOrCourse(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{13, 13}, {57, 57}});
}
bool IsObservationGroupA(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{1, 13},
                                       {49, 49},
                                       {51, 52},
                                       {56, 56},
                                       {59, 59},
                                       {61, 61},
                                       {70, 70},
                                       {77, 77},
                                       {81, 88},
                                       {91, 95},
                                       {97, 97},
                                       {99, 109}});
}
// Wider than the positioning and computation tests, which accept only code 20 of this range.
bool IsGpsObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{20, 23}});
}
bool IsDifferentialCorrectionObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{33, 33}});
}
bool IsUsblObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{43, 45}});
}
bool IsPositionObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{30, 32}, {68, 69}});
}
bool IsRotationObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{92, 94}});
}
// Code 48 also passes IsHeaveObservation, so the two tests are not exclusive and the order matters
// in a chain of else branches.
bool IsAttitudeObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{46, 48}});
}
bool IsHeaveObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{48, 48}});
}
bool IsRangeOrLaybackObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{1, 1}, {97, 97}});
}
bool IsAngularObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{8, 13}, {49, 49}, {57, 57}, {92, 94}});
}
bool IsBearingToNode(const std::uint8_t* obs)
{
    return defpred_detail::ObsTo(obs) > 0 && defpred_detail::ObsIn(obs, {{10, 13}});
}
// Not the plain opposite of IsBearingToNode: code 57 is accepted only here. A type 57 observation
// with a target node therefore fails both tests.
bool IsBearingWithoutNode(const std::uint8_t* obs)
{
    return defpred_detail::ObsTo(obs) <= 0 && defpred_detail::ObsIn(obs, {{10, 13}, {57, 57}});
}
bool IsOwnBearingObservation(const std::uint8_t* obs)
{
    return defpred_detail::OwnMotion(obs, {{8, 8}, {11, 11}, {13, 13}});
}
bool IsOwnSpeedObservation(const std::uint8_t* obs)
{
    return defpred_detail::OwnMotion(obs, {{56, 56}, {67, 67}});
}
bool IsOwnVerticalSpeedObservation(const std::uint8_t* obs)
{
    return defpred_detail::OwnMotion(obs, {{77, 77}});
}
// The ranges are the union of the bearing, speed and vertical speed tests above. A code added to
// one of those must be added here as well to keep this the sum of the three.
bool IsOwnMotionObservation(const std::uint8_t* obs)
{
    return defpred_detail::OwnMotion(obs, {{8, 8}, {11, 11}, {13, 13}, {56, 56}, {67, 67}, {77, 77}});
}
// Code 94 counts whatever its target node is, while codes 10 to 13 and 57 count only without one.
// Type 12 aimed at node 4 is therefore no heading, but type 94 aimed at node 4 is.
bool IsHeadingObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{94, 94}}) || IsBearingWithoutNode(obs);
}
// Takes 92 and 93 but leaves 94 to IsHeadingObservation, although IsRotationObservation holds all
// three.
bool IsTiltObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{46, 46}, {92, 93}});
}
bool IsHeaveOrDepthObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{48, 48}, {51, 51}});
}
bool IsHeightCorrectionObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{40, 40}, {71, 72}});
}
bool IsUsblDzVerticalAngleOrLayback(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{45, 45}, {49, 49}, {60, 60}});
}
bool IsPseudoRangeHeightOrAiding(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{20, 20}, {32, 32}, {40, 40}});
}
bool IsOffsetObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{37, 39}});
}
bool IsGenericObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{61, 61}});
}
bool IsTargetObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{78, 79}});
}
bool IsSensorDataObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{50, 50}, {54, 54}, {73, 73}, {76, 76}, {80, 80}, {113, 113}});
}
bool IsSidescanObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{62, 62}, {74, 74}});
}
// Combines the sidescan codes 62 and 74 with the sensor data codes, except 76 and 80.
bool IsSoundingObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{50, 50}, {54, 54}, {62, 62}, {73, 74}, {113, 113}});
}
bool IsPpsObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{110, 111}});
}
bool IsAdcpObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{113, 113}});
}
bool IsFlsObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{114, 114}});
}
bool IsTideObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{59, 59}});
}
bool IsTideOrDraftObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{59, 59}, {88, 88}});
}
bool IsAttitudeOrHeadingObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsIn(obs, {{46, 48}, {51, 51}, {92, 94}}) || IsBearingWithoutNode(obs);
}
// The link must be strictly negative; a zero link, as in a freshly zero-filled record, does not
// qualify.
bool IsLinklessSensorObservation(const std::uint8_t* obs)
{
    return defpred_detail::ObsLink(obs) < 0 &&
           defpred_detail::ObsIn(obs, {{10, 13}, {46, 48}, {51, 51}, {57, 57}, {88, 88}, {91, 94}});
}
// Some types count by themselves. The angular ones count only when they point at a node: type 49
// with target 5 gives true, with target 0 it gives false.
bool IsPositioningObservation(const std::uint8_t* obs)
{
    if (defpred_detail::ObsIn(obs, {{1, 1}, {20, 20}, {30, 33}, {37, 40}, {43, 45}, {60, 60}, {68, 69}, {97, 97}}))
        return true;
    return defpred_detail::ObsTo(obs) > 0 && defpred_detail::ObsIn(obs, {{8, 8}, {10, 13}, {49, 49}});
}
// Unlike IsPositioningObservation, this takes codes 10 to 13 with or without a target node, so
// only 8, 49 and 57 depend on the target.
bool IsComputationObservation(const std::uint8_t* obs)
{
    if (defpred_detail::ObsIn(obs, {{1, 1},
                                    {10, 13},
                                    {20, 20},
                                    {30, 33},
                                    {37, 40},
                                    {43, 48},
                                    {50, 51},
                                    {54, 54},
                                    {60, 60},
                                    {62, 62},
                                    {68, 69},
                                    {73, 74},
                                    {76, 76},
                                    {80, 80},
                                    {92, 94},
                                    {97, 97},
                                    {113, 113}}))
        return true;
    // The remaining codes split on the target: 8 and 49 need one, 57 must have none. Type 57 with
    // target 3 ends in the first branch and gives false; with target 0 it gives true.
    const int to = defpred_detail::ObsTo(obs);
    if (to > 0)
        return defpred_detail::ObsIn(obs, {{8, 8}, {49, 49}});
    return defpred_detail::ObsIn(obs, {{57, 57}});
}

// Only the first code of a run carries the count. Type 37 gives 3, while 38 and 39, which
// IsOffsetObservation groups with it, give 0. A caller must take 0 as "starts no group", not as an
// unknown type.
int GetComponentCount(const std::uint8_t* obs)
{
    const int type = defpred_detail::ObsType(obs);
    if (type == 30 || type == 68)
        return 2;
    if (type == 37 || type == 43 || type == 46)
        return 3;
    return 0;
}

// Returns a sign factor: 1, -1, or 0 for null and for types without a sense. Code 48 gives 1 and
// code 51 gives -1, although IsHeaveOrDepthObservation puts them together, so a caller mixing both
// has to apply the sign. Test for 0 before multiplying, or the value is lost.
int GetVerticalSense(const std::uint8_t* obs)
{
    if (obs == nullptr)
        return 0;
    if (defpred_detail::ObsIn(obs, {{32, 32}, {40, 40}, {46, 48}, {52, 52}, {59, 59}}))
        return 1;
    if (defpred_detail::ObsIn(obs, {{50, 51}, {73, 73}}))
        return -1;
    return 0;
}

// Either of two routes is enough: the object of the observation's node has type 13, or its system
// passes IsBundleSensorSystem. Each list may be null, which only drops the route that needs it.
bool IsBundleObservation(const std::uint8_t* obs, const CNodeDefList* nodes, const CObjDefList* objects,
                         const CSysDefList* systems)
{
    if (obs == nullptr)
        return false;
    // Finding the object needs both lists, since the node leads to it. A missing object or one of
    // another type does not settle the answer; the system is still tried.
    if (nodes != nullptr && objects != nullptr) {
        const std::uint8_t* object =
            objects->FindObjectOfNode(defpred_detail::ReadAt(obs, defpred_detail::kObsSize, 76), nodes);
        if (object != nullptr && defpred_detail::ObjType(object) == 13)
            return true;
    }
    if (systems == nullptr)
        return false;
    // An id without a system needs no check here when the lookup gives null, because the system
    // test turns null into false.
    return IsBundleSensorSystem(systems->FindSystem(defpred_detail::ReadAt(obs, defpred_detail::kObsSize, 8)));
}

bool HasNegativeLink(const std::uint8_t* record)
{
    // Offset 4 lies within every definition record.
    return record != nullptr && defpred_detail::ReadAt(record, 8, 4) < 0;
}

// The flag only takes codes 10 to 13 out of the set: type 12 gives true with flag false and false
// with flag true. The other codes ignore it, including 8 and 9 next to that range. Code 84 is left
// out between the two ranges around it, whereas IsObservationGroupA accepts it.
bool IsObservationGroupB(int type, bool flag)
{
    if (!flag && defpred_detail::InRanges(type, {{10, 13}}))
        return true;
    return defpred_detail::InRanges(type, {{1, 1},
                                           {8, 9},
                                           {46, 48},
                                           {51, 51},
                                           {56, 56},
                                           {61, 61},
                                           {77, 77},
                                           {81, 83},
                                           {85, 88},
                                           {91, 94},
                                           {97, 97},
                                           {99, 109}});
}

// ---- Nodes --------------------------------------------------------------------

bool IsFixedKindNode(const std::uint8_t* node)
{
    // Code 2 also passes IsSurveyedNode, which spans 2 to 4, so that test cuts across the fixed
    // and variable kinds.
    return defpred_detail::NodeIn(node, {{1, 2}, {5, 5}});
}
bool IsVariableKindNode(const std::uint8_t* node)
{
    return defpred_detail::NodeIn(node, {{3, 4}});
}
bool IsSurveyedNode(const std::uint8_t* node)
{
    return defpred_detail::NodeIn(node, {{2, 4}});
}

// All three doubles, at 88, 96 and 104, must equal zero exactly. A position with a single nonzero
// coordinate counts as set.
bool IsNodePositionZero(const std::uint8_t* node)
{
    if (node == nullptr)
        return false;
    const Vyk::RecordBytes::ConstBytes bytes(node, defpred_detail::kNodeSize);
    return Vyk::RecordBytes::ReadDouble(bytes, 88) == 0.0 && Vyk::RecordBytes::ReadDouble(bytes, 96) == 0.0 &&
           Vyk::RecordBytes::ReadDouble(bytes, 104) == 0.0;
}
// Null gives false here and in IsNodePositionZero, so a false answer from one does not imply true
// from the other.
bool IsNodePositionSet(const std::uint8_t* node)
{
    return node != nullptr && !IsNodePositionZero(node);
}
bool IsOffsetTripleZero(const std::uint8_t* record)
{
    return record != nullptr && defpred_detail::FloatTripleZero(record);
}
// Has its own null check instead of negating IsOffsetTripleZero, which would report a null record
// as having an offset.
bool IsOffsetTripleSet(const std::uint8_t* record)
{
    return record != nullptr && !defpred_detail::FloatTripleZero(record);
}

// ---- Systems ------------------------------------------------------------------

bool IsComputedSystem(const std::uint8_t* sys)
{
    // Code 0 is in the set, so a zero-filled system record counts as computed while a null one
    // does not.
    return defpred_detail::SysIn(sys, {{0, 0}, {16, 16}, {41, 41}, {46, 46}});
}
// The ranges are not those of the narrower tests: 10 is accepted, but 11 and 12, which
// IsNavigationSystem groups with it, are not.
bool IsSystemGroupA(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{5, 5}, {10, 10}, {22, 24}, {30, 31}, {36, 42}, {46, 46}});
}
// Equals the set of IsUsblOrLaybackSystem plus codes 10 to 12; keep the two in step when a code is
// added.
bool IsPositioningSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{2, 2}, {10, 12}, {24, 24}});
}
bool IsNavigationSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{10, 12}, {31, 31}});
}
bool IsUsblOrLaybackSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{2, 2}, {24, 24}});
}
bool IsPositionSourceSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{10, 12}, {24, 24}, {31, 31}, {38, 38}});
}
bool IsAttitudeSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{3, 3}, {5, 5}, {40, 40}});
}
bool IsBundleSensorSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{37, 39}});
}
bool IsEchosounderOrSonarSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{1, 1}, {20, 20}, {25, 27}});
}
bool IsSoundingSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{1, 1}, {20, 20}, {26, 26}, {29, 29}, {35, 35}, {45, 45}});
}
bool IsSinglebeamSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{1, 1}});
}
bool IsMultibeamSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{20, 20}});
}
bool IsSidescanSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{25, 25}, {27, 27}});
}
bool IsMagnetometerSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{35, 35}});
}
bool IsDredgingSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{29, 29}});
}
bool IsAdcpSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{45, 45}});
}
bool IsFlsSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{47, 47}});
}
bool IsTimeSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{18, 18}, {43, 43}});
}
bool IsOutputSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{15, 15}});
}
// Code 41 belongs to IsComputedSystem but not to IsAttitudeSystem, so a caller wanting every
// attitude source has to ask both tests.
bool IsComputedAttitudeSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{41, 41}});
}
bool IsComputedHeightSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{46, 46}});
}
bool IsMultibeamOrMultiTransducerSystem(const std::uint8_t* sys)
{
    return defpred_detail::SysIn(sys, {{20, 20}, {26, 26}});
}

// ---- Objects ------------------------------------------------------------------

bool IsEarthOrSpaceObject(const std::uint8_t* obj)
{
    return obj != nullptr && defpred_detail::EarthOrSpaceType(defpred_detail::ObjType(obj));
}
bool IsEarthOrSpaceObjectType(int type)
{
    return defpred_detail::EarthOrSpaceType(type);
}
// Null gives false here as it does in IsEarthOrSpaceObject, so the two are opposites only for an
// existing object.
bool IsRealObject(const std::uint8_t* obj)
{
    return obj != nullptr && !defpred_detail::EarthOrSpaceType(defpred_detail::ObjType(obj));
}
// A missing object counts as a vessel. Callers that need an existing object must check for null
// themselves.
bool IsVesselObject(const std::uint8_t* obj)
{
    return obj == nullptr || defpred_detail::VesselType(defpred_detail::ObjType(obj));
}
bool IsVesselObjectType(int type)
{
    return defpred_detail::VesselType(type);
}
// The category overrides the type: an object of type 3 that carries category 51 is not surface but
// submerged. Null counts as surface, matching its answer in IsSubmergedObject.
bool IsSurfaceObject(const std::uint8_t* obj)
{
    if (obj == nullptr)
        return true;
    return defpred_detail::SurfaceType(defpred_detail::ObjType(obj)) && !defpred_detail::HasCategory51(obj);
}
// Sees only the code, so it cannot apply the category 51 exception. It may answer true for type 3
// where the record form answers false; use the record form when the object is at hand.
bool IsSurfaceObjectType(int type)
{
    return defpred_detail::SurfaceType(type);
}
// Either the type or category 51 is enough, so an object of a type outside the submerged set can
// still pass.
bool IsSubmergedObject(const std::uint8_t* obj)
{
    if (obj == nullptr)
        return false;
    return defpred_detail::SubmergedType(defpred_detail::ObjType(obj)) || defpred_detail::HasCategory51(obj);
}
bool IsSubmergedObjectType(int type)
{
    return defpred_detail::SubmergedType(type);
}
bool IsPipeBundleObject(const std::uint8_t* obj)
{
    return obj != nullptr && defpred_detail::ObjType(obj) == 13;
}
bool IsPipeBundleObjectType(int type)
{
    return type == 13;
}
bool IsStreamerOrBundleObject(const std::uint8_t* obj)
{
    return obj != nullptr && defpred_detail::StreamerOrBundleType(defpred_detail::ObjType(obj));
}
bool IsStreamerOrBundleObjectType(int type)
{
    return defpred_detail::StreamerOrBundleType(type);
}
// Null gives true, which makes this the exact opposite of IsStreamerOrBundleObject for every
// argument.
bool IsNotStreamerOrBundleObject(const std::uint8_t* obj)
{
    return obj == nullptr || !defpred_detail::StreamerOrBundleType(defpred_detail::ObjType(obj));
}
bool IsNotStreamerOrBundleObjectType(int type)
{
    return !defpred_detail::StreamerOrBundleType(type);
}
bool IsObjectGroupA(const std::uint8_t* obj)
{
    return obj != nullptr && defpred_detail::GroupAType(defpred_detail::ObjType(obj));
}
bool IsObjectGroupAType(int type)
{
    return defpred_detail::GroupAType(type);
}
bool IsObjectGroupB(const std::uint8_t* obj)
{
    return obj != nullptr && defpred_detail::GroupBType(defpred_detail::ObjType(obj));
}
bool IsObjectGroupBType(int type)
{
    return defpred_detail::GroupBType(type);
}
bool IsObjectGroupC(const std::uint8_t* obj)
{
    return obj != nullptr && defpred_detail::GroupCType(defpred_detail::ObjType(obj));
}
bool IsObjectGroupCType(int type)
{
    return defpred_detail::GroupCType(type);
}
// Tests the signed int32 at offset 312, so zero and negative values both give false, as does null.
bool IsObjectField312Positive(const std::uint8_t* obj)
{
    return obj != nullptr && defpred_detail::ReadAt(obj, kObjDefSize, 312) > 0;
}

// ---- Plain codes ----------------------------------------------------------------

bool IsTypeInSet11_12_14(int type)
{
    return type == 11 || type == 12 || type == 14;
}
bool IsTypeInSet20_22_23(int type)
{
    return type == 20 || type == 22 || type == 23;
}
bool IsTypeInSet2_3_21(int type)
{
    return type == 2 || type == 3 || type == 21;
}
bool IsType51(int type)
{
    return type == 51;
}
// The parameter has no name because no code changes the answer.
bool AlwaysFalsePredicate(int)
{
    return false;
}
