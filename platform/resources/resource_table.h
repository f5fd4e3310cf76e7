#pragma once
// The resources a module of ours carries, in place of the resource sections
// of a Windows module: bytes found by module name (empty for the program
// itself), type name and integer id. A module registers its resources when
// it starts; type and module names compare without regard to case, as
// Windows compares them.
#include <cstdint>
#include <string>
#include <vector>

namespace VykResources {

// Adds or replaces the resource. Never fails beyond std::bad_alloc.
void RegisterResource(const std::string& module, const std::string& type, int id, std::vector<std::uint8_t> bytes);
// A copy of the resource's bytes; false when the module has no such resource.
bool FindResource(const std::string& module, const std::string& type, int id, std::vector<std::uint8_t>& bytes);

} // namespace VykResources
