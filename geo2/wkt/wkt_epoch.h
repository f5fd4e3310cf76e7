#pragma once
// Time-dependent Helmert PARAM_MT replacement and canonical projection names.
#include "geo2/wkt/epsg_lookup.h"
#include "geo2/wkt/wkt_object.h"

#include <string>

namespace Vyk::geo2::wkt {

// In the first TRANSFORM holding a time-dependent PARAM_MT (coordinate frame
// looked for first): that PARAM_MT replaced by the given node, the
// TRANSFORM's EPSG AUTHORITY kept last. False when nothing was replaced.
bool replace_time_dependent_param_mt(wkt_object& tree, const wkt_object& param_mt);

// Freezes the manager's first time-dependent Helmert transformation at the
// epoch (0: now) and puts its static PARAM_MT into the text's first
// time-dependent TRANSFORM; the text becomes compact. False, the text
// unchanged, when there is nothing to freeze or to replace.
bool apply_epoch(std::string& text, double epoch);
// apply_epoch, then the frozen text rewritten by the writer (single mode)
// with canonical projection names. False when apply_epoch fails; when the
// frozen text cannot be read back it stays as apply_epoch left it.
bool apply_epoch_and_normalize(const epsg_db::epsg_lookup* epsg, std::string& text, double epoch);

// The first PROJECTION named by the EPSG method name of its EPSG AUTHORITY,
// else by its own name with blanks as underscores; the whole text compact.
// A null lookup knows no method.
std::string normalize_projection_name(const epsg_db::epsg_lookup* epsg, const std::string& text);

} // namespace Vyk::geo2::wkt
