#pragma once
// What a program of the suite sets up of the geodesy library at start-up: the
// project settings' CRS-text question answered by resolve_crs_text, and the
// library's shutdown when the program ends.
namespace Vyk::geo2 {

// Registers resolve_crs_text with the project services. Never fails but bad_alloc.
void install_crs_text_service();

// Runs geo2::shutdown when it goes out of scope, on every way out of main.
class program_geodesy_scope
{
public:
    program_geodesy_scope() { install_crs_text_service(); }
    ~program_geodesy_scope();
    program_geodesy_scope(const program_geodesy_scope&) = delete;
    program_geodesy_scope& operator=(const program_geodesy_scope&) = delete;
};

} // namespace Vyk::geo2
