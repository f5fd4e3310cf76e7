/*
 * Connects the project settings' CRS-text question to the geodesy library and disconnects it at
 * program end.
 */
#include "geo2/catalogue/program_services.h"

#include "geo2/catalogue/crs_text.h"
#include "geo2/catalogue/geo2_initializer.h"
#include "settings/project_services.h"

namespace Vyk::geo2 {

void install_crs_text_service()
{
    Vyk::ProjectServices::SetCrsTextFunction(
        [](const std::u16string& path, int option) { return resolve_crs_text(path, option); });
}

program_geodesy_scope::~program_geodesy_scope()
{
    // Removed before the shutdown, so later questions no longer reach resolve_crs_text.
    Vyk::ProjectServices::SetCrsTextFunction({});
    shutdown();
}

} // namespace Vyk::geo2
