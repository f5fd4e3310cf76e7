#pragma once
// Yes/no questions about definition records of the setup database: each one
// tests one type code of a stored record (and, for some observations, its
// to-node id at 80 or link number at 4 against 0). Records are the stored
// little-endian byte arrays (observation 240, node 128, system 776, object
// 384 bytes), passed by their first byte. Every function here is pure and
// never fails.
//
// Observation and node predicates need a record. The system and object
// predicates, GetVerticalSense, HasNegativeLink and the position and float
// triple tests accept null and then answer false, unless said otherwise.
#include <cstdint>

class CNodeDefList;
class CObjDefList;
class CSysDefList;

// ---- Observation definitions (type at 84) ----------------------------------

bool IsHorizontalAngleObservation(const std::uint8_t* obs); // 8-13, 57
bool IsVerticalAngleObservation(const std::uint8_t* obs);   // 49, 92-94
bool IsBearingObservation(const std::uint8_t* obs);         // 10-12
bool IsGridBearingOrCourse(const std::uint8_t* obs);        // 13, 57
bool IsObservationGroupA(const std::uint8_t* obs);
bool IsGpsObservation(const std::uint8_t* obs);                    // 20-23
bool IsDifferentialCorrectionObservation(const std::uint8_t* obs); // 33
bool IsUsblObservation(const std::uint8_t* obs);                   // 43-45
bool IsPositionObservation(const std::uint8_t* obs);               // 30-32, 68, 69
bool IsRotationObservation(const std::uint8_t* obs);               // 92-94
bool IsAttitudeObservation(const std::uint8_t* obs);               // 46-48
bool IsHeaveObservation(const std::uint8_t* obs);                  // 48
bool IsRangeOrLaybackObservation(const std::uint8_t* obs);         // 1, 97
bool IsAngularObservation(const std::uint8_t* obs);
bool IsBearingToNode(const std::uint8_t* obs);      // 10-13, to > 0
bool IsBearingWithoutNode(const std::uint8_t* obs); // 10-13, 57, to <= 0
// Own-motion observations: to <= 0 and link > 0.
bool IsOwnBearingObservation(const std::uint8_t* obs);       // 8, 11, 13
bool IsOwnSpeedObservation(const std::uint8_t* obs);         // 56, 67
bool IsOwnVerticalSpeedObservation(const std::uint8_t* obs); // 77
bool IsOwnMotionObservation(const std::uint8_t* obs);
bool IsHeadingObservation(const std::uint8_t* obs);
bool IsTiltObservation(const std::uint8_t* obs);              // 46, 92, 93
bool IsHeaveOrDepthObservation(const std::uint8_t* obs);      // 48, 51
bool IsHeightCorrectionObservation(const std::uint8_t* obs);  // 40, 71, 72
bool IsUsblDzVerticalAngleOrLayback(const std::uint8_t* obs); // 45, 49, 60
bool IsPseudoRangeHeightOrAiding(const std::uint8_t* obs);    // 20, 32, 40
bool IsOffsetObservation(const std::uint8_t* obs);            // 37-39
bool IsGenericObservation(const std::uint8_t* obs);           // 61
bool IsTargetObservation(const std::uint8_t* obs);            // 78, 79
bool IsSensorDataObservation(const std::uint8_t* obs);        // 50, 54, 73, 76, 80, 113
bool IsSidescanObservation(const std::uint8_t* obs);          // 62, 74
bool IsSoundingObservation(const std::uint8_t* obs);
bool IsPpsObservation(const std::uint8_t* obs);         // 110, 111
bool IsAdcpObservation(const std::uint8_t* obs);        // 113
bool IsFlsObservation(const std::uint8_t* obs);         // 114
bool IsTideObservation(const std::uint8_t* obs);        // 59
bool IsTideOrDraftObservation(const std::uint8_t* obs); // 59, 88
bool IsAttitudeOrHeadingObservation(const std::uint8_t* obs);
bool IsLinklessSensorObservation(const std::uint8_t* obs); // link < 0
bool IsPositioningObservation(const std::uint8_t* obs);
bool IsComputationObservation(const std::uint8_t* obs);

// 2 for the first of a two-component position (30, 68), 3 for the first of
// a three-component group (37, 43, 46), else 0.
int GetComponentCount(const std::uint8_t* obs);
// 1 upwards (32, 40, 46-48, 52, 59), -1 downwards (50, 51, 73), else 0; 0
// for null.
int GetVerticalSense(const std::uint8_t* obs);
// True when the object of the observation's from-node has object type 13,
// or else the observation's system has system type 37, 38 or 39. False when
// a list is null or a lookup finds nothing.
bool IsBundleObservation(const std::uint8_t* obs, const CNodeDefList* nodes, const CObjDefList* objects,
                         const CSysDefList* systems);
// Any definition record: its int32 at 4 is negative.
bool HasNegativeLink(const std::uint8_t* record);

// On a plain observation type: 1, 8, 9, 46-48, 51, 56, 61, 77, 81-83, 85-88,
// 91-94, 97, 99-109, and 10-13 only when `flag` is clear.
bool IsObservationGroupB(int type, bool flag);

// ---- Node definitions (type at 76, position at 88, 96, 104) -----------------

bool IsFixedKindNode(const std::uint8_t* node);    // 1, 2, 5
bool IsVariableKindNode(const std::uint8_t* node); // 3, 4
bool IsSurveyedNode(const std::uint8_t* node);     // 2, 3, 4
// All three position doubles exactly 0.0 (false for null).
bool IsNodePositionZero(const std::uint8_t* node);
bool IsNodePositionSet(const std::uint8_t* node);
// The floats at 32, 36 and 40 all exactly 0 (false for null).
bool IsOffsetTripleZero(const std::uint8_t* record);
bool IsOffsetTripleSet(const std::uint8_t* record);

// ---- System definitions (type at 28) ----------------------------------------

bool IsComputedSystem(const std::uint8_t* sys); // 0, 16, 41, 46
bool IsSystemGroupA(const std::uint8_t* sys);
bool IsPositioningSystem(const std::uint8_t* sys);                // 2, 10-12, 24
bool IsNavigationSystem(const std::uint8_t* sys);                 // 10-12, 31
bool IsUsblOrLaybackSystem(const std::uint8_t* sys);              // 2, 24
bool IsPositionSourceSystem(const std::uint8_t* sys);             // 10-12, 24, 31, 38
bool IsAttitudeSystem(const std::uint8_t* sys);                   // 3, 5, 40
bool IsBundleSensorSystem(const std::uint8_t* sys);               // 37-39
bool IsEchosounderOrSonarSystem(const std::uint8_t* sys);         // 1, 20, 25-27
bool IsSoundingSystem(const std::uint8_t* sys);                   // 1, 20, 26, 29, 35, 45
bool IsSinglebeamSystem(const std::uint8_t* sys);                 // 1
bool IsMultibeamSystem(const std::uint8_t* sys);                  // 20
bool IsSidescanSystem(const std::uint8_t* sys);                   // 25, 27
bool IsMagnetometerSystem(const std::uint8_t* sys);               // 35
bool IsDredgingSystem(const std::uint8_t* sys);                   // 29
bool IsAdcpSystem(const std::uint8_t* sys);                       // 45
bool IsFlsSystem(const std::uint8_t* sys);                        // 47
bool IsTimeSystem(const std::uint8_t* sys);                       // 18, 43
bool IsOutputSystem(const std::uint8_t* sys);                     // 15
bool IsComputedAttitudeSystem(const std::uint8_t* sys);           // 41
bool IsComputedHeightSystem(const std::uint8_t* sys);             // 46
bool IsMultibeamOrMultiTransducerSystem(const std::uint8_t* sys); // 20, 26

// ---- Object definitions (type at 308) ---------------------------------------
// The *Type forms test a plain object type with the same set.

bool IsEarthOrSpaceObject(const std::uint8_t* obj); // 101, 102; null false
bool IsEarthOrSpaceObjectType(int type);
bool IsRealObject(const std::uint8_t* obj);   // not 101, 102; null false
bool IsVesselObject(const std::uint8_t* obj); // 0, 10; null true
bool IsVesselObjectType(int type);
// 0, 3, 10 without a coded id of category 51 in the third id list; null true.
bool IsSurfaceObject(const std::uint8_t* obj);
bool IsSurfaceObjectType(int type);
// 1, 2, 11, 13, 14, 20, 21, or a coded id of category 51; null false.
bool IsSubmergedObject(const std::uint8_t* obj);
bool IsSubmergedObjectType(int type);
bool IsPipeBundleObject(const std::uint8_t* obj); // 13; null false
bool IsPipeBundleObjectType(int type);
bool IsStreamerOrBundleObject(const std::uint8_t* obj); // 1, 13; null false
bool IsStreamerOrBundleObjectType(int type);
bool IsNotStreamerOrBundleObject(const std::uint8_t* obj); // null true
bool IsNotStreamerOrBundleObjectType(int type);
bool IsObjectGroupA(const std::uint8_t* obj); // 0-3, 10-15
bool IsObjectGroupAType(int type);
bool IsObjectGroupB(const std::uint8_t* obj); // 0-3, 10-14
bool IsObjectGroupBType(int type);
bool IsObjectGroupC(const std::uint8_t* obj); // 0, 2, 3, 10-12, 14, 15, 20
bool IsObjectGroupCType(int type);
// The int32 at 312 is above 0; null false.
bool IsObjectField312Positive(const std::uint8_t* obj);

// ---- Plain type codes whose enumeration no caller fixes --------------------

bool IsTypeInSet11_12_14(int type);
bool IsTypeInSet20_22_23(int type);
bool IsTypeInSet2_3_21(int type);
bool IsType51(int type);
// Always false.
bool AlwaysFalsePredicate(int value);
