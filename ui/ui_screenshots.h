#pragma once
// Adds the windows of the ui library to the screenshot catalogue.
namespace Vyk::UI {
void RegisterScreenshots();
} // namespace Vyk::UI
