#pragma once
// The display manager's resources as the windows see them: its string table
// and menu 6010 (the task pane's texts) registered in the resource tables,
// and its message function pointed at the template message boxes.
#include "display_manager/dm_strings.h"

// Registers menu 6010: one popup whose entries are the task pane's commands
// in menu order. Never fails.
void RegisterDisplayManagerMenuResource();
// RegisterDisplayManagerStringResources and RegisterDisplayManagerMenuResource.
// Never fails.
void RegisterDisplayManagerResources();
// The text of a command in menu 6010, loaded from the resource table; empty
// when the menu or the command is missing. Never fails.
CString LoadDmMenuText(UINT commandId);
// Points the display manager's message function at TemplateMessageBox (over
// the given parent). Never fails.
void InstallDmMessageBoxes();
