/*
 * Turns a numeric id into its English text by binary search over a constant table built into the
 * program. The table's order is checked at compile time, and the lookup depends on that order.
 * Nothing here is modified at run time, so lookups need no lock.
 */
#include "platform/resources/resources.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace VykResources {

// Sorted by id, so a lookup is one binary search.
constexpr std::pair<unsigned, const char*> kSharedTexts[] = {
    // Position filter types 0 to 14, then type 15 at 20016.
    {20000, "No Filter"},
    {20001, "Filter Type 1"},
    {20002, "Filter Type 2"},
    {20003, "Filter Type 3"},
    {20004, "Filter Type 4"},
    {20005, "Filter Type 5"},
    {20006, "Filter Type 6"},
    {20007, "Filter Type 7"},
    {20008, "Filter Type 8"},
    {20009, "Filter Type 9"},
    {20010, "Filter Type 10"},
    {20011, "Filter Type 11"},
    {20012, "Filter Type 12"},
    {20013, "Filter Type 13"},
    {20014, "Filter Type 14"},
    {20016, "Filter Type 15"},
    // Position filter levels, loosest first.
    {20060, "Very Loose"},
    {20061, "Loose"},
    {20063, "Medium"},
    {20065, "Tight"},
    {20066, "Very Tight"},
    {20082, "Disabled"},
    {20100, "Tide Gauge"},
    {20101, "Tide File"},
    {20115, "Mean Water Level Model"},
    {20151, "None"},
    {20154, "Unknown"},
    {20157, "Not Set"},
    // The controller's status view: labels, line formats, recording states.
    {20400, "Survey status:"},
    {20401, "Current event:"},
    {20402, "Current computation:"},
    {20403, "Last selected %s:"},
    {20404, "Active %s:"},
    {20405, "Second selected %s:"},
    {20406, "Storage database:"},
    {20407, "Raw data folder:"},
    {20408, "Grid data folder:"},
    {20409, "Connection:"},
    {20412, "Remote control:"},
    {20420, "Offline"},
    {20421, "Online"},
    {20422, "Paused"},
    {20423, "Stopped"},
    {20424, "Recording"},
    {20425, "Recording"},
    {20426, "Stopped"},
    {20427, "Paused"},
    {20429, "Computation not known"},
    {20431, "Not set"},
    {20434, "Resetting connection"},
    {20461, "No Tide"},
    {20464, "Closest Tide Gauge"},
    {20465, "Computed Tide"},
    {20466, "Kind 2"},
    {20467, "Kind 3"},
    {20468, "Kind 4"},
    {20469, "Kind 5"},
    {20470, "Kind 6"},
    {20471, "Kind 7"},
    {20472, "Kind 8"},
    {20473, "Kind 9"},
    {20474, "Kind 10"},
    {20482, "Kind 12"},
    {20484, "Kind 11"},
    {20496, "Kind 13"},
};

// An entry added out of order stops the build instead of making lookups miss. Equal neighbours
// still pass, since neither is less than the other; the search would then return the first of
// them.
static_assert(std::is_sorted(std::begin(kSharedTexts), std::end(kSharedTexts),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));

} // namespace VykResources

std::string VRES_GetString(unsigned id)
{
    const auto& table = VykResources::kSharedTexts;
    // Finds the first entry whose id is not below the requested one, which need not be a match:
    // the ids have gaps, so 20015 lands on 20016.
    auto it = std::lower_bound(std::begin(table), std::end(table), id,
                               [](const auto& entry, unsigned key) { return entry.first < key; });
    // The end test must come first, because an id above the last entry, such as 20500, leaves
    // nothing to dereference. Unknown ids give an empty string, not an error.
    if (it == std::end(table) || it->first != id)
        return {};
    // Builds a new std::string from the literal, so the caller owns its copy.
    return it->second;
}
