#pragma once
// Routines over Qt controls that dialogs use again and again: combo-box
// selection and data exchange, list-control columns (QTreeWidget in report
// view), enabling, showing and masking controls found by id, image lists from
// bitmap resources, tab pages and the message font.
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

class CDataExchange;
class QComboBox;
class QFont;
class QTabWidget;
class QTreeWidget;
class QWidget;

namespace gui {
class ImageList;
}

// The selected entry's text; empty when nothing is selected.
CString GetComboSelectedText(QComboBox* combo);
// Saving: the selected entry's item data, 0 when none is selected. Loading:
// selects the first entry carrying value, none when no entry does.
void DDX_ComboItemData(CDataExchange* dx, int controlId, int& value);
// The header's section count.
int GetListColumnCount(QTreeWidget* list);
// Each column (all when column < 0) gets the larger of its content's and its
// header's width, at least 10 pixels.
void AutoSizeListColumns(QTreeWidget* list, int column);
// Sorts the items by the texts of a column; 1, or 0 without a list.
int SortListByColumn(QTreeWidget* list, int column, bool ascending, bool caseSensitive);
// The comparison SortListByColumn uses, for ascending order.
int CompareListItems(const CString& a, const CString& b, bool caseSensitive);
// The current tab's text; 1, or 0 without a sheet or a tab.
int SetActiveTabText(QTabWidget* sheet, const CString& text);
// Moves the window over its parent's client area (a tab widget's page area
// when it is a page) and repaints it.
void FitToParentClient(QWidget* window);
// False when the parent is absent or has no such item.
bool EnableDlgItem(QWidget* parent, int id, bool enable);
bool ShowDlgItem(QWidget* parent, int id, bool show);
// Masked: the password echo with the remembered character ("*" when none was
// ever found); unmasked: the text shown. False as above or for a non-edit.
bool SetPasswordMask(QWidget* parent, int id, bool mask);
// Images 16 pixels wide from the bitmap resource of ids[0], then of the low
// 16 bits of each further id, white as mask colour; each entry becomes the
// index of its first image. The first missing bitmap ends with false, the
// later entries keep their ids.
bool CreateImageListFromBitmaps(gui::ImageList& list, UINT* ids, int count);
// Appends every image of source to destination; always true.
bool CopyImageList(const gui::ImageList& source, gui::ImageList& destination);
// Gives font the application's message-box font, then sets it on the window
// and every descendant. False without a window.
bool SetMessageFont(QWidget* window, QFont& font);
