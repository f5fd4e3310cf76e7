#pragma once
// Shared between the exchange's source files only.
#include <dl_dxf.h>

#include <cstddef>
#include <string>

namespace Vyk::cad_exchange {

void ExchangeLog(const std::string& line);

inline constexpr const char* kXdataApplication = "VYK";

// The longest line dxflib reads whole: its buffer less the terminating zero.
inline constexpr std::size_t kDxfMaxLine = DL_DXF_MAXLINE - 1;

} // namespace Vyk::cad_exchange
