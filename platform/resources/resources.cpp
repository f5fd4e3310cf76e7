#include "platform/resources/resources.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace VykResources {

// Sorted by id, so a lookup is one binary search.
constexpr std::pair<unsigned, const char*> kSharedTexts[] = {
    {20082, "Disabled"},
    {20100, "Tide Gauge"},
    {20101, "Tide File"},
    {20115, "Mean Water Level Model"},
    {20151, "None"},
    {20154, "Unknown"},
    {20157, "Not Set"},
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

static_assert(std::is_sorted(std::begin(kSharedTexts), std::end(kSharedTexts),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));

} // namespace VykResources

std::string VRES_GetString(unsigned id)
{
    const auto& table = VykResources::kSharedTexts;
    auto it = std::lower_bound(std::begin(table), std::end(table), id,
                               [](const auto& entry, unsigned key) { return entry.first < key; });
    if (it == std::end(table) || it->first != id)
        return {};
    return it->second;
}
