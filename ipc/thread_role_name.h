#pragma once
// Names the calling thread "Vyk.Zelvo.<program>.<role>", the program being
// the running executable's file name without its extension.
#include <string>

// "Vyk.Zelvo.<program>.<role>", for a thread started under that name.
std::string ThreadRoleName(const std::string& role);
bool SetThreadRoleName(const std::string& role);
bool SetThreadNameApplication();
bool SetThreadNameWorker();
bool SetThreadNameDriver();
