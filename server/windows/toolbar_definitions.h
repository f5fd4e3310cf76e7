#pragma once
// Brimlode's toolbars: the commands that carry toolbar and menu images, the
// two toolbars "Main" (128) and "Messages" (142), and the user's button
// lists kept as "Toolbar_<id>" in the program's settings.
#include "ui/menus/command_sets.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ISettingsProvider;

namespace brimlode {

inline constexpr unsigned int kMainToolbarId = 128;
inline constexpr unsigned int kMessagesToolbarId = 142;

// The commands of the toolbars and the menu images: the tooltip part of
// each command's string (the whole string without a line break, the
// built-in text without a string) and its icon.
class CCommandSet : public Vyk::UI::Customizable::CCommandSetBase
{
public:
    CCommandSet();
};

// A stored button list: 32-bit ids up to the first 0 or the end of the data,
// at most 1000. False (out empty) when the size is not a multiple of 4.
bool ParseToolbarValue(const std::uint8_t* data, std::size_t size, std::vector<int>& out);

class CToolbarDefinitions : public Vyk::UI::Customizable::CToolbarDefinitionVykResource
{
public:
    CToolbarDefinitions(CCommandSet& commands, ISettingsProvider& provider);

    bool LoadToolBar(unsigned int toolbarId, std::vector<int>& out) override;
    bool SaveToolBar(unsigned int toolbarId, const std::vector<int>& buttons) override;
    void AddButton(Vyk::UI::Customizable::CDynamicToolBar* toolbar, unsigned int commandId, const std::string& text,
                   int imageIndex, int buttonKind) override;

private:
    ISettingsProvider& m_provider;
};

} // namespace brimlode
