#pragma once
// The start-up loaders of the two model lists: every ".wkt" definition in the
// resource folders of the model kind.
#include "geo2/wkt/geoid_model.h"
#include "geo2/wkt/shift_model.h"

namespace Vyk::geo2 {

// Geoid folders (kind 1), then shift (2) and NadCon (3) folders, each in
// location order; in each folder the ".wkt" files (case ignored) in name
// order; a file name seen earlier in the scan is skipped, as is a file that
// is not regular or larger than 1 MiB or that does not parse. The kept models
// carry their definition_path, in scan order. Never throws but bad_alloc.
shift_model_list::initializer default_shift_models_initializer();
geoid_model_list::initializer default_geoid_models_wkts_initializer();

} // namespace Vyk::geo2
