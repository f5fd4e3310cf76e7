#pragma once
// The catalogue of windows that tools/screenshots renders: each entry makes
// its window filled with sample content. Every window library adds its
// windows through one registration function; the screenshot program calls
// them all, then renders the catalogue.
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gui {
using WindowFactory = std::function<std::unique_ptr<QWidget>()>;
struct ScreenshotEntry
{
    std::string name; // the PNG's file name without ".png"
    WindowFactory make;
};

// Adds a window; a second entry of the same name replaces the first.
void RegisterScreenshot(const std::string& name, WindowFactory make);
// The entries in the order they were first registered.
std::vector<ScreenshotEntry> ScreenshotCatalogue();
// The font of the pictures, alike on every machine: DejaVu Sans at 12
// pixels, or at VYK_SCREENSHOT_FONT_POINTS points (a raised desktop font;
// a value outside 6 to 72 is not used). Never fails.
QFont ScreenshotFont();
} // namespace gui
