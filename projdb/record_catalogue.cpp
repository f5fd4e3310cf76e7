/*
 * Answers questions about project-database records from their RecId: name, stored size, keys,
 * variant, label, matching data record and group. The answers come from one table indexed by RecId
 * and from switches and id lists beside it, so a new record type usually has to be entered in
 * several of them. A header record leads to its data record through GetDataRecordId, sometimes
 * depending on a variant held in the header, and that data id leads to a size through
 * GetDataRecordSize. Record contents are read only through RecordBytes, so a short or empty record
 * gives zeros or empty texts. The tables are constant, and no call depends on an earlier one.
 */
#include "projdb/record_catalogue.h"

#include "projdb/header_list.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace record_catalogue_detail {

namespace rb = Vyk::RecordBytes;

// One row of the table by RecId. Neither text identifies a row: 96 and 97 share the code iE55nn,
// and many names occur several times, so look rows up by index only.
struct RecordIdEntry
{
    const char* code; // null: no entry
    // Also the fallback when the record's own text is empty or no record is given.
    const char* name;
    // Offset 0 is a real position, as for RecId 3 or 176, so the test for a text must be >= 0 and
    // not > 0.
    int ownTextOffset; // -1: the record carries no name text
    // Size of the header layout only. The data records (iE and iT codes) have 0 here and get their
    // sizes from GetDataRecordSizeInfo.
    int storedSize;    // 0: no header layout
};

// Indexed by RecId 0 to kMaxRecId.
constexpr RecordIdEntry kRecordIds[] = {
    {nullptr, nullptr, -1, 0},                   // 0
    {"iHxxxx", "Line Name", -1, 56},             // 1
    {"iH0001", "Project Name", 9, 60},           // 2
    {"iH0002", "Project Data", 0, 53},           // 3
    {"iH0003", "Media Format", 12, 56},          // 4
    {"iH0004", "Client", 0, 53},                 // 5
    {"iH0005", "Contractor", 0, 53},             // 6
    {"iH0006", "Contractor", 0, 53},             // 7
    {"iH0007", "Contractor", 0, 53},             // 8
    {"iH00n8", "Line Data", -1, 80},             // 9
    {"iH00n9", "Waypoint Data", -1, 56},         // 10
    {"iH0100", "Magnetic Variation", 20, 84},    // 11
    {"iH0101", "Magnetic Variation", -1, 64},    // 12
    {"iH011n", "Datum Ellipsoid", 4, 72},        // 13
    {"iHx12x", "Datum Shift", -1, 72},           // 14
    {"iH0130", "Datum Shift", 16, 84},           // 15
    {"iH0140", "Projection", 16, 80},            // 16
    {"iH0150", "Transverse Mercator", -1, 64},   // 17
    {"iH0160", "Mercator", -1, 56},              // 18
    {"iH0170", "Lambert", -1, 88},               // 19
    {"iH0180", "Oblique Mercator", -1, 104},     // 20
    {"iH0181", "Tangent Plane", -1, 72},         // 21
    {"iH0190", "Stereographic", -1, 72},         // 22
    {"iH0199", "Projection", 8, 80},             // 23
    {"iH0200", "Summary", -1, 28},               // 24
    {"iH021x", "Object", -1, 2880},              // 25
    {"iH022x", "Streamer", -1, 2872},            // 26
    {"iH023x", "Gun Array", -1, 2868},           // 27
    {"iH024x", "Towed Buoy", -1, 2864},          // 28
    {"iH10xx", "Reference Point", -1, 80},       // 29
    {"iH11n0", "Steered Point", 4, 80},          // 30
    {"iH12n0", "Navigation", 4, 80},             // 31
    {"iH12n1", "Quality", 8, 80},                // 32
    {"iH13n0", "Vessel Time", -1, 16},           // 33
    {"iH14xx", "Singlebeam", 40, 72},            // 34
    {"iH15x0", "Sound Velocity", 80, 112},       // 35
    {"iH15x1", "Sound Velocity", -1, 20},        // 36
    {"iH16x0", "USBL System", -1, 40},           // 37
    {"iH16x1", "USBL System", -1, 56},           // 38
    {"iH16n2", "USBL System", 8, 84},            // 39
    {"iH17xx", "PRH Sensor", 68, 96},            // 40
    {"iH17x1", "PRH Sensor", 8, 84},             // 41
    {"iH21n0", "Streamer Geometry", -1, 40},     // 42
    {"iH21n1", "Streamer Geometry", -1, 60},     // 43
    {"iH21n2", "Streamer Compass", -1, 80},      // 44
    {"iH21n3", "Streamer Depth", -1, 80},        // 45
    {"iH22n0", "Compass Location", -1, 40},      // 46
    {"iH2300", "Compass Correction", -1, 75},    // 47
    {"iH23n0", "Compass Correction", -1, 28},    // 48
    {"iH2301", "Compass Correction", -1, 80},    // 49
    {"iH23n1", "Compass Correction", -1, 28},    // 50
    {"iH24n0", "Seismic Receiver", -1, 48},      // 51
    {"iH24n1", "Auxiliary Channel", -1, 80},     // 52
    {"iH25n0", "Streamer Depth", -1, 32},        // 53
    {"iH31n0", "Gun Array Geometry", -1, 56},    // 54
    {"iH31n1", "Gun Definition", -1, 28},        // 55
    {"iH32n0", "Gun Array Depth", -1, 76},       // 56
    {"iH32n1", "Gun Array Depth", -1, 36},       // 57
    {"iH32n2", "Gun Array Depth", -1, 80},       // 58
    {"iH33n0", "Gun Firing Sequence", -1, 100},  // 59
    {"iH34n0", "Gun Array Pressure", -1, 28},    // 60
    {"iH34n1", "Gun Array Pressure", -1, 80},    // 61
    {"iH41n0", "Towed Buoy", -1, 56},            // 62
    {"iH5066", "Fixed Node", -1, 96},            // 63
    {"iH5166", "Variable Node", -1, 44},         // 64
    {"iH52nn", "Observation", 8, 104},           // 65
    {"iH5306", "Observation", -1, 72},           // 66
    {"iH5307", "Composite Range", -1, 12},       // 67
    {"iH54nn", "Observation", -1, 64},           // 68
    {"iH5500", "Quality", -1, 76},               // 69
    {"iH56n0", "Corrections", 24, 80},           // 70
    {"iH600n", "GNSS System", 4, 84},            // 71
    {"iH610n", "DGPS Station", 8, 84},           // 72
    {"iH620n", "GNSS Position", 28, 72},         // 73
    {"iH6300", "GNSS Strategy", -1, 3},          // 74
    {"iH6301", "DGPS Strategy", -1, 20},         // 75
    {"iH65nx", "DGPS Source", 8, 104},           // 76
    {"iH66nn", "DGPS Source", -1, 84},           // 77
    {"iH67n0", "GNSS Height", -1, 104},          // 78
    {"iH7000", "User Defined", -1, 76},          // 79
    {"iH7010", "User Defined", -1, 80},          // 80
    {"iH7020", "User Defined", -1, 24},          // 81
    {"iH7021", "User Defined", -1, 76},          // 82
    {"iE1xxx", "Fix", -1, 0},                    // 83
    {"iE12n0", "Navigation", -1, 0},             // 84
    {"iE14n0", "Singlebeam", -1, 0},             // 85
    {"iE16n0", "USBL", -1, 0},                   // 86
    {"iE17n0", "PRH Sensor", -1, 0},             // 87
    {"iE22n0", "Compass Data", -1, 0},           // 88
    {"iE24n1", "Auxiliary Data", -1, 0},         // 89
    {"iE25n0", "Streamer Data", -1, 0},          // 90
    {"iE32n0", "Gun Array Depth", -1, 0},        // 91
    {"iE33n0", "Gun Firing Sequence", -1, 0},    // 92
    {"iE34n0", "Gun Array Pressure", -1, 0},     // 93
    {"iE52nn", "Observation", -1, 0},            // 94
    {"iE54nn", "Observation", -1, 0},            // 95
    {"iE55nn", "Quality", -1, 0},                // 96
    {"iE55nn", "Corrections", -1, 0},            // 97
    {"iE620n", "GNSS Position", -1, 0},          // 98
    {"iE621n", "GNSS Position", -1, 0},          // 99
    {"iE6303", "GNSS Data", -1, 0},              // 100
    {"iE640n", "GNSS Data", -1, 0},              // 101
    {"iE65nn", "DGPS Source", -1, 0},            // 102
    {"iE7010", "User Defined", -1, 0},           // 103
    {"iT1001", "Cycle", -1, 0},                  // 104
    {"iT14n0", "Singlebeam", -1, 0},             // 105
    {"iT16n0", "USBL", -1, 0},                   // 106
    {"iT17n0", "PRH Sensor", -1, 0},             // 107
    {"iT52nn", "Observation", -1, 0},            // 108
    {"iT54nn", "Observation", -1, 0},            // 109
    {"iT55nn", "Quality", -1, 0},                // 110
    {"iT56nn", "Corrections", -1, 0},            // 111
    {"iT620n", "GNSS Position", -1, 0},          // 112
    {"iT621n", "GNSS Position", -1, 0},          // 113
    {"iT6303", "GNSS Data", -1, 0},              // 114
    {"iT631x", "GNSS Ephemeris", -1, 0},         // 115
    {"iT632x", "GNSS UTC Iono", -1, 0},          // 116
    {"iT6330", "GNSS Meteo", -1, 0},             // 117
    {"iT640n", "GNSS Data", -1, 0},              // 118
    {"iT65nn", "DGPS Source", -1, 0},            // 119
    {"iT67n0", "GNSS Height", -1, 0},            // 120
    {"iT7010", "User Defined", -1, 0},           // 121
    {"iC0001", "Comment", -1, 0},                // 122
    {"iC0002", "Comment", -1, 0},                // 123
    {"iC0003", "Comment", -1, 0},                // 124
    {"iV1xxx", "Fix", -1, 4},                    // 125
    {"iV1001", "Cycle", -1, 4},                  // 126
    {"iV12n0", "Navigation", -1, 12},            // 127
    {"iV16n0", "USBL", -1, 36},                  // 128
    {"iV55nn", "Quality", -1, 8},                // 129
    {"iV621n", "GNSS Position", -1, 12},         // 130
    {"iV631x", "GNSS Ephemeris", -1, 8},         // 131
    {"iV632x", "GNSS UTC Iono", -1, 4},          // 132
    {"iV6330", "GNSS Meteo", -1, 4},             // 133
    {"iV65nn", "DGPS Source", -1, 12},           // 134
    {"iV0001", "Survey Comment", -1, 1},         // 135
    {"iV0002", "Line Comment", -1, 1},           // 136
    {"iV0003", "Event Comment", -1, 1},          // 137
    {"iH8000", "Closure", -1, 100},              // 138
    {"iH0020", "UTC to GPS", -1, 4},             // 139
    {"iH8100", "Corrections", -1, 40},           // 140
    {"iH81n0", "Corrections", -1, 16},           // 141
    {"iV5066", "Fixed Node", -1, 12},            // 142
    {"iV8600", "P5/94", -1, 4},                  // 143
    {"iH85x0", "Multibeam", -1, 96},             // 144
    {"iE8500", "Multibeam", -1, 0},              // 145
    {"iE8600", "P5/94", -1, 0},                  // 146
    {"iV8700", "Gun Controller", -1, 4},         // 147
    {"iE8700", "Gun Controller", -1, 0},         // 148
    {"iV1002", "Heartbeat", -1, 4},              // 149
    {"iT1002", "Heartbeat", -1, 0},              // 150
    {"iV1003", "Version", -1, 8},                // 151
    {"iE8800", "Manual Layback", -1, 0},         // 152
    {"iH0021", "Survey Unit", 0, 48},            // 153
    {"iH17x2", "PRH Sensor", -1, 12},            // 154
    {"iV8900", "Side Scan Sonar", -1, 4},        // 155
    {"iE8900", "Side Scan Sonar", -1, 0},        // 156
    {"iV9000", "Raw Data", -1, 4},               // 157
    {"iE9000", "Raw Data", -1, 0},               // 158
    {"iV1004", "Last ID", -1, 20},               // 159
    {"iV1466", "Chart Datum", -1, 16},           // 160
    {"iV1005", "Last ID", -1, 20},               // 161
    {"iV10x1", "Squat Model", -1, 32},           // 162
    {"iV10x2", "Squat Model", -1, 24},           // 163
    {"iH6266", "GNSS Position", -1, 72},         // 164
    {"iE62nn", "GNSS Position", -1, 0},          // 165
    {"iH021n", "Object", 4, 28080},              // 166
    {"iH022n", "Streamer", 4, 28072},            // 167
    {"iH023n", "Gun Array", 4, 28068},           // 168
    {"iH024n", "Towed Buoy", 4, 28064},          // 169
    {"iH91x1", "Multitransducer", -1, 104},      // 170
    {"iH9102", "Multitransducer", -1, 32},       // 171
    {"iE9101", "Multitransducer", -1, 0},        // 172
    {"iH9201", "Side Scan Sonar", -1, 40},       // 173
    {"iH920n", "Side Scan Sonar", -1, 52},       // 174
    {"iE9201", "Side Scan Sonar", -1, 0},        // 175
    {"iH0000", "Line Name", 0, 120},             // 176
    {"iV8601", "Eventing OLD", -1, 4},           // 177
    {"iE8601", "Eventing OLD", -1, 0},           // 178
    {"iV1470", "Chart Datum", -1, 32},           // 179
    {"iH5070", "Fixed Node", -1, 128},           // 180
    {"iH6270", "GNSS Position", -1, 88},         // 181
    {"iH10x0", "Reference Point", -1, 88},       // 182
    {"iH14nn", "Singlebeam", 40, 108},           // 183
    {"iV1471", "Chart Datum", -1, 56},           // 184
    {"iV9300", "Target", -1, 24},                // 185
    {"iE9300", "Target", -1, 0},                 // 186
    {"iV9400", "SVP", -1, 4},                    // 187
    {"iV0120", "Datum Shift", -1, 40},           // 188
    {"iH8200", "Output", -1, 32},                // 189
    {"iH14nx", "Singlebeam", 28, 184},           // 190
    {"iH8500", "Multibeam", -1, 180},            // 191
    {"iH9101", "Multitransducer", -1, 160},      // 192
    {"iH1500", "Sound Velocity", 100, 136},      // 193
    {"iH1501", "Sound Velocity", -1, 32},        // 194
    {"iH16n1", "USBL System", -1, 72},           // 195
    {"iH17x0", "PRH Sensor", 96, 120},           // 196
    {"iH10n0", "Reference Point", 32, 104},      // 197
    {"iV1472", "Chart Datum", -1, 72},           // 198
    {"iH6272", "GNSS Position", -1, 104},        // 199
    {"iH65nn", "DGPS Source", 8, 112},           // 200
    {"iH51n0", "Variable Node", 8, 56},          // 201
    {"iH16n0", "USBL System", -1, 52},           // 202
    {"iV1474", "Chart Datum", -1, 1184},         // 203
    {"iH5000", "Fixed Node", 4, 688},            // 204
    {"iH62nn", "GNSS Position", 616, 664},       // 205
    {"iH0120", "Datum Shift", -1, 88},           // 206
    {"iH9500", "Dredging", -1, 552},             // 207
    {"iH9510", "Dredging", -1, 112},             // 208
    {"iH9511", "Dredging", -1, 296},             // 209
    {"iH951n", "Dredging", -1, 64},              // 210
    {"iE9500", "Dredging", -1, 0},               // 211
    {"iH9600", "Trigger", -1, 112},              // 212
    {"iV10n1", "Squat Model", -1, 32},           // 213
    {"iV10n2", "Squat Model", -1, 48},           // 214
    {"iV1000", "Fix", -1, 4},                    // 215
    {"iE1000", "Fix", -1, 0},                    // 216
    {"iH9501", "Dredging", -1, 200},             // 217
    {"iH17n0", "PRH Sensor", 152, 248},          // 218
    {"iH1475", "Singlebeam", 32, 352},           // 219
    {"iH8575", "Multibeam", -1, 360},            // 220
    {"iH9175", "Multitransducer", -1, 336},      // 221
    {"iE1475", "Singlebeam", -1, 0},             // 222
    {"iE8575", "Multibeam", -1, 0},              // 223
    {"iE9175", "Multitransducer", -1, 0},        // 224
    {"iH9512", "Dredging", -1, 368},             // 225
    {"iH1775", "PRH Sensor", 72, 312},           // 226
    {"iE1775", "PRH Sensor", -1, 0},             // 227
    {"iV0140", "Chart Datum", -1, 1192},         // 228
    {"iH025n", "Pipe Bundle", 4, 88},            // 229
    {"iH4200", "Node Link", -1, 112},            // 230
    {"iH9700", "Control", -1, 12},               // 231
    {"iT1003", "Event", -1, 0},                  // 232
    {"iH0010", "Meta Data", -1, 1280},           // 233
    {"iH9800", "Raw Data", -1, 176},             // 234
    {"iE9800", "Raw Data", -1, 0},               // 235
    {"iH0141", "Local Grid", 16, 176},           // 236
    {"iH0191", "Rectangular", -1, 104},          // 237
    {"iV9001", "Raw Data", -1, 88},              // 238
    {"iE9001", "Raw Data", -1, 0},               // 239
    {"iV9002", "Water Column", -1, 88},          // 240
    {"iV1006", "PPS", -1, 72},                   // 241
    {"iE1006", "PPS", -1, 0},                    // 242
    {"iV9003", "Snippets", -1, 208},             // 243
    {"iH5900", "Simplified ATT", -1, 376},       // 244
    {"iH59nn", "Full Harmonics ATT", -1, 1608},  // 245
    {"iH0121", "Datum Epoch", -1, 88},           // 246
    {"iV0121", "Datum Epoch", -1, 40},           // 247
    {"iH8400", "Multibeam", -1, 72},             // 248
    {"iV1007", "PPS Timetag", -1, 80},           // 249
    {"iE1007", "PPS Timetag", -1, 0},            // 250
    {"iV1008", "PPS Pulse", -1, 80},             // 251
    {"iE1008", "PPS Pulse", -1, 0},              // 252
    {"iH9103", "Bending Model", -1, 48},         // 253
    {"iV8602", "Eventing", -1, 88},              // 254
    {"iE8602", "Eventing", -1, 0},               // 255
    {"iV0300", "Driver Setting", 8, 152},        // 256
    {"iV9004", "Sub Bottom Profiling", -1, 96},  // 257
    {"iH6282", "GNSS Position", 632, 712},       // 258
    {"iE6282", "GNSS Position", -1, 0},          // 259
    {"iV1682", "USBL", -1, 72},                  // 260
    {"iE1682", "USBL", -1, 0},                   // 261
    {"iH9900", "ADCP", -1, 112},                 // 262
    {nullptr, nullptr, -1, 0},                   // 263
    {"iH9520", "Dumping", -1, 72},               // 264
    {"iV9005", "Sub Bottom Profiling", -1, 96},  // 265
    {"iV9005n", "Sub Bottom Profiling", -1, 24}, // 266
    {"iH021m", "Object", 4, 76},                 // 267
    {"iH021s", "Shape", -1, 400},                // 268
    {"iH0400", "BLOB", -1, 12},                  // 269
    {"iH0401", "BLOB", -1, 2060},                // 270
    {"iV1009", "Last ID", -1, 32},               // 271
    {"iH0110", "WKT1", -1, 4},                   // 272
    {"iH9910", "FLS", -1, 108},                  // 273
    {"iE8596", "Multibeam", -1, 0},              // 274
    {"iE9196", "Multitransducer", -1, 0},        // 275
};
// Ties the last row to kMaxRecId, so the range tests on a RecId also keep the index inside the
// table. It checks the number of rows, not their order: a row inserted in one place and another
// dropped elsewhere would still compile and shift the ids between them.
static_assert(std::size(kRecordIds) == kMaxRecId + 1);

// Null for an id outside the table and for the rows without a code, 0 and 263, so a caller needs
// just one test before using the row.
const RecordIdEntry* FindRecordIdEntry(int recId)
{
    if (recId < 0 || recId > kMaxRecId || kRecordIds[recId].code == nullptr)
        return nullptr;
    return &kRecordIds[recId];
}

std::string UnsupportedText(int recId)
{
    return "Unsupported (" + std::to_string(recId) + ")";
}

// The array length is part of the type. When adding an id to a list, raise its length by exactly
// one: too small does not compile, while too large fills the rest with 0 and makes RecId 0 count
// as listed. The search is linear, so the lists need no sorting.
template <std::size_t N>
bool IsListed(const std::array<int, N>& ids, int recId)
{
    return std::find(ids.begin(), ids.end(), recId) != ids.end();
}

// Byte offsets of up to three keys in a header record, in the order in which GetRecordKeys hands
// them out. That order need not be the order in the record: 244 and 245 have their first key at 16
// and the second at 8.
struct KeyOffsets
{
    int key1;
    int key2;
    int key3;
};

// Offsets of the int32 keys of a header record; -1 for none. RecId 204 has
// a computed second key and is handled by the caller.
KeyOffsets GetRecordKeyOffsets(int recId)
{
    // clang-format off
    switch (recId)
    {
    case 12: case 13: case 30: case 31: case 32: case 33: case 66: case 67: case 69: case 72:
    case 126: case 138: case 143: case 147: case 155: case 157: case 173: case 177: case 185:
    case 187: case 189: case 193: case 194: case 197: case 207: case 213: case 214: case 229:
    case 256: case 268: case 269:
        return {0, -1, -1};
    case 39: case 54: case 55: case 56: case 57: case 58: case 59: case 60: case 61: case 127:
    case 129: case 188: case 195: case 202: case 206: case 230: case 246: case 247: case 248:
    case 270:
        return {0, 4, -1};
    case 65:
        // The first int32 of this record is its variant, so the keys start at 4. The same holds
        // for the other ids in kVariantRecordIds: none of them has a key at offset 0.
        return {4, 44, -1};
    case 68: case 77: case 131: case 171: case 201: case 208: case 209: case 210: case 212:
    case 220: case 221: case 225: case 231: case 238: case 240: case 243: case 249: case 251:
    case 253: case 254: case 257: case 262: case 264: case 265: case 273:
        return {4, -1, -1};
    case 70: case 174: case 219: case 226: case 234: case 241: case 266:
        return {4, 8, -1};
    case 71:
        return {0, 16, -1};
    case 78:
        return {8, 12, -1};
    case 128:
        return {0, 4, 8};
    case 134:
        return {0, 8, -1};
    case 166: case 167: case 168: case 169: case 267:
        return {40, -1, -1};
    case 200:
        return {4, 20, -1};
    case 217: case 228:
        return {8, -1, -1};
    case 244: case 245:
        return {16, 8, -1};
    case 258:
        return {8, 12, 16};
    case 260:
        return {4, 8, 12};
    default:
        // An id without an entry is not an error; its keys all come out as -1.
        return {-1, -1, -1};
    }
    // clang-format on
}

// Two cases look alike but differ: a record type without this key gives -1, while a key that
// should be there but lies beyond the end of a short record gives 0, the answer of ReadInt32. A
// null target is skipped, so callers may ask for just the keys they need.
void StoreRecordKey(rb::ConstBytes record, int offset, int* key)
{
    if (key != nullptr)
        *key = offset < 0 ? -1 : rb::ReadInt32(record, offset);
}

// The text for a variant, or null when the id has no texts. For ids whose variant also selects the
// data record, the text is that record's code without the leading i, so these thresholds must
// agree with GetDataRecordId. For 220, variant 2 gives E8596 here and 274 there, and row 274 holds
// iE8596.
const char* GetVariantTextOnly(int recId, int v)
{
    // clang-format off
    switch (recId)
    {
    case 65: return v == 60 ? "E8800" : "E52nn";
    case 207: return v < 1 ? "Initial" : "Current";
    case 219: return v < 1 ? "E14n0" : "E1475";
    case 220: return v >= 2 ? "E8596" : v == 1 ? "E8575" : "E8500";
    case 221: return v >= 2 ? "E9196" : v == 1 ? "E9175" : "E9101";
    case 226: return v < 1 ? "E17n0" : "E1775";
    case 238: return v < 1 ? "E9000" : "E9001";
    case 240: case 243: case 273: return "E9001";
    case 242: return v < 1 ? "Old" : "Current";
    case 244: return v < 1 ? "Initial" : "Suffix";
    // The limit is 0 here and not 1 as for 244: variant 0 is already "Suffix" for 245 but still
    // "Initial" for 244.
    case 245: return v < 0 ? "Initial" : "Suffix";
    case 249:
        // Exact matches, unlike the ranges around it: a variant above 1 is reported as unknown and
        // not treated as the newest.
        return v == 0 ? "V1007_DisableWindowsClockSync"
               : v == 1 ? "V1007_EnableWindowsClockSync"
                        : "Unknown Version";
    case 254: return v < 1 ? "E8601" : "E8602";
    case 257: case 265: return v < 1 ? "V9004 E9001" : "V9005 E9001";
    // Three ranges: 1 and above, exactly 0, and negative. A negative variant is a form of its own
    // here and must not be clamped to 0.
    case 258: return v >= 1 ? "E6282" : v == 0 ? "E62nn" : "E620n";
    case 260: return v < 1 ? "E16n0" : "E1682";
    case 262: return "E9900";
    case 264: return "Initial";
    default: return nullptr;
    }
    // clang-format on
}

// A count inside a data record; a negative one counts as 0.
std::int64_t ReadRecordCount(rb::ConstBytes record, int offset)
{
    // Without the lower limit a negative count would make the computed size smaller than the fixed
    // start of the record. Widening to 64 bits first keeps the later sums and products from
    // overflowing.
    return std::max<std::int64_t>(0, rb::ReadInt32(record, offset));
}

// Total bytes of a data record whose length depends on a count stored in it. The cases must be the
// same ids that GetDataRecordSizeInfo marks as variable: one marked there but absent here would
// get size 0. If the record ends before its count, the count reads as 0 and only the constant part
// remains.
std::int64_t GetVariableRecordSize(int recId, rb::ConstBytes record)
{
    // clang-format off
    switch (recId)
    {
    case 145:
        // A count of 100 at offset 20 gives 100 * 32 + 40 = 3240 bytes. The count is an unsigned
        // 16-bit value, so it needs no lower limit.
        return std::int64_t{rb::ReadUInt16(record, 20)} * 32 + 40;
    case 148:
        // Two counts share this record: an item of the one at 80 takes nine 4-byte values, an item
        // of the one at 76 takes one. With 2 at 80 and 3 at 76 the size is (18 + 3) * 4 + 136 =
        // 220.
        return (ReadRecordCount(record, 80) * 9 + ReadRecordCount(record, 76)) * 4 + 136;
    case 158:
        return ReadRecordCount(record, 24) + 32;
    case 172:
        return std::int64_t{rb::ReadUInt16(record, 18)} * 24 + 40;
    case 175: case 186: case 223: case 224: case 263: case 274: case 275:
        // The count is in bytes and starts at byte 32, even for ids whose fixed size is larger.
        // For 223, with a fixed size of 112, a count of 80 gives just those 112 bytes.
        return ReadRecordCount(record, 28) + 32;
    case 235: case 255:
        // For 235 the count likewise includes fixed fields after byte 40: 280 gives the fixed size
        // of 320.
        return ReadRecordCount(record, 32) + 40;
    case 239:
        return ReadRecordCount(record, 80) + 88;
    default:
        return 0;
    }
    // clang-format on
}

// Offset of the text under which a record is listed; -1 for none.
int GetLabelTextOffset(int recId)
{
    // clang-format off
    switch (recId)
    {
    // These offsets are kept apart from ownTextOffset in the table because the two can differ: 71
    // has its name text at 4 and its label at 39, and 220 has a label at 16 but no name text.
    case 69: case 204: return 4;
    case 39: case 58: case 65: case 72: case 200: case 201: return 8;
    case 56: case 66: case 128: return 12;
    case 220: case 260: return 16;
    case 221: case 244: case 245: return 20;
    case 77: return 27;
    case 219: return 32;
    case 71: return 39;
    case 226: return 72;
    case 193: return 100;
    case 258: return 632;
    default: return -1;
    }
    // clang-format on
}

// Labels for records listed under the same text whatever they contain; null sends GetRecordLabel
// on to its next choice.
const char* GetFixedLabel(int recId)
{
    // clang-format off
    switch (recId)
    {
    case 126: return "--- Cycle Record";
    case 149: return "--- Heartbeat";
    case 151: return "--- Version Info";
    case 159: return "--- Last Used ID's";
    case 161: return "--- Last Used ID's (extension)";
    case 215: return "--- Fix Info";
    case 241: return "--- PPS";
    case 271: return "--- Last Used ID's (extension 2)";
    case 195: case 202: return "-";
    default: return nullptr;
    }
    // clang-format on
}

// Decides which records GroupGeodeticRecordsById keeps. These are ids of header records, as found
// in a header list, not of data records.
constexpr std::array<int, 22> kGeodeticRecordIds = {11, 12,  13,  15,  16,  17,  18,  19,  20,  21,  22,
                                                    23, 139, 153, 188, 206, 228, 236, 237, 246, 247, 272};
constexpr std::array<int, 9> kGnssPositionRecordIds = {71, 73, 78, 130, 164, 181, 199, 205, 258};
constexpr std::array<int, 11> kGnssSupportRecordIds = {72, 74, 75, 76, 77, 129, 131, 132, 133, 134, 200};
// Identifiers whose records take their variant from their first int32.
constexpr std::array<int, 16> kVariantRecordIds = {65,  68,  219, 220, 221, 226, 238, 240,
                                                   243, 254, 257, 258, 260, 262, 265, 273};

// Collects the data pointers by RecId. The map sorts the ids, while within one id the pointers
// keep the list's order, duplicates included. The pointers are the list's own: nothing is copied
// or owned here, so the result is usable only as long as the list keeps its records.
std::map<int, std::vector<std::uint8_t*>> GroupRecords(const CHdrList& list, bool geodeticOnly)
{
    std::map<int, std::vector<std::uint8_t*>> groups;
    POSITION position = nullptr;
    // The list moves position on with each call; the loop ends on the null entry, not on the
    // position.
    for (const sHdrEntry* entry = list.GetFirstEntry(position); entry != nullptr; entry = list.GetNextEntry(position)) {
        if (!geodeticOnly || IsGeodeticRecordId(entry->RecId))
            groups[entry->RecId].push_back(entry->pData);
    }
    return groups;
}

// Ids of data records, the results of GetDataRecordId. Passing a header id such as 34 answers
// false; its data id 85 answers true.
constexpr std::array<int, 12> kSensorDataRecordIds = {85, 222, 145, 223, 274, 172, 224, 275, 175, 211, 235, 263};

} // namespace record_catalogue_detail

// Picks in this order: the fixed words for the undefined id, "Unsupported (n)" for an id without a
// row, the code if asked for, the record's own text, and last the table name. With code set the
// record is never looked at.
std::string GetRecordIdName(int recId, bool code, Vyk::RecordBytes::ConstBytes record)
{
    namespace rb = Vyk::RecordBytes;
    namespace d = record_catalogue_detail;
    // Must come before the table lookup, which would otherwise report the id as unsupported.
    if (recId == kRecIdUndefined)
        return code ? "undef" : "Undefined";
    const auto* entry = d::FindRecordIdEntry(recId);
    if (entry == nullptr)
        return d::UnsupportedText(recId);
    if (code)
        return entry->code;
    if (entry->ownTextOffset >= 0 && record.data() != nullptr) {
        // No field width is known here, so the text runs to its first zero or, without one, to the
        // end of the record. The span must therefore cover this one record and no more.
        auto text = rb::ReadText(record, entry->ownTextOffset, rb::kToRecordEnd);
        if (!text.empty())
            return text;
    }
    return entry->name;
}

// Reads the table without FindRecordIdEntry, which changes nothing: the rows without a code hold
// size 0 as well. So 0 can mean an unknown id or a record without a header layout.
int GetRecordSize(int recId)
{
    if (recId < 0 || recId > kMaxRecId)
        return 0;
    return record_catalogue_detail::kRecordIds[recId].storedSize;
}

void GetRecordKeys(int recId, Vyk::RecordBytes::ConstBytes record, int* key1, int* key2, int* key3)
{
    namespace rb = Vyk::RecordBytes;
    namespace d = record_catalogue_detail;
    // Handled before the offset table because its second key is not stored as such and an offset
    // alone can't express that.
    if (recId == kRecIdFixedNode) {
        d::StoreRecordKey(record, 0, key1);
        // The key is the int32 at 32 plus one: a stored 0 gives 1, and a stored -1 gives 0. If the
        // record ends before that field, the read gives 0 and the key is 1, not -1. Adding as
        // unsigned makes the largest int32 wrap to the smallest instead of overflowing.
        if (key2 != nullptr)
            *key2 = static_cast<int>(static_cast<std::uint32_t>(rb::ReadInt32(record, 32)) + 1u);
        // Offset -1 stores -1, the same mark for "no such key" that other records get.
        d::StoreRecordKey(record, -1, key3);
        return;
    }
    const auto offsets = d::GetRecordKeyOffsets(recId);
    d::StoreRecordKey(record, offsets.key1, key1);
    d::StoreRecordKey(record, offsets.key2, key2);
    d::StoreRecordKey(record, offsets.key3, key3);
}

// Maps a header record to the id of the data record that goes with it; 0 means none, which is
// unambiguous since RecId 0 has no row. Several headers can share a data record (34, 183 and 190
// all give 85), so the mapping can't be reversed. The variant matters for only some ids; for the
// others any value will do.
int GetDataRecordId(int recId, int v)
{
    // clang-format off
    switch (recId)
    {
    case 34: case 183: case 190: return 85;
    case 40: case 196: case 218: return 87;
    // One exact value is singled out, not a range: 60 gives 152, while 59 and 61 both give 94.
    case 65: return v == 60 ? 152 : 94;
    case 125: return 83;
    case 126: return 104;
    case 128: return 86;
    case 129: return 96;
    case 131: return 115;
    case 132: return 116;
    case 133: return 117;
    case 134: return 102;
    case 143: return 146;
    case 144: case 191: return 145;
    case 147: return 148;
    case 149: return 150;
    case 151: return 232;
    case 155: return 156;
    case 157: return 158;
    case 170: case 192: return 172;
    case 173: return 175;
    case 177: return 178;
    case 185: return 186;
    case 207: return 211;
    case 215: return 216;
    case 219: return v <= 0 ? 85 : 222;
    // Variants above 2 are treated like 2, so a higher one still finds a data record instead of 0.
    case 220: return v >= 2 ? 274 : v == 1 ? 223 : 145;
    case 221: return v >= 2 ? 275 : v == 1 ? 224 : 172;
    case 226: return v <= 0 ? 87 : 227;
    case 234: return 235;
    case 238: return v <= 0 ? 158 : 239;
    case 240: case 243: case 257: case 265: case 273: return 239;
    case 241: return 242;
    case 249: return 250;
    case 251: return 252;
    case 254: return v <= 0 ? 178 : 255;
    // Here 0 is not the lowest form: 1 gives 259, 0 gives 165 and -1 gives 98.
    case 258: return v > 0 ? 259 : v == 0 ? 165 : 98;
    case 260: return v <= 0 ? 86 : 261;
    case 262: return 263;
    default: return 0;
    }
    // clang-format on
}

// Does the same as GetDataRecordId but takes the variant from the entry's record. An id whose data
// record depends on the variant must also be in kVariantRecordIds; otherwise 0 would be passed for
// it and, for example, 258 would always come out as 165.
int GetDataRecordIdOfEntry(const sHdrEntry* entry)
{
    namespace d = record_catalogue_detail;
    if (entry == nullptr)
        return 0;
    int variant = 0;
    if (d::IsListed(d::kVariantRecordIds, entry->RecId)) {
        // A negative size would turn into a huge unsigned length and defeat the bounds check of
        // the read.
        const auto size = static_cast<std::size_t>(std::max(entry->Size, 0));
        // Null data gets length 0, so the read answers 0 without touching the pointer. A record
        // shorter than 4 bytes gives variant 0 in the same way.
        variant = Vyk::RecordBytes::ReadInt32({entry->pData, entry->pData != nullptr ? size : 0}, 0);
    }
    return GetDataRecordId(entry->RecId, variant);
}

// For RecId 220 and variant 2, mode 1 gives "2 (E8596)", mode -1 gives "E8596 (2)" and any other
// mode gives "E8596". An id without variant texts gives the bare number in every mode.
std::string GetRecordVariantText(int recId, int variant, int mode)
{
    const char* text = record_catalogue_detail::GetVariantTextOnly(recId, variant);
    if (text == nullptr)
        return std::to_string(variant);
    if (mode == 1)
        return std::to_string(variant) + " (" + text + ")";
    if (mode == -1)
        return std::string(text) + " (" + std::to_string(variant) + ")";
    return text;
}

// Gives the fixed size of a data record and whether its real length depends on its contents. Both
// outputs are set on every path, with 0 and false for an id that is not listed. The cases are
// grouped by size, so look for an existing group before adding an id.
void GetDataRecordSizeInfo(int recId, int& size, bool& variable)
{
    variable = false;
    // clang-format off
    switch (recId)
    {
    case 85: case 104: case 150: case 156: size = 24; return;
    case 158: case 175: case 186: size = 32; variable = true; return;
    case 94: case 117: size = 40; return;
    case 145: case 172: case 255: size = 40; variable = true; return;
    case 152: size = 48; return;
    case 216: size = 56; return;
    case 83: case 86: case 87: case 96: size = 64; return;
    case 102: size = 72; return;
    case 239: size = 88; variable = true; return;
    case 263: size = 92; variable = true; return;
    case 252: size = 96; return;
    case 98: size = 104; return;
    case 222: case 232: size = 112; return;
    // For these the fixed size is more than the constant part in GetVariableRecordSize, which is
    // 32. So don't compute a length by adding the stored count to this size.
    case 223: case 224: size = 112; variable = true; return;
    case 116: size = 120; return;
    case 261: size = 128; return;
    case 148: size = 136; variable = true; return;
    case 211: case 227: case 242: size = 152; return;
    case 165: size = 160; return;
    case 274: case 275: size = 160; variable = true; return;
    case 146: case 250: size = 216; return;
    case 115: size = 256; return;
    case 259: size = 288; return;
    case 178: size = 312; return;
    case 235: size = 320; variable = true; return;
    default: size = 0; return;
    }
    // clang-format on
}

int GetDataRecordFixedSize(int recId)
{
    int size = 0;
    bool variable = false;
    GetDataRecordSizeInfo(recId, size, variable);
    return size;
}

// The fixed size answers for records of constant length and whenever no record is given, which for
// a variable id is not the full length. The 64-bit result holds the largest count plus the
// constant part without overflow.
std::int64_t GetDataRecordSize(int recId, Vyk::RecordBytes::ConstBytes record)
{
    int size = 0;
    bool variable = false;
    GetDataRecordSizeInfo(recId, size, variable);
    if (!variable || record.data() == nullptr)
        return size;
    return record_catalogue_detail::GetVariableRecordSize(recId, record);
}

// Tries a text in the record, then a fixed label, then the two numbered PPS forms, and last the
// code from the table. An id with a text offset stops at the first step even if its text is empty
// or the record is missing: the label is then empty, without a fallback.
std::string GetRecordLabel(int recId, Vyk::RecordBytes::ConstBytes record)
{
    namespace rb = Vyk::RecordBytes;
    namespace d = record_catalogue_detail;
    if (const int offset = d::GetLabelTextOffset(recId); offset >= 0)
        return rb::ReadText(record, offset, rb::kToRecordEnd);
    if (const char* label = d::GetFixedLabel(recId))
        return label;
    // The number is the int32 at offset 4; a record too short to hold it is shown with 0.
    if (recId == kRecIdPpsTimetag)
        return "PPS timetag " + std::to_string(rb::ReadInt32(record, 4));
    if (recId == kRecIdPpsPulse)
        return "PPS pulse " + std::to_string(rb::ReadInt32(record, 4));
    // Ids without a row also end here and give "Unsupported (n)", so a label comes back for any
    // id.
    return GetRecordIdName(recId, true);
}

bool IsGeodeticRecordId(int recId)
{
    return record_catalogue_detail::IsListed(record_catalogue_detail::kGeodeticRecordIds, recId);
}

bool IsGnssPositionRecordId(int recId)
{
    return record_catalogue_detail::IsListed(record_catalogue_detail::kGnssPositionRecordIds, recId);
}

bool IsGnssSupportRecordId(int recId)
{
    return record_catalogue_detail::IsListed(record_catalogue_detail::kGnssSupportRecordIds, recId);
}

// Expects the id of a data record. For a header, get the id from GetDataRecordId or
// GetDataRecordIdOfEntry first.
bool IsSensorDataRecordId(int recId)
{
    return record_catalogue_detail::IsListed(record_catalogue_detail::kSensorDataRecordIds, recId);
}

std::map<int, std::vector<std::uint8_t*>> GroupRecordsById(const CHdrList& list)
{
    return record_catalogue_detail::GroupRecords(list, false);
}

std::map<int, std::vector<std::uint8_t*>> GroupGeodeticRecordsById(const CHdrList& list)
{
    return record_catalogue_detail::GroupRecords(list, true);
}
