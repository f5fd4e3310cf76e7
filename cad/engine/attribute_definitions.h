#pragma once
// The attribute-definition file of the engine stand-in (".adf", ours): JSON
//   {"format":"vyk-attribute-definitions","version":1,
//    "sets":[{"name":"PointTML","attributes":[{"name":"kp","type":"double"}, ...]}, ...]}
// Types "double" (8 bytes), "int32" (4), "text" and "buffer" (both with a
// "size" of 1 .. 65536 bytes; a text keeps at most size - 1 of them). Names are
// 1 .. 255 bytes, unique within their set; sets keep the file's order.
#include "cad/engine/project_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vyk::drawing_engine {

inline constexpr std::size_t kMaxDefinitionFile = 1 << 20;

// kOk, kBadDefinitionFile (not JSON, wrong format or a bad entry) or
// kNewerFormat (a version above 1). sets is replaced only on success.
std::int32_t ParseAttributeDefinitions(const std::string& text, std::vector<AttributeSet>& sets);

// The file as ParseAttributeDefinitions would read it.
std::string WriteAttributeDefinitions(const std::vector<AttributeSet>& sets);

} // namespace Vyk::drawing_engine
