#pragma once
// Small functions every dialog uses over Qt's controls: focus an edit with
// its text selected, find items by item data or text, fill combo boxes and
// list boxes and choose the selection. Combo boxes keep item data as quint32
// in Qt::UserRole, list boxes (QListWidget) and list and tree controls
// (QTreeWidget, column 0) likewise.
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

class QComboBox;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// Focus, all text selected, caret in view. Nothing for an absent control.
void FocusAndSelectAll(int controlId, QWidget* dialog);
void FocusAndSelectAll(QWidget* edit);

// The first match in index order; -1 (null for trees) when none.
int FindComboItemByData(QComboBox* combo, DWORD data);
// Exact, case-sensitive text.
int FindComboItemByText(QComboBox* combo, const CString& text);
int FindListBoxItemByData(QListWidget* list, DWORD data);
int FindListBoxItemByData(const QListWidget* list, DWORD data);
// A list control in report view: its top-level items.
int FindListItemByData(QTreeWidget* list, DWORD data);
// Pre-order from the first root item.
QTreeWidgetItem* FindTreeItemByData(QTreeWidget* tree, DWORD data);

// Fill: empty the control, add the texts (with data[i] when data is given),
// select the first item carrying selectData (item 0 when selectData is
// (DWORD)-1 or none carries it), or by text the last item equal to it
// ignoring case (item 0 when none or no text); disable the control when
// disableWhenSingle and it holds exactly one item. The string-id forms load
// their texts from the string table.
void FillComboBox(QComboBox* combo, const CStringArray& texts, const DWORD* data, BOOL disableWhenSingle,
                  DWORD selectData);
void FillComboBox(QComboBox* combo, const CStringArray& texts, const DWORD* data, BOOL disableWhenSingle,
                  const char* selectText);
void FillComboBoxFromStringIds(QComboBox* combo, const UINT* stringIds, const DWORD* data, int count,
                               BOOL disableWhenSingle, DWORD selectData);
void FillComboBoxFromStringIds(QComboBox* combo, const UINT* stringIds, const DWORD* data, int count,
                               BOOL disableWhenSingle, const char* selectText);
void FillListBox(QListWidget* list, const CStringArray& texts, const DWORD* data, BOOL disableWhenSingle,
                 DWORD selectData);
void FillListBox(QListWidget* list, const CStringArray& texts, const DWORD* data, BOOL disableWhenSingle,
                 const char* selectText);
void FillListBoxFromStringIds(QListWidget* list, const UINT* stringIds, const DWORD* data, int count,
                              BOOL disableWhenSingle, DWORD selectData);
void FillListBoxFromStringIds(QListWidget* list, const UINT* stringIds, const DWORD* data, int count,
                              BOOL disableWhenSingle, const char* selectText);
