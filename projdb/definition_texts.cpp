/*
 * Turns type codes and raw definition records into display text, icon offsets and tree items. A
 * code goes through a constant table or a switch, and one without an entry gets a fallback text or
 * number. A record is a plain byte array, so names, types and ids are read at fixed byte offsets.
 * The tree functions join both paths: they read a record's type, turn it into an image index, and
 * insert an item that carries the record's address. InsertDefinitionTree drives them over whole
 * lists, and nothing is kept here between calls.
 */
#include "projdb/definition_texts.h"

#include "platform/resources/resources.h"
#include "projdb/definition_records.h"
#include "projdb/header_datum_records.h"
#include "projdb/observation_defs.h"
#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"

#include <iterator>

namespace deftext_detail {

namespace rb = Vyk::RecordBytes;

// Pairs a code with its text, so a table can hold negative codes and gaps. Lookup matches on the
// code, so the order of entries has no effect as long as no code appears twice.
struct CodeText
{
    int code;
    const char* text;
};

// N is deduced from the array argument, so a table can grow without a separate count to keep in
// step.
template <std::size_t N>
const char* Lookup(const CodeText (&table)[N], int code, const char* fallback)
{
    // Linear scan in which the first match wins, so a duplicate code further down would never be
    // reached.
    for (const CodeText& entry : table)
        if (entry.code == code)
            return entry.text;
    // The fallback may be null. GetDatumSelectorText and GetHeightSelectorText pass null and then
    // recognise a missing code by the empty CString made from it.
    return fallback;
}

// Takes the text by value, so MakeUpper changes this function's own string and neither the table
// nor the caller's text.
CString Upper(CString text, bool upper)
{
    if (upper)
        text.MakeUpper();
    return text;
}

// Name fields: offset and width within records of known size.
CString NameOf(const std::uint8_t* record, std::size_t size, int offset, int width)
{
    // The test comes before the byte view is built, because a null record has no bytes to cover
    // with `size`. The public name functions get their empty text for null from here.
    if (record == nullptr)
        return CString();
    return CString(rb::ReadText(rb::ConstBytes(record, size), offset, width));
}
// The name field covers bytes 12 to 72 of the 240, which leaves it clear of the type that
// InsertObservationItem reads at byte 84.
CString ObsName(const std::uint8_t* r)
{
    return NameOf(r, 240, 12, 61);
}
// Same name offset and width as an observation, but in a 128-byte record. The field ends at byte
// 72, before the type at byte 76.
CString NodeName(const std::uint8_t* r)
{
    return NameOf(r, 128, 12, 61);
}
CString ObjName(const std::uint8_t* r)
{
    return NameOf(r, kObjDefSize, kObjDefNameAt, kObjDefNameWidth);
}
// System names sit elsewhere and are wider: bytes 80 to 155 of 776. The type at byte 28 and the id
// at byte 64 lie before the name.
CString SysName(const std::uint8_t* r)
{
    return NameOf(r, 776, 80, 76);
}

// Has no null test of its own, unlike NameOf, so the caller must hold a real record of `size`
// bytes before calling it.
int Int32At(const std::uint8_t* record, std::size_t size, int offset)
{
    return rb::ReadInt32(rb::ConstBytes(record, size), offset);
}

// Codes jump from 2 to 9, so these entries must be found by code through Lookup and not by
// position.
constexpr CodeText kCoordinateAbbreviations[] = {{0, "Geo"}, {1, "Grid"}, {2, "ECEF"}, {9, "Proj"}};
// Holds the selectors with a fixed name. Any other value gets a numbered text in
// GetDatumSelectorText, so adding a code here replaces its number.
constexpr CodeText kDatumSelectors[] = {{-3, "GRS80"}, {-2, "WGS84"}, {-1, "Auto"}, {0, "Survey"}};
// Code 9 has a fixed name although 3 to 8 do not, so the numbered texts of GetHeightSelectorText
// run up to "Height8" and go on at "Height10".
constexpr CodeText kHeightSelectors[] = {{0, "Datum"}, {1, "Geoid"}, {2, "Level"}, {9, "Setup"}};
constexpr CodeText kFilterTypes[] = {{0, "Mean Filter"}, {1, "Median Filter"}, {2, "Gate Filter"}};
// The text for 1 is a generic label. GetVesselObjectText handles positive selectors itself, so the
// entry shows only through GetVesselObjectSelectorText.
constexpr CodeText kVesselObjectSelectors[] = {
    {-2, "Mean of All Objects"}, {-1, "Master Vessel Object"}, {0, "Own Vessel Object"}, {1, "Vessel Object Id"}};
// The codes come in groups with gaps between them, such as 4 to 9, and a code in a gap reads
// "Undefined". GetObjectTypeIcon switches over the same codes, so a new type needs an entry in
// both.
constexpr CodeText kObjectTypes[] = {{0, "Vessel"},         {1, "Streamer"},       {2, "Gun Array"},
                                     {3, "Towed Object"},   {10, "Survey Vessel"}, {11, "ROV, AUV, Towhead"},
                                     {12, "Dredging Tool"}, {13, "Pipe Bundle"},   {14, "Towed Fish"},
                                     {15, "Link Tool"},     {20, "Benchmark"},     {21, "Anchor"},
                                     {101, "Earth"},        {102, "Space"}};
// Code 0 has the same text as the fallback, so the result can't tell a stored 0 from an unknown
// type.
constexpr CodeText kNodeTypes[] = {{0, "Undefined"},        {1, "DCS Station"},   {2, "Fixed Node"},
                                   {3, "Constrained Node"}, {4, "Variable Node"}, {5, "Satellite Vehicle"}};
// Position gives the meaning here: the entry at index i belongs to system type i + 1. New types go
// at the end, since an insertion in the middle would rename each later type.
constexpr const char* kSystemTypes[] = {"Singlebeam Echosounder",
                                        "USBL System",
                                        "Pitch Roll Heave Sensor",
                                        "Streamer Compass",
                                        "Gyro Compass",
                                        "Auxiliary Seismic Channel",
                                        "Streamer Depth Sensor",
                                        "Gun Array Depth Sensor",
                                        "Gun Array Pressure Sensor",
                                        "Surface Navigation System",
                                        "Satellite Navigation System",
                                        "Position Navigation System",
                                        "Differential Corrections System",
                                        "External Header System",
                                        "Output System",
                                        "Offset System",
                                        "Closure Output System",
                                        "Time Synchronization System",
                                        "P5/94 Generator",
                                        "Multibeam Echosounder",
                                        "Gun Controller",
                                        "Tide Gauge",
                                        "Miscellaneous System",
                                        "Layback System",
                                        "Sidescan Sonar (old)",
                                        "Multi-Transducer Echosounder",
                                        "Sidescan Sonar",
                                        "Eventing System",
                                        "Dredging System",
                                        "Speed Log",
                                        "Underwater Sensor",
                                        "AIS System",
                                        "ARPA System",
                                        "Sound Velocity Profile System",
                                        "Magnetometer",
                                        "Dredging Sensor",
                                        "Bundle Gyro Compass",
                                        "Bundle Depth Sensor",
                                        "Bundle Auxiliary Sensor",
                                        "Rotation Angle Sensor",
                                        "Computed Attitude",
                                        "Acceleration Velocity Sensor",
                                        "PPS Pulse System",
                                        "Sub Bottom Profiling",
                                        "Acoustic Doppler Current Profiler",
                                        "Computed Height",
                                        "Forward Looking Sonar"};
// Catches a dropped or doubled line, which would shift the names after it. Two swapped lines keep
// the count at 47 and pass.
static_assert(std::size(kSystemTypes) == 47);

// Observation types 0 to 114; null for the gaps. The combined text, where
// there is one, names the whole multi-component observation.
struct ObservationTexts
{
    // Null marks an unassigned type, which GetObservationTypeText turns into "Undefined".
    const char* component;
    // Null means there is no group text, and a request for the combined text then gets the
    // component text.
    const char* combined;
};
// Indexed directly by observation type, so the empty rows for the gaps must stay: without those
// for 14 to 19, "GPS Pseudo-Range" would move from 20 to 14.
constexpr ObservationTexts kObservationTypes[] = {{"Undefined", nullptr},
                                                  {"Range", nullptr},
                                                  {"Hyperbolic (Phase Difference)", nullptr},
                                                  {"Hyperbolic (Time Difference)", nullptr},
                                                  {"Pseudo-Range (Common Clock Bias)", nullptr},
                                                  {"Pseudo-Range (Clock Bias per Range)", nullptr},
                                                  {"Differential Observation", nullptr},
                                                  {"Composite Observation", nullptr},
                                                  {"Angle", nullptr},
                                                  {"Direction", nullptr},
                                                  {"Bearing (Magnetic)", nullptr},
                                                  {"Bearing (True)", nullptr},
                                                  {"Differential Bearing (True)", nullptr},
                                                  {"Bearing (Grid)", nullptr},
                                                  {nullptr, nullptr},
                                                  {nullptr, nullptr},
                                                  {nullptr, nullptr},
                                                  {nullptr, nullptr},
                                                  {nullptr, nullptr},
                                                  {nullptr, nullptr}, // 14 to 19
                                                  {"GPS Pseudo-Range", nullptr},
                                                  {"GPS Code Phase", nullptr},
                                                  {"GPS Carrier Phase", nullptr},
                                                  {"GPS Doppler Frequency", nullptr},
                                                  {nullptr, nullptr},
                                                  {nullptr, nullptr},
                                                  {nullptr, nullptr},
                                                  {nullptr, nullptr},
                                                  {nullptr, nullptr},
                                                  {nullptr, nullptr}, // 24 to 29
                                                  {"Latitude", "Position"},
                                                  {"Longitude", "Position"},
                                                  {"Height", "Position"},
                                                  {"Differential Correction", nullptr},
                                                  {"Fix Number", nullptr},
                                                  {"Ephemerides", nullptr},
                                                  {"Cycle Time", nullptr},
                                                  {"Offset (X)", "Offset (X, Y, Z)"},
                                                  {"Offset (Y)", "Offset (X, Y, Z)"},
                                                  {"Offset (Z)", "Offset (X, Y, Z)"},
                                                  {"Height Aiding", nullptr},
                                                  {"Ionospheric Data", nullptr},
                                                  {"Meteo Data", nullptr},
                                                  {"USBL (dX)", "USBL (dX, dY, dZ)"},
                                                  {"USBL (dY)", "USBL (dX, dY, dZ)"},
                                                  {"USBL (dZ)", "USBL (dX, dY, dZ)"},
                                                  {"Pitch", "Pitch, Roll and Heave"},
                                                  {"Roll", "Pitch, Roll and Heave"},
                                                  {"Heave", "Pitch, Roll and Heave"},
                                                  {"Vertical Angle", nullptr},
                                                  {"Singlebeam", nullptr},
                                                  {"ROV Depth", nullptr},
                                                  {"ROV Altitude", nullptr},
                                                  {"P5/94 Code", nullptr},
                                                  {"Multibeam", nullptr},
                                                  {"Gun Control", nullptr},
                                                  {"Speed", nullptr},
                                                  {"Course", nullptr},
                                                  {"Heartbeat Time", nullptr},
                                                  {"Tide", nullptr},
                                                  {"Layback Old", nullptr},
                                                  {"Generic", nullptr},
                                                  {"Sidescan Old", nullptr},
                                                  {"Raw Data", nullptr},
                                                  {"Multibeam (dX)", nullptr},
                                                  {"Multibeam (dZ)", nullptr},
                                                  {"Delta Position", nullptr},
                                                  {"Position Speed", nullptr},
                                                  {"Easting", "Position"},
                                                  {"Northing", "Position"},
                                                  {"Revolution", nullptr},
                                                  {"Squat", nullptr},
                                                  {"Froude", nullptr},
                                                  {"Multi-Transducer", nullptr},
                                                  {"Sidescan", nullptr},
                                                  {"Generic Event", nullptr},
                                                  {"Dredging", nullptr},
                                                  {"Vertical Speed", nullptr},
                                                  {"AIS Target", nullptr},
                                                  {"ARPA Target", nullptr},
                                                  {"Magnetic Field", nullptr},
                                                  {"Sound Velocity", nullptr},
                                                  {"Density", nullptr},
                                                  {"Mixture Velocity", nullptr},
                                                  {"Status", nullptr},
                                                  {"Flag", nullptr},
                                                  {"Weight", nullptr},
                                                  {"Volume", nullptr},
                                                  {"Draft", nullptr},
                                                  {"Device Control", nullptr},
                                                  {"Echosounder Raw Samples", nullptr},
                                                  {"Pressure", nullptr},
                                                  {"Rotation (X)", "Rotation (X, Y, Z)"},
                                                  {"Rotation (Y)", "Rotation (X, Y, Z)"},
                                                  {"Rotation (Z)", "Rotation (X, Y, Z)"},
                                                  {"Rate-of-Turn", nullptr},
                                                  {"Water Column Data", nullptr},
                                                  {"Layback", nullptr},
                                                  {"Multibeam Snippets", nullptr},
                                                  {"Acceleration (X)", nullptr},
                                                  {"Acceleration (Y)", nullptr},
                                                  {"Acceleration (Z)", nullptr},
                                                  {"Velocity (X)", nullptr},
                                                  {"Velocity (Y)", nullptr},
                                                  {"Velocity (Z)", nullptr},
                                                  {"Rate-of-Turn (X)", nullptr},
                                                  {"Rate-of-Turn (Y)", nullptr},
                                                  {"Rate-of-Turn (Z)", nullptr},
                                                  {"Easting Speed", nullptr},
                                                  {"Northing Speed", nullptr},
                                                  {"PPS Timetag", nullptr},
                                                  {"PPS Pulse", nullptr},
                                                  {"SBP Data", nullptr},
                                                  {"ADCP Speed", nullptr},
                                                  {"FLS Data", nullptr}};
// Keeps the row count equal to that of the icon table below, which is indexed by the same type. It
// checks the number of rows, not their order.
static_assert(std::size(kObservationTypes) == 115);

// Icon offsets of observation types 0 to 114 (see GetObservationTypeIcon).
constexpr int kObservationIcons[115] = {
    0,  1,  2,  2,  3,  3,  4,  5,  6,  7,  8,  8,  8,  8,  0,  0,  0,  0,  0,  0,  // 0-19
    9,  9,  9,  9,  0,  0,  0,  0,  0,  0,  12, 13, 14, 11, 29, 0,  52, 15, 16, 17, // 20-39
    18, 0,  0,  22, 23, 24, 19, 20, 18, 10, 25, 27, 26, 28, 36, 30, 33, 8,  32, 31, // 40-59
    34, 35, 37, 63, 38, 39, 40, 40, 41, 42, 44, 45, 46, 47, 48, 28, 59, 49, 50, 51, // 60-79
    53, 54, 55, 56, 57, 58, 60, 61, 62, 0,  63, 64, 19, 20, 21, 43, 65, 66, 48, 67, // 80-99
    68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82};                    // 100-114

} // namespace deftext_detail

// ---- Names ------------------------------------------------------------------

CString GetObservationDefName(const std::uint8_t* obs)
{
    return deftext_detail::ObsName(obs);
}
CString GetNodeDefName(const std::uint8_t* node)
{
    return deftext_detail::NodeName(node);
}
CString GetDefinitionName(const std::uint8_t* obj)
{
    return deftext_detail::ObjName(obj);
}
CString GetSystemDefName(const std::uint8_t* sys)
{
    return deftext_detail::SysName(sys);
}
// The fallback replaces a null record only. A record whose name field is empty still gives an
// empty text, and the same holds for the three variants below.
CString GetObservationDefNameOr(const std::uint8_t* obs, const CString& fallback)
{
    return obs == nullptr ? fallback : deftext_detail::ObsName(obs);
}
CString GetNodeDefNameOr(const std::uint8_t* node, const CString& fallback)
{
    return node == nullptr ? fallback : deftext_detail::NodeName(node);
}
CString GetDefinitionNameOr(const std::uint8_t* obj, const CString& fallback)
{
    return obj == nullptr ? fallback : deftext_detail::ObjName(obj);
}
CString GetSystemDefNameOr(const std::uint8_t* sys, const CString& fallback)
{
    return sys == nullptr ? fallback : deftext_detail::SysName(sys);
}

// ---- Enumeration texts ----------------------------------------------------------

CString GetCoordinateTypeText(int type, bool upper)
{
    // The header list's table of coordinate types is the one table.
    return deftext_detail::Upper(GetCoordinateTypeName(type), upper);
}

CString GetCoordinateTypeAbbreviation(int type, bool upper)
{
    return deftext_detail::Upper(deftext_detail::Lookup(deftext_detail::kCoordinateAbbreviations, type, "???"), upper);
}

CString GetDatumSelectorText(int selector, bool upper)
{
    // A null fallback lets the empty text signal that the selector has no fixed name. This works
    // because no table entry is itself empty.
    CString text = deftext_detail::Lookup(deftext_detail::kDatumSelectors, selector, nullptr);
    // Selectors count datums from 0, the text from 1 (INT_MAX wraps as an int32 does).
    if (text.IsEmpty())
        text.Format("Datum%d", static_cast<int>(static_cast<unsigned>(selector) + 1u));
    // Upper case is applied last so that it also covers the numbered form: selector 3 gives
    // "Datum4", or "DATUM4" with `upper`.
    return deftext_detail::Upper(text, upper);
}

// Works like GetDatumSelectorText, except that the number is shown unchanged: selector 3 gives
// "Height3", not "Height4".
CString GetHeightSelectorText(int selector, bool upper)
{
    CString text = deftext_detail::Lookup(deftext_detail::kHeightSelectors, selector, nullptr);
    if (text.IsEmpty())
        text.Format("Height%d", selector);
    return deftext_detail::Upper(text, upper);
}

CString GetFilterTypeText(int type)
{
    return deftext_detail::Lookup(deftext_detail::kFilterTypes, type, "Undefined");
}
// Knows only the codes -2 to 1. A selector holding a real object id above 1 reads "Undefined"
// here, so callers that have the object use GetVesselObjectText.
CString GetVesselObjectSelectorText(int selector)
{
    return deftext_detail::Lookup(deftext_detail::kVesselObjectSelectors, selector, "Undefined");
}
CString GetObjectTypeText(int type)
{
    return deftext_detail::Lookup(deftext_detail::kObjectTypes, type, "Undefined");
}
CString GetNodeTypeText(int type)
{
    return deftext_detail::Lookup(deftext_detail::kNodeTypes, type, "Undefined");
}

CString GetSystemTypeText(int type)
{
    // Types count from 1, so both ends need the test before the subtraction: 1 reads entry 0, 47
    // reads entry 46, and 0 or 48 gives "Undefined".
    if (type < 1 || type > static_cast<int>(std::size(deftext_detail::kSystemTypes)))
        return "Undefined";
    return deftext_detail::kSystemTypes[type - 1];
}

CString GetObservationTypeText(int type, bool combined, int systemType)
{
    // Guards the table access below. Here 0 is valid and 115 is the first type past the end,
    // unlike the system types, which start at 1.
    if (type < 0 || type >= static_cast<int>(std::size(deftext_detail::kObservationTypes)))
        return "Undefined";
    // Type 52 is "ROV Altitude" in the table, but system type 36, "Dredging Sensor", gives it
    // another meaning. The test must precede the table access, or the table text would win.
    if (type == 52 && systemType == 36)
        return "Hopper Level";
    const auto& texts = deftext_detail::kObservationTypes[type];
    // With `combined`, type 46 gives "Pitch, Roll and Heave" instead of "Pitch". Type 99 has no
    // group text and gives "Acceleration (X)" either way.
    if (combined && texts.combined != nullptr)
        return texts.combined;
    return texts.component != nullptr ? texts.component : "Undefined";
}

CString GetVesselObjectText(int selector, const std::uint8_t* obj)
{
    // Must come first, because the next test reads the id out of the record.
    if (obj == nullptr)
        return "???";
    // The object's own id is tested before the general positive case. For an object with id 5,
    // selector 5 gives its name, while selector 6 gives "Vessel Object 6".
    if (selector == 0 || selector == deftext_detail::Int32At(obj, kObjDefSize, kObjDefIdAt))
        return deftext_detail::ObjName(obj);
    if (selector > 0) {
        CString text;
        text.Format("Vessel Object %d", selector);
        return text;
    }
    // Only negative selectors get this far, so the table supplies the texts for -1 and -2, and -3
    // gives "Undefined".
    return GetVesselObjectSelectorText(selector);
}

// The ids follow no formula, so each kind is listed. A kind without a case, such as -4 or 3, gets
// 20154, the id KindResourceId also uses for unknown codes.
unsigned HeightSourceResourceId(int kind)
{
    switch (kind) {
    case -9: return 20115;
    case -3: return 20465;
    case -2: return 20101;
    case -1: return 20082;
    case 0: return 20461;
    case 1: return 20100;
    case 2: return 20464;
    default: return 20154;
    }
}

// A separate code space from HeightSourceResourceId: code -1 gives 20157 here but 20082 there, so
// the two must not be swapped.
unsigned KindResourceId(int code)
{
    // Codes 2 to 10 map to consecutive ids, 2 to 20466 and 10 to 20474. The lower bound keeps the
    // subtraction from going negative before the cast to unsigned.
    if (code >= 2 && code <= 10)
        return 20466u + static_cast<unsigned>(code - 2);
    // Codes 11 to 13 do not continue the run: 11 is 20484 rather than 20475, so widening the range
    // above would give wrong ids.
    switch (code) {
    case -1: return 20157;
    case 0: return 20151;
    case 1: return 20082;
    case 11: return 20484;
    case 12: return 20482;
    case 13: return 20496;
    default: return 20154;
    }
}

// An unknown kind is not filtered out here. It still asks the library for a text, under the
// default id.
CString GetHeightSourceResourceText(int kind)
{
    return VRES_GetString(HeightSourceResourceId(kind));
}
CString GetKindResourceText(int code)
{
    return VRES_GetString(KindResourceId(code));
}

// ---- Icons and tree items ---------------------------------------------------------

int GetObservationTypeIcon(int type)
{
    if (type < 0 || type >= static_cast<int>(std::size(deftext_detail::kObservationIcons)))
        return 0;
    // Type 30 gives 12, which becomes image 100 with the base of 88 that InsertDefinitionTree
    // uses. Zero is a valid offset too, so an unknown type shows the image at the base itself.
    return deftext_detail::kObservationIcons[type];
}

// Each flag matters only for some types: `fixed` for type 2, `variable` for types 3 and 4, which
// share their icons. For other types both are ignored.
int GetNodeTypeIcon(int type, bool variable, bool fixed)
{
    switch (type) {
    case 1: return 3;
    case 2: return fixed ? 6 : 1;
    case 3:
    case 4: return variable ? 5 : 2;
    case 5: return 4;
    default: return 0;
    }
}

// The id matters only for types 0 and 10, where object 1 gets icon 7 and the others icon 3. With
// type 0, id 1 gives 7 and id 2 gives 3.
int GetObjectTypeIcon(int type, int objectId)
{
    switch (type) {
    case 0:
    case 10: return objectId == 1 ? 7 : 3;
    case 1: return 4;
    case 2: return 5;
    case 3: return 6;
    case 11: return 10;
    case 12: return 8;
    case 13: return 11;
    case 14: return 9;
    case 15: return 14;
    case 20: return 12;
    case 21: return 13;
    case 101: return 1;
    case 102: return 2;
    default: return 0;
    }
}

namespace deftext_detail {

// Shared last step of the four public insert functions, which differ in how they find the name and
// image.
Vyk::TreeItemHandle InsertItem(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, const std::uint8_t* record,
                               const CString& text, int image)
{
    if (record == nullptr)
        return Vyk::kNoTreeItem;
    // The item data is the record's address, not a copy, so it can be turned back into a record
    // only while that record stays in place. The same index serves as normal and selected image,
    // so selection does not change the icon.
    return tree.InsertItem(parent, text, image, image, reinterpret_cast<std::uintptr_t>(record));
}

} // namespace deftext_detail

Vyk::TreeItemHandle InsertObservationItem(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, const std::uint8_t* obs,
                                          int base)
{
    // InsertItem tests for null as well, but that would be too late here, since the type is read
    // from the record first.
    if (obs == nullptr)
        return Vyk::kNoTreeItem;
    // The type is at byte 84 of the observation record. A value outside the icon table is harmless
    // to the lookup, which then gives offset 0.
    const int type = deftext_detail::Int32At(obs, 240, 84);
    return deftext_detail::InsertItem(tree, parent, obs, deftext_detail::ObsName(obs),
                                      base + GetObservationTypeIcon(type));
}

Vyk::TreeItemHandle InsertNodeItem(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, const std::uint8_t* node, int base)
{
    if (node == nullptr)
        return Vyk::kNoTreeItem;
    const int type = deftext_detail::Int32At(node, 128, 76);
    // Both flags are false, so the tree shows the plain icons: type 2 uses offset 1, and types 3
    // and 4 use offset 2.
    return deftext_detail::InsertItem(tree, parent, node, deftext_detail::NodeName(node),
                                      base + GetNodeTypeIcon(type, false, false));
}

Vyk::TreeItemHandle InsertObjectItem(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, const std::uint8_t* obj,
                                     int base)
{
    if (obj == nullptr)
        return Vyk::kNoTreeItem;
    const int type = deftext_detail::Int32At(obj, kObjDefSize, kObjDefClassCodeAt);
    // The id is needed besides the type because GetObjectTypeIcon gives object 1 its own icon for
    // types 0 and 10.
    const int id = deftext_detail::Int32At(obj, kObjDefSize, kObjDefIdAt);
    return deftext_detail::InsertItem(tree, parent, obj, deftext_detail::ObjName(obj),
                                      base + GetObjectTypeIcon(type, id));
}

Vyk::TreeItemHandle InsertSystemItem(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, const std::uint8_t* sys,
                                     int base)
{
    if (sys == nullptr)
        return Vyk::kNoTreeItem;
    const int type = deftext_detail::Int32At(sys, 776, 28);
    // The type itself is the offset, without a table or range check, so the image list must hold
    // the system icons in type order. With base 40, types 1 to 47 take images 41 to 87, just below
    // the observation icons at 88.
    return deftext_detail::InsertItem(tree, parent, sys, deftext_detail::SysName(sys), base + type);
}

// Adds to what is already under `parent` and clears nothing, so calling it twice for the same
// parent adds the items twice.
void InsertDefinitionTree(int mode, Vyk::TreeItemHandle parent, Vyk::ITreeSink& tree, const CObsDefList* observations,
                          const CSysDefList* systems, bool hideOffsetSystems)
{
    if (mode == 0) {
        if (systems == nullptr)
            return;
        // The loop header has no step because GetNextRecord moves `at` on. It runs before each
        // `continue`, so a skipped system can't stall the loop.
        for (POSITION at = systems->GetHeadPosition(); at != nullptr;) {
            const std::uint8_t* sys = systems->GetNextRecord(at);
            const int type = deftext_detail::Int32At(sys, 776, 28);
            // These are "Time Synchronization System" and "Offset System" in the table of system
            // types. Type 18 is left out whatever the flag says.
            if (type == 18 || (type == 16 && hideOffsetSystems))
                continue;
            // The system goes in first because its observations need its handle as their parent.
            // Whether it has any is only known afterwards.
            const Vyk::TreeItemHandle item = InsertSystemItem(tree, parent, sys, 40);
            if (item == Vyk::kNoTreeItem)
                continue;
            // The int32 at byte 64 of the system record is the key that selects its observations.
            // With a null list nothing is added, so the check below removes each system again and
            // mode 0 leaves no items.
            if (observations != nullptr)
                observations->AddTreeItemsOfSystem(tree, item, deftext_detail::Int32At(sys, 776, 64), 88);
            // Counts what the sink really holds, so a system is also removed if its observations
            // were all refused.
            if (tree.GetChildCount(item) == 0)
                tree.DeleteItem(item);
        }
    } else if (mode == 1) {
        if (observations == nullptr)
            return;
        // The list's own order is kept and no system is consulted, so `hideOffsetSystems` has no
        // effect in this mode.
        for (POSITION at = observations->GetHeadPosition(); at != nullptr;)
            InsertObservationItem(tree, parent, observations->GetNextRecord(at), 88);
    }
}
