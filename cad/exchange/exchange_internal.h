#pragma once
// Shared between the exchange's source files only.
#include <string>

namespace Vyk::cad_exchange {

void ExchangeLog(const std::string& line);

inline constexpr const char* kXdataApplication = "VYK";

} // namespace Vyk::cad_exchange
