#pragma once
// Stored blocks of variable length in the header list: a RecId 269 header
// {id, chunks, length} and RecId 270 chunks {id, index, used, 2048 bytes}.
// The stored bytes are a byte-vector archive: the key as an archive string,
// uint32 n, n payload bytes. The CHdrList operations on them are declared
// with the list (header_list.h).
#include "projdb/header_list.h"
#include "projdb/record_catalogue.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kBlobHeaderSize = 12;
inline constexpr int kBlobChunkSize = 2060;
inline constexpr int kBlobChunkData = 2048;
inline constexpr int kShapeRecordSize = 400;

inline constexpr const char* kWktBlobKey = "application/vnd.vyk.wkt1";
inline constexpr const char* kVesselShapeBlobKey = "application/vnd.vyk.vessel_shape";

// Payloads. Encoding empties the payload first; never fails.
void EncodeTextPayload(const std::string& text, std::vector<std::uint8_t>& payload);
void EncodeShapePayload(const ShapePoints& points, std::vector<std::uint8_t>& payload);
// Decoding empties the output first. A count larger than the bytes that
// follow is cut to what they hold. Never fails.
void DecodeTextPayload(const std::vector<std::uint8_t>& payload, std::string& text);
void DecodeShapePayload(const std::vector<std::uint8_t>& payload, ShapePoints& points);
