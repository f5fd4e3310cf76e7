#pragma once
// Adds the grids, colour cells and masked fields to the screenshot catalogue.
namespace Vyk::UI {
void RegisterGridScreenshots();
} // namespace Vyk::UI
