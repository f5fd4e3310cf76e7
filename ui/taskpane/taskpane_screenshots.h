#pragma once
// Adds the task pane to the screenshot catalogue: a pane in each of the four
// looks (and the themed look without a theme) with three groups, one
// collapsed, holding tasks with and without icons (one disabled, one under
// the pointer), a block of text and an editable value; and a pane taller
// than its window, with its scroll bar.
namespace Vyk::UI {
void RegisterTaskPaneScreenshots();
} // namespace Vyk::UI
