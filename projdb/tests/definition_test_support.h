/*
 * Builds observation, node, system and object records as zero-filled byte vectors of the layout's
 * size, then writes the given fields and a name derived from the id. IdsOf and Int32At read values
 * back, so a test can compare a list's content and order with plain integers. Owned ties the
 * release of a list's records to the end of its scope.
 */
#pragma once
// Definition records built field by field for the tests of the lists.
#include "projdb/node_defs.h"
#include "projdb/object_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace projdb_test {

using Record = std::vector<std::uint8_t>;

// Left at their defaults, both nodes and the link are 0. The name follows the id, so id 7 gives
// "Obs 7" and a test can predict it.
inline Record ObsRecord(int id, int systemId, int type, int fromNode = 0, int toNode = 0, int link = 0)
{
    namespace rb = Vyk::RecordBytes;
    namespace L = ObsDefLayout;
    Record r(L::kSize, 0);
    rb::WriteInt32(r, L::kId, id);
    rb::WriteInt32(r, L::kLink, link);
    rb::WriteInt32(r, L::kSystemId, systemId);
    rb::WriteInt32(r, L::kType, type);
    rb::WriteInt32(r, L::kFromNodeId, fromNode);
    rb::WriteInt32(r, L::kToNodeId, toNode);
    rb::WriteText(r, L::kName, L::kNameWidth, "Obs " + std::to_string(id));
    return r;
}

inline Record NodeRecord(int id, int number, int type, int objectId, double x = 0, double y = 0, double z = 0)
{
    namespace rb = Vyk::RecordBytes;
    namespace L = NodeDefLayout;
    Record r(L::kSize, 0);
    rb::WriteInt32(r, L::kId, id);
    rb::WriteInt32(r, L::kNumber, number);
    rb::WriteInt32(r, L::kType, type);
    rb::WriteInt32(r, L::kObjectId, objectId);
    rb::WriteDouble(r, L::kX, x);
    rb::WriteDouble(r, L::kY, y);
    rb::WriteDouble(r, L::kZ, z);
    rb::WriteText(r, L::kName, L::kNameWidth, "Node " + std::to_string(id));
    return r;
}

// An empty name selects the default text, so id 3 becomes "System 3". A record with an empty name
// cannot be built through this helper.
inline Record SysRecord(int id, int type, int driverCode = 0, const std::string& name = "")
{
    namespace rb = Vyk::RecordBytes;
    namespace L = SysDefLayout;
    Record r(L::kSize, 0);
    // System records carry their own size and a one-byte version, which the caller does not have
    // to supply.
    rb::WriteInt32(r, L::kRecordSize, static_cast<std::int32_t>(L::kSize));
    r[L::kVersionAt] = L::kVersion;
    rb::WriteInt32(r, L::kId, id);
    rb::WriteInt32(r, L::kType, type);
    rb::WriteInt32(r, L::kDriverCode, driverCode);
    rb::WriteText(r, L::kName, L::kNameWidth, name.empty() ? "System " + std::to_string(id) : name);
    return r;
}

inline Record ObjRecord(int id, int type, int number = -1)
{
    namespace rb = Vyk::RecordBytes;
    namespace L = ObjDefLayout;
    Record r(L::kSize, 0);
    // Runs before the field writes, so the values given by the caller win over whatever it sets.
    InitObjectDefinition(ObjDef{r.data(), L::kSize});
    rb::WriteInt32(r, L::kId, id);
    rb::WriteInt32(r, L::kType, type);
    rb::WriteInt32(r, L::kNumber, number);
    rb::WriteText(r, L::kName, L::kNameWidth, "Object " + std::to_string(id));
    return r;
}

inline std::int32_t Int32At(const std::uint8_t* record, std::size_t size, int offset)
{
    return Vyk::RecordBytes::ReadInt32({record, size}, offset);
}

// The Ids of a list's records in order.
inline std::vector<int> IdsOf(const CDefinitionList& list, int idOffset)
{
    std::vector<int> ids;
    // GetNextRecord moves position on, which is why the loop has no step expression. It must be
    // called exactly once per pass or records are skipped; an empty list gives an empty vector.
    for (POSITION position = list.GetHeadPosition(); position != nullptr;)
        ids.push_back(Int32At(list.GetNextRecord(position), list.GetRecordSize(), idOffset));
    return ids;
}

// Frees a list's records when the test ends.
template <class List>
struct Owned : List
{
    using List::List;
    // Runs before the base destructor, while the list is still intact. The base depends on the
    // template parameter, so this-> is needed for the name to be found.
    ~Owned() { this->DeleteAll(); }
};

} // namespace projdb_test
