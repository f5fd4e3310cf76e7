#pragma once
// The start of a windowed program's Qt side, the same for both programs: a
// named display that cannot be opened ends the program with Qt's reason and
// code 2, then the application object, and the message boxes. When the
// program takes pictures of its windows (VYK_SCREENSHOT_DIR), the style,
// palette and font are fixed so the pictures look alike on every machine.
#include <QtWidgets/QApplication>

#include <memory>

namespace frame {

// argc must outlive the application (Qt keeps a reference to it).
std::unique_ptr<QApplication> StartQtApplication(const char* programName, int& argc, char** argv);

// The style, palette and font of the pictures (Fusion, gui::ScreenshotFont).
// Nothing before the application is made.
void UsePictureLook();

} // namespace frame
