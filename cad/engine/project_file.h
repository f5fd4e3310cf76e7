#pragma once
// The project file of the engine stand-in (".pro", ours; the outside
// engine's projects cannot be read).
//
// Layout, little-endian throughout:
//   8 bytes   magic "VYKDRAW\x1a"
//   u16 major, u16 minor   format version (1.0); a newer major is refused,
//                          unknown chunks of the same major are skipped
//   chunks    u32 tag, u64 length, length bytes; tags in this order:
//             "SETT" settings, "LAYR" layers, "ASCH" attribute schema,
//             "PNTS" point table, "RECS" records, "AVAL" attribute values,
//             "IMGS" images
//   u32       CRC-32 (Boost crc_32_type) of every byte before it
// Inside chunks: a count is u32, a text is u32 length then its bytes (capped at
// its field's size), a double is IEEE-754 binary64.
//   SETT  3 f64, 3 i32, 6 texts (units); u32 n, n x (i32, i32) user settings;
//         3 i32 max objects; 2 i32 app version; 3 f64, 10 i32, 4 texts (link);
//         3 f64, 13 i32, 3 texts (contour); f64, 14 i32 (display);
//         5 x (6 f64, i32) grids; i32 current layer, isolate on, isolate layer
//   LAYR  u32 n (>= 1), n x (text, 2 f64, 9 i32)
//   ASCH  u32 n sets x (text, u32 m, m x (text, i32 type, i32 size));
//         u32 k, k texts (the interned set and attribute names)
//   PNTS  i32 highest point number ever given; u32 n, n x (i32 point, i32 record)
//   RECS  u32 n records (number = position + 1), each: i32 kind, layer, colour,
//         info4, link, info6, info7, flags, view, point number; text name;
//         text; u32 n, n f64 coords; u32 n, n i32 elements; u8 n <= 9, n f64;
//         u8 n <= 6, n i32 (the values up to the last non-zero one, the rest 0)
//   AVAL  u32 n in key order, n x (i32 set name, record, attribute name,
//         element, type; then by type: f64, i32, or a text of the bytes)
//   IMGS  u32 n, n x (text path, 4 f64, i32 mode, i32 view)
// Readers check every count and length against the bytes left before
// allocating and check that every reference (layer, point, name index) is in
// range; a model is handed out only when the whole file is read.
#include "cad/engine/project_model.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Vyk::drawing_engine {

inline constexpr std::uint16_t kFormatMajor = 1;
inline constexpr std::uint16_t kFormatMinor = 0;

// The whole file's bytes for a model; never fails.
std::vector<std::uint8_t> WriteProjectBytes(const ProjectModel& model);

// Reads a file image into out (replaced only on success). Returns kOk,
// kNotProjectFile (wrong magic or too short for one), kNewerFormat,
// kProjectFileDamaged.
std::int32_t ReadProjectBytes(std::span<const std::uint8_t> bytes, ProjectModel& out);

// systemPath is a file-system path (UTF-8, "/"). Reads only regular files.
std::int32_t ReadProjectFile(const std::string& systemPath, ProjectModel& out);

// Writes a temporary file in the target's folder (mode of an existing target
// kept), syncs it and renames it over the target; on failure the old file is
// left whole and the temporary removed. Returns kOk or kFileCannotBeWritten.
std::int32_t WriteProjectFile(const std::string& systemPath, const ProjectModel& model);

// The format version and the record and point counts from the header and the
// chunk table only.
std::int32_t ReadProjectFileHeader(const std::string& systemPath, std::int32_t& major, std::int32_t& records,
                                   std::int32_t& points);

namespace detail {
// The whole of a regular file of at most maxSize bytes; false when it cannot
// be opened or read, is not a regular file or is larger.
bool ReadRegularFile(const std::string& systemPath, std::vector<std::uint8_t>& bytes, std::size_t maxSize);
} // namespace detail

} // namespace Vyk::drawing_engine
