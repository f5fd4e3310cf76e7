#pragma once
// The record forms of the transformer's conversions: triples of the 496-byte
// computation result record, and the position records built from offsets.
// Records are byte spans; a field outside a short record reads as 0 and is
// not written.
#include "projdb/record_bytes.h"

inline constexpr int kResultRecordSize = 496;
inline constexpr int kResultRecordKind = 258;
inline constexpr int kPositionRecordSize = 128;

// Type 0: latitude, longitude (degrees in the record; radians in the triple
// when asked) and ellipsoidal height; type 1: easting, northing and grid
// height; other types do nothing (false).
bool ReadResultTriple(double* triple, Vyk::RecordBytes::ConstBytes record, int type, bool radians);
bool WriteResultTriple(const double* triple, Vyk::RecordBytes::Bytes record, int type, bool radians);
// Type 0: the geographic triple := 0; type 1: grid triple and convergence
// := 0, scale factors := 1.0.
bool ClearResultTriple(Vyk::RecordBytes::Bytes record, int type);
// A position record (kind 4, coordinate type 2, system -1) from an offset
// definition; polar: its distance and bearing (degrees) as x and y, with
// their standard deviations propagated.
bool PositionFromOffset(Vyk::RecordBytes::ConstBytes offset, Vyk::RecordBytes::Bytes position, bool polar);

// Node definitions (id 0, name 4, coordinate type 24, system index 32,
// latitude and longitude as 16-byte angle records at 608 and 624, northing
// 640, easting 648, height 656) and fix definitions (id 4, name 8, system
// number 20 = index + 1, angle records 24 and 40, height 56).
inline constexpr int kNodeRecordMinSize = 664;
inline constexpr int kFixRecordMinSize = 64;
// Type 0: latitude, longitude (degrees; radians when asked) and height;
// type 1 (nodes only): easting, northing and height. False for other types
// or a record too short.
bool ReadNodeTriple(double* triple, Vyk::RecordBytes::ConstBytes node, int type, bool radians);
bool WriteNodeTriple(const double* triple, Vyk::RecordBytes::Bytes node, int type, bool radians);
bool ReadFixTriple(double* triple, Vyk::RecordBytes::ConstBytes fix, int type, bool radians);
bool WriteFixTriple(const double* triple, Vyk::RecordBytes::Bytes fix, int type, bool radians);
// Position records without conversion: the node's coordinate type and
// system, angles in degrees.
bool PositionFromNodeUnconverted(Vyk::RecordBytes::ConstBytes node, Vyk::RecordBytes::Bytes position);
bool PositionFromFixUnconverted(Vyk::RecordBytes::ConstBytes fix, Vyk::RecordBytes::Bytes position);
