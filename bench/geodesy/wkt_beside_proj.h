#pragma once
// The check the WKT benchmarks make of their answers before they time them:
// PROJ reads the text we wrote as a CRS equivalent to the one it made itself.
#include <proj.h>

#include <string>

namespace vyk_wkt_beside_proj {

// Empty when PROJ reads `ours` as a CRS equivalent to `theirs`; else what differs.
inline std::string Disagreement(PJ_CONTEXT* context, const std::string& ours, const PJ* theirs)
{
    if (ours.empty())
        return "we wrote no text";
    if (theirs == nullptr)
        return "PROJ made no CRS";
    PJ* read = proj_create(context, ours.c_str());
    if (read == nullptr)
        return "PROJ refused our text: " + ours;
    const bool same = proj_is_equivalent_to_with_ctx(context, read, theirs, PJ_COMP_EQUIVALENT) != 0;
    proj_destroy(read);
    if (same)
        return "";
    const char* const options[] = {"MULTILINE=NO", nullptr};
    const char* text = proj_as_wkt(context, theirs, PJ_WKT1_GDAL, options);
    return "PROJ reads our text as another CRS: " + ours + " against " + (text != nullptr ? text : "?");
}

} // namespace vyk_wkt_beside_proj
