#pragma once
// The suite's shared-text library: short English texts that several programs
// show, looked up by a numeric id. Ours holds one fixed table; an id outside
// it gives an empty text.
#include <string>

// The text of an id; empty when the table has no such id. Never fails.
std::string VRES_GetString(unsigned id);
