#pragma once
// Whether a windowed program can open its windows here, and the end of a
// program whose named display cannot be opened: Qt's reason on standard
// error and exit code 2, never an abort through the crash handler.

namespace gui {
// True when QT_QPA_PLATFORM, WAYLAND_DISPLAY or DISPLAY is set and not empty.
// Never fails.
bool HasDisplay();
// Installs a Qt message handler that passes every message on to the one
// installed before, except a fatal one: its text goes to standard error
// prefixed with "<program>: " and the process ends with code 2 at once.
// Call before QApplication is made. Never fails.
void InstallQtFatalHandler(const char* programName);
} // namespace gui
