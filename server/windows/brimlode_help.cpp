#include "server/windows/brimlode_help.h"

namespace brimlode {

namespace {
class BrimlodeHelpMap : public Vyk::html_help::HelpMapMFC
{
public:
    void Init() override
    {
        MapResource(138, "Brimlode Settings");
        MapResource(139, "Brimlode Settings");
        MapMenu("&View", "Brimlode View");
        MapMenu("&Settings", "Brimlode Settings");
    }
    // The main window's page answers what has no page of its own.
    std::string GetDefaultPage() override { return "Brimlode View"; }
};
} // namespace

std::shared_ptr<Vyk::html_help::HelpMap> MakeBrimlodeHelpMap()
{
    return std::make_shared<BrimlodeHelpMap>();
}

} // namespace brimlode
