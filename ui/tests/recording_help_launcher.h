#pragma once
// A help launcher for tests: remembers every page address it was asked to
// open instead of opening it.
#include "ui/html_help.h"

#include <string>
#include <vector>

class RecordingHelpLauncher : public Vyk::html_help::HelpLauncher
{
public:
    using HelpLauncher::HelpLauncher;
    int OpenPage(const std::string& address) override
    {
        opened.push_back(address);
        return 0;
    }
    std::vector<std::string> opened;
};
