#include "platform/gui/screenshot_catalogue.h"

namespace gui {
namespace {
std::vector<ScreenshotEntry>& CatalogueEntries()
{
    static std::vector<ScreenshotEntry> entries;
    return entries;
}
} // namespace

void RegisterScreenshot(const std::string& name, WindowFactory make)
{
    for (ScreenshotEntry& entry : CatalogueEntries())
        if (entry.name == name) {
            entry.make = std::move(make);
            return;
        }
    CatalogueEntries().push_back({name, std::move(make)});
}

std::vector<ScreenshotEntry> ScreenshotCatalogue()
{
    return CatalogueEntries();
}
} // namespace gui
