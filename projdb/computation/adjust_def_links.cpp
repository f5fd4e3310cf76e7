// Objects of a computation, their links and their height sources.
#include "projdb/computation/adjust_def.h"

#include "projdb/definition_predicates.h"
#include "projdb/header_list.h"
#include "projdb/node_defs.h"
#include "projdb/object_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"

#include <cstdlib>
#include <vector>

namespace adjust_def_links_detail {

namespace rb = Vyk::RecordBytes;

// A null observation reads as 0, which Node treats as no id, so FromNode and ToNode turn a missing
// observation into a missing node without a check of their own.
std::int32_t ObsField(const std::uint8_t* obs, int offset)
{
    return obs == nullptr ? 0 : rb::ReadInt32({obs, ObsDefLayout::kSize}, offset);
}
// A null observation gives -1 rather than the 0 of ObsField, so it matches none of the type
// numbers (20, 32, 40, 45) compared below.
std::int32_t ObsType(const std::uint8_t* obs)
{
    return obs == nullptr ? -1 : ObsField(obs, ObsDefLayout::kType);
}
// Ids of zero or less mean that no node is set, so they are answered with null before the list is
// searched. Callers may also pass a null list and get null back.
const std::uint8_t* Node(const CNodeDefList* nodes, int id)
{
    return nodes == nullptr || id <= 0 ? nullptr : nodes->FindNode(id);
}
const std::uint8_t* FromNode(const CNodeDefList* nodes, const std::uint8_t* obs)
{
    return Node(nodes, ObsField(obs, ObsDefLayout::kFromNodeId));
}
const std::uint8_t* ToNode(const CNodeDefList* nodes, const std::uint8_t* obs)
{
    return Node(nodes, ObsField(obs, ObsDefLayout::kToNodeId));
}
// A missing node counts as object 0. Two ends that are both missing therefore compare as the same
// object, while a missing and a present end normally compare as different ones.
std::int32_t ObjectOf(const std::uint8_t* node)
{
    return node == nullptr ? 0 : rb::ReadInt32({node, NodeDefLayout::kSize}, NodeDefLayout::kObjectId);
}
std::int32_t TypeOf(const std::uint8_t* node)
{
    return node == nullptr ? -1 : rb::ReadInt32({node, NodeDefLayout::kSize}, NodeDefLayout::kType);
}
// The null test has to stay although ObjectOf accepts null: without it a missing node would count
// as lying on object 0.
bool IsOn(const std::uint8_t* node, int objectId)
{
    return node != nullptr && ObjectOf(node) == objectId;
}
bool IsFixedNode(const std::uint8_t* node)
{
    return TypeOf(node) == NodeDefLayout::kTypeFixed;
}

// How a link map is built: which links, in which directions, and the query
// of the recursive step's sub-maps.
struct LinkWalk
{
    bool nodeLinks = true;
    bool observationLinks = false;
    // Tested against both ends of a node link, so one end that is not of variable kind is enough
    // to drop the link.
    bool computedNodesOnly = false; // node links between computed nodes only
    // Bit 0x1 follows links whose first node is on the start object, bit 0x2 those whose second
    // node is. The default 0x3 follows both.
    int directions = 0x3;
    bool recursive = false;
    // When false, objects that fail IsNotStreamerOrBundleObject are refused both as the start and
    // as neighbours.
    bool allTypes = false;
    // The two sub values replace nodeLinks and observationLinks once the recursive step expands a
    // neighbour, so the first step and the later ones can follow different kinds of link.
    bool subNodeLinks = true;
    bool subObservationLinks = false;
};

} // namespace adjust_def_links_detail

// ------------------------------------------------------------ objects

bool CAdjustDef::IsObjectObserved(int objectId, const CNodeDefList* nodes) const
{
    using namespace adjust_def_links_detail;
    // Looks at entries whether they are in use or not; IsObjectUsed is the stricter form. A from
    // node counts unless it is of fixed kind, whereas a to node must be of variable kind. An entry
    // whose from node cannot be found is skipped as a whole, even if its to node lies on the
    // object.
    if (nodes == nullptr || objectId <= 0)
        return false;
    for (POSITION position = m_entries.GetHeadPosition(); position != nullptr;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(m_entries.GetNext(position));
        if (entry->observation == nullptr)
            continue;
        const std::uint8_t* from = FromNode(nodes, entry->observation);
        if (from == nullptr)
            continue;
        if (!IsFixedKindNode(from) && IsOn(from, objectId))
            return true;
        const std::uint8_t* to = ToNode(nodes, entry->observation);
        if (to != nullptr && IsVariableKindNode(to) && IsOn(to, objectId))
            return true;
    }
    return false;
}

// Applies the same node tests as IsObjectObserved, but to used entries. With countableOnly an
// entry must also pass IsCountable; the link maps ask with this set, so it decides which objects
// can appear in them through node links.
bool CAdjustDef::IsObjectUsed(int objectId, const CNodeDefList* nodes, bool countableOnly) const
{
    using namespace adjust_def_links_detail;
    if (nodes == nullptr || objectId <= 0)
        return false;
    for (POSITION position = m_entries.GetHeadPosition(); position != nullptr;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(m_entries.GetNext(position));
        if (!EntryIsUsed(entry) || (countableOnly && !IsCountable(entry->observation)))
            continue;
        const std::uint8_t* from = FromNode(nodes, entry->observation);
        if (from == nullptr)
            continue;
        if (!IsFixedKindNode(from) && IsOn(from, objectId))
            return true;
        const std::uint8_t* to = ToNode(nodes, entry->observation);
        if (to != nullptr && IsVariableKindNode(to) && IsOn(to, objectId))
            return true;
    }
    return false;
}

// Resolves the node to its object and hands over to IsObjectObserved. The object must also exist
// in the object list, so a node that refers to an unknown object gives false even if observations
// touch it.
bool CAdjustDef::IsObjectOfNodeObserved(int nodeId, const CObjDefList* objects, const CNodeDefList* nodes) const
{
    const std::uint8_t* node = adjust_def_links_detail::Node(nodes, nodeId);
    if (node == nullptr || objects == nullptr || objects->FindObject(adjust_def_links_detail::ObjectOf(node)) == nullptr)
        return false;
    return IsObjectObserved(adjust_def_links_detail::ObjectOf(node), nodes);
}

bool CAdjustDef::IsObjectOfNodeUsed(int nodeId, const CObjDefList* objects, const CNodeDefList* nodes,
                                    bool countableOnly) const
{
    const std::uint8_t* node = adjust_def_links_detail::Node(nodes, nodeId);
    if (node == nullptr || objects == nullptr || objects->FindObject(adjust_def_links_detail::ObjectOf(node)) == nullptr)
        return false;
    return IsObjectUsed(adjust_def_links_detail::ObjectOf(node), nodes, countableOnly);
}

// The direct test comes first because it is cheap; the map needs a walk over links and entries.
// Node links admit just objects with used, countable observations, so a neighbour whose
// observations are all disabled does not make the answer true.
bool CAdjustDef::IsObjectObservedOrLinked(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                                          const CHdrList* headers) const
{
    if (objects == nullptr || nodes == nullptr || headers == nullptr)
        return false;
    if (IsObjectObserved(objectId, nodes))
        return true;
    ObjectLinkMap map;
    // Recursive and for all object types, so a chain such as 5 to 7 to 9 lets object 9 answer for
    // object 5. The start object is erased from the map and has already been tested above.
    BuildNodeLinkMap(map, objectId, objects, nodes, headers, true, true);
    for (const auto& [id, how] : map)
        if (id > 0 && IsObjectObserved(id, nodes))
            return true;
    return false;
}

// Here countableOnly affects the object itself and the repeated test on its neighbours, but not
// the map, which is built with countable observations in either case.
bool CAdjustDef::IsObjectUsedOrLinked(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                                      const CHdrList* headers, bool countableOnly) const
{
    if (objects == nullptr || nodes == nullptr || headers == nullptr)
        return false;
    if (IsObjectUsed(objectId, nodes, countableOnly))
        return true;
    ObjectLinkMap map;
    BuildNodeLinkMap(map, objectId, objects, nodes, headers, true, true);
    for (const auto& [id, how] : map)
        if (id > 0 && IsObjectUsed(id, nodes, countableOnly))
            return true;
    return false;
}

bool CAdjustDef::IsObjectPositioned(int objectId) const
{
    using namespace adjust_def_links_detail;
    for (POSITION position = m_entries.GetHeadPosition(); position != nullptr;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(m_entries.GetNext(position));
        if (!EntryIsUsed(entry))
            continue;
        // GPS and position observations place the object of their from node, USBL observations the
        // object of their to node. The test uses the node pointers held in the entry instead of
        // looking up ids, so an entry whose pointers are not set does not count.
        if ((IsGpsObservation(entry->observation) || IsPositionObservation(entry->observation)) &&
            IsOn(entry->fromNode, objectId))
            return true;
        if (IsUsblObservation(entry->observation) && IsOn(entry->toNode, objectId))
            return true;
    }
    return false;
}

// One used entry is enough: either its observation is accepted by IsPseudoRangeHeightOrAiding, or
// one of its ends is a fixed node, whose height is then the reference.
bool CAdjustDef::HasVerticalReference(const CNodeDefList* nodes) const
{
    using namespace adjust_def_links_detail;
    for (POSITION position = m_entries.GetHeadPosition(); position != nullptr;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(m_entries.GetNext(position));
        if (!EntryIsUsed(entry))
            continue;
        if (IsPseudoRangeHeightOrAiding(entry->observation) || IsFixedNode(FromNode(nodes, entry->observation)) ||
            IsFixedNode(ToNode(nodes, entry->observation)))
            return true;
    }
    return false;
}

// With ask false the answer is false without a look at the entries, so callers can pass their own
// condition straight in.
bool CAdjustDef::UsesHeightAiding(bool ask) const
{
    if (!ask)
        return false;
    for (POSITION position = m_entries.GetHeadPosition(); position != nullptr;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(m_entries.GetNext(position));
        if (EntryIsUsed(entry) && IsHeightCorrectionObservation(entry->observation))
            return true;
    }
    return false;
}

// ------------------------------------------------------------ heights of systems

bool CAdjustDef::SystemUsesHeightObservation(int systemId) const
{
    // The guard also keeps id 0 out, which ObsField returns for a missing observation and which
    // would otherwise match it.
    if (systemId <= 0)
        return false;
    for (POSITION position = m_entries.GetHeadPosition(); position != nullptr;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(m_entries.GetNext(position));
        if (EntryIsUsed(entry) && adjust_def_links_detail::ObsField(entry->observation, ObsDefLayout::kSystemId) == systemId &&
            IsPseudoRangeHeightOrAiding(entry->observation))
            return true;
    }
    return false;
}

bool CAdjustDef::SystemUsesHeightAiding(int systemId) const
{
    if (systemId <= 0)
        return false;
    for (POSITION position = m_entries.GetHeadPosition(); position != nullptr;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(m_entries.GetNext(position));
        if (EntryIsUsed(entry) && adjust_def_links_detail::ObsField(entry->observation, ObsDefLayout::kSystemId) == systemId &&
            IsHeightCorrectionObservation(entry->observation))
            return true;
    }
    return false;
}

// Gives 1 if the system uses height aiding, 0 if it uses another height observation, and -1 if it
// uses neither. Aiding is asked first, so a system with both in use reports 1. SetHeightMode and
// UseSystem rely on these values.
int CAdjustDef::GetHeightMode(int systemId) const
{
    if (SystemUsesHeightAiding(systemId))
        return 1;
    return SystemUsesHeightObservation(systemId) ? 0 : -1;
}

// Switches between the two height types of a system: mode 0 uses type 32 and disables type 40,
// mode 1 does the reverse, and another value such as -1 disables both. A system that is not in use
// is left alone.
void CAdjustDef::SetHeightMode(int systemId, int mode)
{
    using namespace adjust_def_links_detail;
    if (systemId <= 0 || !IsSystemUsed(systemId, -1, true))
        return;
    // The observations are collected first and switched afterwards, so whatever Use and Disable do
    // to m_entries cannot upset the position of this walk.
    std::vector<std::uint8_t*> observations;
    for (POSITION position = m_entries.GetHeadPosition(); position != nullptr;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(m_entries.GetNext(position));
        if (entry->observation != nullptr && ObsField(entry->observation, ObsDefLayout::kSystemId) == systemId)
            observations.push_back(entry->observation);
    }
    for (std::uint8_t* observation : observations) {
        if (ObsType(observation) == 32)
            mode == 0 ? Use(observation) : Disable(observation);
        else if (ObsType(observation) == 40)
            mode == 1 ? Use(observation) : Disable(observation);
    }
}

// Brings the observations of a system into the computation, but keeps its height observations out
// where they would repeat a height. With automatic set, other height sources are searched for;
// without it the current height mode alone decides.
void CAdjustDef::UseSystem(const std::uint8_t* system, const CHdrList* headers, bool automatic)
{
    using namespace adjust_def_links_detail;
    if (system == nullptr || m_observations == nullptr || m_nodes == nullptr)
        return;
    const int systemId = rb::ReadInt32({system, SysDefLayout::kSize}, SysDefLayout::kId);
    // Read before anything is switched, because each Use or Disable below can change what
    // GetHeightMode returns. All observations of the system are thus judged by the mode it had on
    // entry.
    const int mode = GetHeightMode(systemId);
    std::vector<std::uint8_t*> observations;
    // Walks the full observation list instead of m_entries, so observations without an entry are
    // reached too.
    for (POSITION position = m_observations->GetHeadPosition(); position != nullptr;) {
        std::uint8_t* observation = m_observations->GetNextRecord(position);
        if (ObsField(observation, ObsDefLayout::kSystemId) == systemId)
            observations.push_back(observation);
    }
    for (std::uint8_t* observation : observations) {
        const int type = ObsType(observation);
        if (!IsComputationObservation(observation)) {
            Disable(observation);
        } else if (type == 32 || type == 40) {
            bool elsewhere = false;
            if (automatic) {
                const int object = ObjectOf(FromNode(m_nodes, observation));
                // The system's own observations are left out of this search. Otherwise a height
                // already in use would count as a source elsewhere and switch itself off.
                elsewhere = HasHeightSource(object, m_nodes, systemId, nullptr, nullptr);
                for (POSITION position = m_entries.GetHeadPosition(); position != nullptr && !elsewhere;) {
                    const auto* entry = static_cast<const sAdjObsEntry*>(m_entries.GetNext(position));
                    if (!EntryIsUsed(entry) || !IsUsblDzVerticalAngleOrLayback(entry->observation))
                        continue;
                    const std::uint8_t* from = FromNode(m_nodes, entry->observation);
                    const std::uint8_t* to = ToNode(m_nodes, entry->observation);
                    if (from == nullptr || to == nullptr)
                        continue;
                    // The link must have exactly one end on the object. A link within the object,
                    // or one that does not touch it, brings no height from outside.
                    const std::uint8_t* other = IsOn(from, object) && !IsOn(to, object)   ? to
                                                : IsOn(to, object) && !IsOn(from, object) ? from
                                                                                          : nullptr;
                    if (other == nullptr)
                        continue;
                    // The far end supplies a height if it is fixed, if its object has a source, or
                    // if further vertical links lead to one. Passing object as the exception stops
                    // that search from coming back through the object being judged, and null
                    // headers keep node links out of it.
                    elsewhere = IsFixedNode(other) || HasHeightSource(ObjectOf(other), m_nodes, -1, nullptr, nullptr) ||
                                HasHeightSourceViaLinks(ObjectOf(other), m_objects, m_nodes, nullptr, true, true,
                                                        object, nullptr, nullptr);
                }
                // Node links are tried last, and just when headers are given, since they need a
                // link map.
                if (!elsewhere && headers != nullptr)
                    elsewhere = HasHeightSourceViaNodeLinks(object, m_objects, m_nodes, headers, true, true, -1,
                                                            nullptr);
            }
            // Without a source elsewhere, mode 0 keeps type 32 and drops type 40, while modes 1
            // and -1 do the opposite. A system with no height in use (mode -1) therefore starts
            // with type 40 and not with type 32.
            if (elsewhere)
                Disable(observation);
            else if (type == 32)
                mode == 0 ? Use(observation) : Disable(observation);
            else
                mode == 0 ? Disable(observation) : Use(observation);
        } else if (type == 45) {
            const std::uint8_t* from = FromNode(m_nodes, observation);
            const std::uint8_t* to = ToNode(m_nodes, observation);
            // A node that cannot be found counts as object 0, so an observation from object 5 to a
            // missing node is also treated as lying between objects.
            const bool between = ObjectOf(to) != ObjectOf(from);
            // Between objects this type is kept in mode 0 alone, and with automatic set just as
            // long as the to object has no height from another system. Within one object it is
            // used in every mode.
            if (between && (mode != 0 || (automatic && HasHeightSource(ObjectOf(to), m_nodes, systemId, nullptr,
                                                                       nullptr))))
                Disable(observation);
            else
                Use(observation);
        } else {
            Use(observation);
        }
    }
}

// ------------------------------------------------------------ height sources

bool CAdjustDef::HasHeightAidingOnObject(int objectId, const CNodeDefList* nodes, int exceptSystem, int* count,
                                         int* observationId) const
{
    using namespace adjust_def_links_detail;
    int found = 0;
    int first = 0;
    for (POSITION position = m_entries.GetHeadPosition(); position != nullptr;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(m_entries.GetNext(position));
        if (!EntryIsUsed(entry) || ObsType(entry->observation) != 40 ||
            ObsField(entry->observation, ObsDefLayout::kSystemId) == exceptSystem ||
            !IsOn(FromNode(nodes, entry->observation), objectId))
            continue;
        if (found++ == 0)
            first = entry->ObservationId();
    }
    if (count != nullptr)
        *count = found;
    if (observationId != nullptr)
        *observationId = first;
    return found > 0;
}

// Adds up what can give the object a height, judged by the from node of each used entry. The
// outputs are optional and are overwritten on failure as well, so the observation id has a meaning
// just when the result is true.
bool CAdjustDef::HasHeightSource(int objectId, const CNodeDefList* nodes, int exceptSystem, int* count,
                                 int* observationId) const
{
    using namespace adjust_def_links_detail;
    int sources = 0;
    int pseudoRanges = 0;
    int firstHeight = 0;
    int firstPseudoRange = 0;
    for (POSITION position = m_entries.GetHeadPosition(); position != nullptr;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(m_entries.GetNext(position));
        if (!EntryIsUsed(entry))
            continue;
        const int system = ObsField(entry->observation, ObsDefLayout::kSystemId);
        const std::uint8_t* from = FromNode(nodes, entry->observation);
        if (system == exceptSystem || !IsOn(from, objectId))
            continue;
        // A fixed node counts once for each used entry that starts there, in addition to the
        // entry's own type: a single type 32 observation from a fixed node gives a count of 2.
        if (IsFixedNode(from))
            ++sources;
        const int type = ObsType(entry->observation);
        // Pseudo-ranges of a system in height mode 1 are not counted, as that system already
        // relies on aiding. They are tallied apart because a few of them are not enough for a
        // height.
        if (type == 20 && GetHeightMode(system) != 1) {
            if (pseudoRanges++ == 0)
                firstPseudoRange = entry->ObservationId();
        } else if (type == 32 || type == 40) {
            if (firstHeight == 0)
                firstHeight = entry->ObservationId();
            ++sources;
        }
    }
    // Four pseudo-ranges or more give a height.
    const int result = sources + (pseudoRanges > 3 ? 1 : 0);
    if (count != nullptr)
        *count = result;
    // A height observation is preferred to a pseudo-range, wherever it stands in the list. The id
    // can be 0 with a true result when the source is a fixed node.
    if (observationId != nullptr)
        *observationId = firstHeight != 0 ? firstHeight : firstPseudoRange;
    return result > 0;
}

// Depth-first search over observations that tie the heights of two objects together. For each link
// from objectId to another object it tests the far end, then that object's own sources, then
// searches on from there. With aiding set it accepts type 40 observations alone. The outputs are
// meaningful just when the result is true.
bool CAdjustDef::VerticalLinkSearch(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                                    const CHdrList* headers, bool recursive, bool allTypes, int exceptObject,
                                    int* observationId, int* flag, bool aiding, std::set<int>& visited) const
{
    using namespace adjust_def_links_detail;
    // Marked before the walk, so with links 1 to 2, 2 to 3 and 3 to 1 the search from 1 stops at 3
    // instead of recursing without end.
    visited.insert(objectId);
    for (POSITION position = m_entries.GetHeadPosition(); position != nullptr;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(m_entries.GetNext(position));
        if (!EntryIsUsed(entry) || !IsUsblDzVerticalAngleOrLayback(entry->observation))
            continue;
        const std::uint8_t* from = FromNode(nodes, entry->observation);
        const std::uint8_t* to = ToNode(nodes, entry->observation);
        // A link that touches exceptObject at either end is ignored, so the search does not return
        // to the object it came from.
        if (from == nullptr || to == nullptr || IsOn(from, exceptObject) || IsOn(to, exceptObject))
            continue;
        const std::uint8_t* far = IsOn(from, objectId) && !IsOn(to, objectId)   ? to
                                  : IsOn(to, objectId) && !IsOn(from, objectId) ? from
                                                                                : nullptr;
        if (far == nullptr)
            continue;
        // A fixed far node is a height in itself and ends the search, without an observation id
        // being written. It is no aiding, so the aiding search goes on to the object's
        // observations.
        bool success = !aiding && IsFixedNode(far);
        const int other = ObjectOf(far);
        // A cycle of objects joined by vertical links ends at an object seen before.
        if (!success && visited.count(other) == 0) {
            success = aiding ? HasHeightAidingOnObject(other, nodes, -1, nullptr, observationId)
                             : HasHeightSource(other, nodes, -1, nullptr, observationId);
            // The current object becomes the exception of the next level. Headers are null there,
            // so node links are followed from the starting object alone, and flag is null so that
            // a deeper level cannot overwrite the link reported by the top one.
            if (!success)
                success = VerticalLinkSearch(other, objects, nodes, nullptr, recursive, allTypes, objectId,
                                             observationId, nullptr, aiding, visited);
        }
        if (success) {
            // Reports the link leaving the starting object, not the last one before the source:
            // for 1 to 2 to 3 with the height on 3, it is the observation between 1 and 2.
            if (flag != nullptr)
                *flag = entry->ObservationId();
            return true;
        }
    }
    if (headers == nullptr)
        return false;
    const bool linked =
        aiding ? HasHeightAidingViaNodeLinks(objectId, objects, nodes, headers, recursive, allTypes, exceptObject,
                                             observationId)
               : HasHeightSourceViaNodeLinks(objectId, objects, nodes, headers, recursive, allTypes, exceptObject,
                                             observationId);
    // -1 tells the caller that the source was reached through node links and not through an
    // observation.
    if (linked && flag != nullptr)
        *flag = -1;
    return linked;
}

bool CAdjustDef::HasHeightSourceViaLinks(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                                         const CHdrList* headers, bool recursive, bool allTypes, int exceptObject,
                                         int* observationId, int* flag) const
{
    // Every search starts with an empty set. A set kept from an earlier search would hide objects
    // that this one has to visit.
    std::set<int> visited;
    return VerticalLinkSearch(objectId, objects, nodes, headers, recursive, allTypes, exceptObject, observationId,
                              flag, false, visited);
}

bool CAdjustDef::HasHeightAidingViaLinks(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                                         const CHdrList* headers, bool recursive, bool allTypes, int exceptObject,
                                         int* observationId, int* flag) const
{
    std::set<int> visited;
    return VerticalLinkSearch(objectId, objects, nodes, headers, recursive, allTypes, exceptObject, observationId,
                              flag, true, visited);
}

bool CAdjustDef::HasHeightSourceViaNodeLinks(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                                             const CHdrList* headers, bool recursive, bool allTypes,
                                             int exceptObject, int* observationId) const
{
    ObjectLinkMap map;
    // A false return covers missing lists, a refused start object and an object without
    // neighbours; none of them can lead to a source.
    if (!BuildNodeLinkMap(map, objectId, objects, nodes, headers, recursive, allTypes))
        return false;
    // The map is ordered by id, so if several neighbours have a source, observationId comes from
    // the one with the lowest id.
    for (const auto& [id, how] : map)
        if (id > 0 && id != exceptObject && IsObjectUsed(id, nodes, true) &&
            HasHeightSource(id, nodes, -1, nullptr, observationId))
            return true;
    return false;
}

bool CAdjustDef::HasHeightAidingViaNodeLinks(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                                             const CHdrList* headers, bool recursive, bool allTypes,
                                             int exceptObject, int* observationId) const
{
    ObjectLinkMap map;
    if (!BuildNodeLinkMap(map, objectId, objects, nodes, headers, recursive, allTypes))
        return false;
    for (const auto& [id, how] : map)
        if (id > 0 && id != exceptObject && HasHeightAidingOnObject(id, nodes, -1, nullptr, observationId))
            return true;
    return false;
}

// Tries the object itself, then vertical links, then node links, and stops at the first success.
// exceptSystem applies to the first step alone. Since that step also writes count, a true result
// with a count of 0 means that the source lies on another object.
bool CAdjustDef::FindHeightSource(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                                  const CHdrList* headers, int exceptSystem, int exceptObject, int* count,
                                  int* observationId) const
{
    if (HasHeightSource(objectId, nodes, exceptSystem, count, observationId))
        return true;
    // Headers are passed as null so that the link search leaves out node links, which the last
    // step handles by itself.
    if (HasHeightSourceViaLinks(objectId, objects, nodes, nullptr, true, true, exceptObject, observationId, nullptr))
        return true;
    return headers != nullptr &&
           HasHeightSourceViaNodeLinks(objectId, objects, nodes, headers, true, true, exceptObject, observationId);
}

// Follows the same three steps as FindHeightSource with type 40 observations as the one accepted
// source, so fixed nodes and pseudo-ranges do not end this search.
bool CAdjustDef::FindHeightAiding(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                                  const CHdrList* headers, int exceptSystem, int exceptObject, int* count,
                                  int* observationId) const
{
    if (HasHeightAidingOnObject(objectId, nodes, exceptSystem, count, observationId))
        return true;
    if (HasHeightAidingViaLinks(objectId, objects, nodes, nullptr, true, true, exceptObject, observationId, nullptr))
        return true;
    return headers != nullptr &&
           HasHeightAidingViaNodeLinks(objectId, objects, nodes, headers, true, true, exceptObject, observationId);
}

// ------------------------------------------------------------ link maps

namespace adjust_def_links_detail {

// Collects the objects linked to start. The size of a value tells the kind of link, 1 for node
// links and 2 or more for observation links; a negative sign marks an object not yet expanded.
// Direct neighbours therefore stay negative without recursion and end up positive with it.
template <typename Def>
bool BuildMap(const Def& definition, ObjectLinkMap& map, int start, const CObjDefList* objects,
              const CNodeDefList* nodes, const CHdrList* headers, const LinkWalk& walk)
{
    // These early returns leave the caller's map as it was, because it is cleared further down. On
    // false it may still hold old content.
    if (start == -1 || start == -2 || objects == nullptr || nodes == nullptr || headers == nullptr)
        return false;
    const std::uint8_t* startObject = objects->FindObject(start);
    if (startObject == nullptr || (!walk.allTypes && !IsNotStreamerOrBundleObject(startObject)))
        return false;
    map.clear();
    const auto counts = [&](int id) { return walk.allTypes || IsNotStreamerOrBundleObject(objects->FindObject(id)); };
    // Node links are stored objects' relations and exist whether or not anything was measured, so
    // each end enters the map just if the computation uses it.
    const auto setIfUsed = [&](int id, int value) {
        if (id > 0 && definition.IsObjectUsed(id, nodes, true))
            map[id] = value;
    };
    if (walk.nodeLinks) {
        const int linkCount = headers->CountRecords(230);
        // Record numbers run from 1 up to and including the count.
        for (int n = 1; n <= linkCount; ++n) {
            const std::uint8_t* link = headers->GetRecord(230, n);
            if (link == nullptr)
                continue;
            // Link records hold two node numbers in their first eight bytes, so the lookup goes by
            // number and not by id as in Node. A link inside one object joins nothing and is
            // dropped.
            const std::uint8_t* first = nodes->FindByNumber(rb::ReadInt32({link, 8}, 0));
            const std::uint8_t* second = nodes->FindByNumber(rb::ReadInt32({link, 8}, 4));
            if (first == nullptr || second == nullptr || ObjectOf(first) == ObjectOf(second))
                continue;
            if (walk.computedNodesOnly && (!IsVariableKindNode(first) || !IsVariableKindNode(second)))
                continue;
            const int a = ObjectOf(first);
            const int b = ObjectOf(second);
            // The start object gets 1, which the recursive step skips, and the neighbour gets -1,
            // which it expands. The ends are on different objects, so at most one of the two
            // blocks applies to a link.
            if (a == start && (walk.directions & 0x1) != 0 && counts(b)) {
                setIfUsed(a, 1);
                setIfUsed(b, -1);
            }
            if (b == start && (walk.directions & 0x2) != 0 && counts(a)) {
                setIfUsed(a, -1);
                setIfUsed(b, 1);
            }
        }
    }
    if (walk.observationLinks) {
        for (POSITION position = definition.Entries().GetHeadPosition(); position != nullptr;) {
            const auto* entry = static_cast<const sAdjObsEntry*>(definition.Entries().GetNext(position));
            // An observation without a to node has a single end and cannot link two objects.
            if (!CAdjustDef::EntryIsUsed(entry) || ObsField(entry->observation, ObsDefLayout::kToNodeId) <= 0)
                continue;
            const std::uint8_t* from = FromNode(nodes, entry->observation);
            const std::uint8_t* to = ToNode(nodes, entry->observation);
            if (from == nullptr || to == nullptr || !IsVariableKindNode(from) || !IsVariableKindNode(to) ||
                ObjectOf(from) == ObjectOf(to))
                continue;
            const int a = ObjectOf(from);
            const int b = ObjectOf(to);
            if (a == start && (walk.directions & 0x1) != 0 && counts(b)) {
                // Written without setIfUsed, as the entry itself is in use. The assignment also
                // replaces a 1 or -1 left by a node link, so an observation link wins where both
                // exist between two objects.
                map[a] = 2;
                map[b] = -2;
            } else if (b == start && (walk.directions & 0x2) != 0 && counts(a)) {
                map[b] = 2;
                map[a] = -2;
            }
        }
    }
    if (walk.recursive) {
        // Each sub-map goes one step from its object; the loop below does the recursion. Object
        // types and directions carry over, while the kinds of link come from the sub values.
        LinkWalk sub = walk;
        sub.recursive = false;
        sub.nodeLinks = walk.subNodeLinks;
        sub.observationLinks = walk.subObservationLinks;
        std::set<int> expanded;
        for (bool added = true; added;) {
            added = false;
            // Ascending ids: the walk, and so the values given, are deterministic.
            for (auto& [id, value] : map) {
                // Skips the start object, which has a positive value, and objects already
                // expanded.
                if (value > 0 || expanded.count(id) != 0)
                    continue;
                expanded.insert(id);
                value = std::abs(value);
                ObjectLinkMap reached;
                BuildMap(definition, reached, id, objects, nodes, headers, sub);
                std::vector<std::pair<int, int>> additions;
                for (const auto& [other, how] : reached)
                    if (map.count(other) == 0)
                        additions.emplace_back(other, std::abs(how) == 2 && walk.observationLinks ? -value - 1 : -value);
                if (!additions.empty()) {
                    map.insert(additions.begin(), additions.end());
                    added = true;
                    break; // the map changed: walk again
                }
            }
        }
    }
    // The start object was needed in the map so that sub-maps would not add it again. It is
    // removed before the return, so the result tells whether any other object was reached.
    map.erase(start);
    return !map.empty();
}

} // namespace adjust_def_links_detail

// Translates a query into a LinkWalk. Without observation links the direction bits of the query
// are not read, and node links are followed both ways between nodes of any kind.
bool CAdjustDef::LinkMapStep(ObjectLinkMap& map, int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                             const CHdrList* headers, const sObjectLinkQuery& query, bool observationLinks) const
{
    adjust_def_links_detail::LinkWalk walk;
    walk.allTypes = query.AllTypes();
    walk.recursive = query.IsRecursive();
    walk.nodeLinks = query.FollowsNodeLinks();
    if (observationLinks) {
        walk.observationLinks = query.FollowsObservationLinks();
        walk.computedNodesOnly = true;
        walk.directions = query.directions;
    }
    walk.subNodeLinks = false; // sub-maps follow observation links only (options 0x2)
    walk.subObservationLinks = observationLinks;
    return adjust_def_links_detail::BuildMap(*this, map, objectId, objects, nodes, headers, walk);
}

// Relies on the defaults of LinkWalk: node links in both directions, also in the recursive step.
// Values are then -1 for direct neighbours without recursion and 1 for all objects with it.
bool CAdjustDef::BuildNodeLinkMap(ObjectLinkMap& map, int objectId, const CObjDefList* objects,
                                  const CNodeDefList* nodes, const CHdrList* headers, bool recursive,
                                  bool allTypes) const
{
    adjust_def_links_detail::LinkWalk walk;
    walk.recursive = recursive;
    walk.allTypes = allTypes;
    return adjust_def_links_detail::BuildMap(*this, map, objectId, objects, nodes, headers, walk);
}

// Follows node links and observation links at every step. Node links must join two nodes of
// variable kind here, which BuildNodeLinkMap does not ask for.
bool CAdjustDef::BuildLinkMap(ObjectLinkMap& map, int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                              const CHdrList* headers, bool recursive, bool allTypes) const
{
    adjust_def_links_detail::LinkWalk walk;
    walk.recursive = recursive;
    walk.allTypes = allTypes;
    walk.observationLinks = true;
    walk.computedNodesOnly = true;
    walk.subObservationLinks = true;
    return adjust_def_links_detail::BuildMap(*this, map, objectId, objects, nodes, headers, walk);
}

bool CAdjustDef::BuildNodeLinkMapEx(ObjectLinkMap& map, int objectId, const CObjDefList* objects,
                                    const CNodeDefList* nodes, const CHdrList* headers,
                                    const sObjectLinkQuery& query) const
{
    return LinkMapStep(map, objectId, objects, nodes, headers, query, false);
}

bool CAdjustDef::BuildLinkMapEx(ObjectLinkMap& map, int objectId, const CObjDefList* objects,
                                const CNodeDefList* nodes, const CHdrList* headers, const sObjectLinkQuery& query) const
{
    return LinkMapStep(map, objectId, objects, nodes, headers, query, true);
}

namespace adjust_def_links_detail {

// Looks for one node link between the object and another used object, without building a map.
// objectSecond picks the end on which the object must lie, so the direction of the link matters.
template <typename Def>
bool HasUsedNodeLink(const Def& definition, int objectId, bool ask, const CNodeDefList* nodes,
                     const CHdrList* headers, bool objectSecond)
{
    if (!ask || nodes == nullptr || headers == nullptr)
        return false;
    const int linkCount = headers->CountRecords(230);
    for (int n = 1; n <= linkCount; ++n) {
        const std::uint8_t* link = headers->GetRecord(230, n);
        if (link == nullptr)
            continue;
        const std::uint8_t* first = nodes->FindByNumber(rb::ReadInt32({link, 8}, 0));
        const std::uint8_t* second = nodes->FindByNumber(rb::ReadInt32({link, 8}, 4));
        if (first == nullptr || second == nullptr || ObjectOf(first) == ObjectOf(second))
            continue;
        const std::uint8_t* own = objectSecond ? second : first;
        const std::uint8_t* other = objectSecond ? first : second;
        // Object ids of zero or less are refused, so a node that belongs to no object cannot act
        // as the partner.
        if (ObjectOf(own) == objectId && ObjectOf(other) > 0 && definition.IsObjectUsed(ObjectOf(other), nodes, true))
            return true;
    }
    return false;
}

} // namespace adjust_def_links_detail

// The object must hold the second node of the link; HasUsedLinkOutOf asks for the first.
bool CAdjustDef::HasUsedLinkInto(int objectId, bool ask, const CNodeDefList* nodes, const CHdrList* headers) const
{
    return adjust_def_links_detail::HasUsedNodeLink(*this, objectId, ask, nodes, headers, true);
}

bool CAdjustDef::HasUsedLinkOutOf(int objectId, bool ask, const CNodeDefList* nodes, const CHdrList* headers) const
{
    return adjust_def_links_detail::HasUsedNodeLink(*this, objectId, ask, nodes, headers, false);
}
