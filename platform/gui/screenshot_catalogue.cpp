/*
 * Holds a process-wide list of named window factories and chooses the font for their pictures.
 */
#include "platform/gui/screenshot_catalogue.h"

#include <cstdio>
#include <cstdlib>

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
            // Replacing in place keeps the entry's position in the order.
            entry.make = std::move(make);
            return;
        }
    CatalogueEntries().push_back({name, std::move(make)});
}

std::vector<ScreenshotEntry> ScreenshotCatalogue()
{
    return CatalogueEntries();
}

QFont ScreenshotFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    const char* asked = std::getenv("VYK_SCREENSHOT_FONT_POINTS");
    if (asked == nullptr || *asked == '\0')
        return font;
    char* end = nullptr;
    const double points = std::strtod(asked, &end);
    // The range is negated so that "nan", which strtod accepts, is refused too; "12pt" fails
    // because end stops at the p.
    if (*end != '\0' || !(points >= 6 && points <= 72)) {
        // The static's initialiser runs once, so the message appears once however often the font
        // is asked for.
        static const bool said = [asked] {
            std::fprintf(stderr, "VYK_SCREENSHOT_FONT_POINTS=%s is no size of 6 to 72 points: 12 pixels used\n", asked);
            return true;
        }();
        (void)said;
        return font;
    }
    font.setPointSizeF(points);
    return font;
}
} // namespace gui
