#pragma once
// Adds the sample frame of ui/menus (bitmap menu, toolbars of a command set
// docked in a row, a combo box on one of them), each open popup of its menu
// in the flat look and the classic-theme look, and its toolbars at the five
// sizes to the screenshot catalogue.
namespace Vyk::UI {
void RegisterMenuScreenshots();
} // namespace Vyk::UI
