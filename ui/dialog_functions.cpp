/*
 * Finds items in Qt controls by their data or text, and fills combo boxes and list boxes from text
 * arrays or string-table ids. A fill runs in one order for both kinds of control: string ids, if
 * used, become texts, the control is wrapped in a set of callbacks, its items are replaced, one is
 * selected, and the control may be disabled. Item data is written as quint32 and read back as
 * DWORD, which keeps the finders and the fills in agreement. No state is kept between calls.
 */
#include "ui/dialog_functions.h"

#include "core/number_text.h"
#include "platform/gui/cdialog.h"
#include "platform/gui/qt_text.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTreeWidget>

#include <functional>

namespace {
// The operations a fill needs of a combo box or a list box.
struct FillTarget
{
    QWidget* widget;
    std::function<void()> clear;
    std::function<int(const QString&)> add;
    std::function<void(int, DWORD)> setData;
    std::function<DWORD(int)> data;
    std::function<QString(int)> text;
    std::function<int()> count;
    std::function<void(int)> select;
};

// The callbacks capture the bare control pointer, so a target is built for one fill and must not
// be kept beyond the control's life.
FillTarget ComboTarget(QComboBox* combo)
{
    return {combo,
            [combo] { combo->clear(); },
            [combo](const QString& text) {
                combo->addItem(text);
                return combo->count() - 1;
            },
            [combo](int i, DWORD value) { combo->setItemData(i, static_cast<quint32>(value), Qt::UserRole); },
            [combo](int i) { return static_cast<DWORD>(combo->itemData(i, Qt::UserRole).toUInt()); },
            [combo](int i) { return combo->itemText(i); },
            [combo] { return combo->count(); },
            [combo](int i) { combo->setCurrentIndex(i); }};
}

FillTarget ListTarget(QListWidget* list)
{
    return {list,
            [list] { list->clear(); },
            [list](const QString& text) {
                list->addItem(text);
                return list->count() - 1;
            },
            [list](int i, DWORD value) { list->item(i)->setData(Qt::UserRole, static_cast<quint32>(value)); },
            [list](int i) { return static_cast<DWORD>(list->item(i)->data(Qt::UserRole).toUInt()); },
            [list](int i) { return list->item(i)->text(); },
            [list] { return list->count(); },
            [list](int i) { list->setCurrentRow(i); }};
}

void AddTexts(const FillTarget& target, const CStringArray& texts, const DWORD* data)
{
    // data, when given, needs an entry for each text. Signals are not blocked, so connected slots
    // run during the fill; a combo box can make its first item current as it is added, before its
    // data is stored.
    target.clear();
    for (int i = 0; i < static_cast<int>(texts.GetSize()); ++i) {
        const int index = target.add(gui::ToQString(texts[i]));
        if (data)
            target.setData(index, data[i]);
    }
}

void DisableWhenSingle(const FillTarget& target, BOOL disableWhenSingle)
{
    // Only ever disables: a control refilled with more items keeps the state it had, so enabling
    // it again is the caller's part.
    if (disableWhenSingle && target.count() == 1)
        target.widget->setEnabled(false);
}

void FillByData(const FillTarget& target, const CStringArray& texts, const DWORD* data, BOOL disableWhenSingle,
                DWORD selectData)
{
    AddTexts(target, texts, data);
    int selection = 0;
    // The value (DWORD)-1 means no request, so an item carrying it cannot be asked for. With data
    // {10, 20, 20} and selectData 20 the search stops at index 1; the break makes the first
    // duplicate win.
    if (selectData != static_cast<DWORD>(-1))
        for (int i = 0; i < target.count(); ++i)
            if (target.data(i) == selectData) {
                selection = i;
                break;
            }
    if (target.count() > 0)
        target.select(selection);
    DisableWhenSingle(target, disableWhenSingle);
}

void FillByText(const FillTarget& target, const CStringArray& texts, const DWORD* data, BOOL disableWhenSingle,
                const char* selectText)
{
    AddTexts(target, texts, data);
    int selection = 0;
    if (selectText) {
        const CString wanted = selectText;
        // No break here, so unlike the search by data the last match wins: {"Auto", "Manual",
        // "AUTO"} with "auto" selects index 2.
        for (int i = 0; i < static_cast<int>(texts.GetSize()) && i < target.count(); ++i)
            if (texts[i].CompareNoCase(wanted) == 0)
                selection = i;
    }
    if (target.count() > 0)
        target.select(selection);
    DisableWhenSingle(target, disableWhenSingle);
}

void LoadStrings(const UINT* stringIds, int count, CStringArray& texts)
{
    // Appends without clearing; a count of 0 or less gives no texts, and the fill then just
    // empties the control.
    for (int i = 0; i < count; ++i)
        texts.Add(LoadStringResource(stringIds[i]));
}
} // namespace

void FocusAndSelectAll(int controlId, QWidget* dialog)
{
    FocusAndSelectAll(gui::FindControl(dialog, controlId));
}

void FocusAndSelectAll(QWidget* edit)
{
    if (!edit)
        return;
    // Other kinds of control still get the focus; only the selection is limited to the types
    // below.
    edit->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->selectAll(); // the caret goes to the end, in view
    else if (auto* combo = qobject_cast<QComboBox*>(edit); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(edit)) {
        text->selectAll();
        text->ensureCursorVisible();
    }
}

int FindComboItemByData(QComboBox* combo, DWORD data)
{
    if (!combo)
        return -1;
    // An item without data reads as 0, so a search for 0 also finds such items.
    for (int i = 0; i < combo->count(); ++i)
        if (static_cast<DWORD>(combo->itemData(i, Qt::UserRole).toUInt()) == data)
            return i;
    return -1;
}

int FindComboItemByText(QComboBox* combo, const CString& text)
{
    if (!combo)
        return -1;
    const QString wanted = gui::ToQString(text);
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == wanted)
            return i;
    return -1;
}

int FindListBoxItemByData(const QListWidget* list, DWORD data)
{
    if (!list)
        return -1;
    for (int i = 0; i < list->count(); ++i)
        if (static_cast<DWORD>(list->item(i)->data(Qt::UserRole).toUInt()) == data)
            return i;
    return -1;
}

int FindListBoxItemByData(QListWidget* list, DWORD data)
{
    // The cast selects the const overload; without it this function would call itself without end.
    return FindListBoxItemByData(static_cast<const QListWidget*>(list), data);
}

int FindListItemByData(QTreeWidget* list, DWORD data)
{
    if (!list)
        return -1;
    // Child items are not visited, unlike in FindTreeItemByData.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (static_cast<DWORD>(list->topLevelItem(i)->data(0, Qt::UserRole).toUInt()) == data)
            return i;
    return -1;
}

namespace {
QTreeWidgetItem* FindTreeItemBelow(QTreeWidgetItem* item, DWORD data)
{
    // An item is tested before its children, and its whole branch before the next sibling: with
    // A(1) holding B(2), followed by C(2), a search for 2 returns B.
    if (static_cast<DWORD>(item->data(0, Qt::UserRole).toUInt()) == data)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = FindTreeItemBelow(item->child(i), data))
            return found;
    return nullptr;
}
} // namespace

QTreeWidgetItem* FindTreeItemByData(QTreeWidget* tree, DWORD data)
{
    if (!tree)
        return nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* found = FindTreeItemBelow(tree->topLevelItem(i), data))
            return found;
    return nullptr;
}

void FillComboBox(QComboBox* combo, const CStringArray& texts, const DWORD* data, BOOL disableWhenSingle,
                  DWORD selectData)
{
    if (combo)
        FillByData(ComboTarget(combo), texts, data, disableWhenSingle, selectData);
}

// The last argument chooses the overload. nullptr means no text and selects item 0; a plain 0 fits
// both overloads and does not compile, so it needs a cast to DWORD.
void FillComboBox(QComboBox* combo, const CStringArray& texts, const DWORD* data, BOOL disableWhenSingle,
                  const char* selectText)
{
    if (combo)
        FillByText(ComboTarget(combo), texts, data, disableWhenSingle, selectText);
}

void FillComboBoxFromStringIds(QComboBox* combo, const UINT* stringIds, const DWORD* data, int count,
                               BOOL disableWhenSingle, DWORD selectData)
{
    // count covers both arrays: data, when given, must hold count entries too. The texts need to
    // last only until the fill has copied them into the control.
    CStringArray texts;
    LoadStrings(stringIds, count, texts);
    FillComboBox(combo, texts, data, disableWhenSingle, selectData);
}

void FillComboBoxFromStringIds(QComboBox* combo, const UINT* stringIds, const DWORD* data, int count,
                               BOOL disableWhenSingle, const char* selectText)
{
    CStringArray texts;
    LoadStrings(stringIds, count, texts);
    FillComboBox(combo, texts, data, disableWhenSingle, selectText);
}

void FillListBox(QListWidget* list, const CStringArray& texts, const DWORD* data, BOOL disableWhenSingle,
                 DWORD selectData)
{
    if (list)
        FillByData(ListTarget(list), texts, data, disableWhenSingle, selectData);
}

void FillListBox(QListWidget* list, const CStringArray& texts, const DWORD* data, BOOL disableWhenSingle,
                 const char* selectText)
{
    if (list)
        FillByText(ListTarget(list), texts, data, disableWhenSingle, selectText);
}

void FillListBoxFromStringIds(QListWidget* list, const UINT* stringIds, const DWORD* data, int count,
                              BOOL disableWhenSingle, DWORD selectData)
{
    CStringArray texts;
    LoadStrings(stringIds, count, texts);
    FillListBox(list, texts, data, disableWhenSingle, selectData);
}

void FillListBoxFromStringIds(QListWidget* list, const UINT* stringIds, const DWORD* data, int count,
                              BOOL disableWhenSingle, const char* selectText)
{
    CStringArray texts;
    LoadStrings(stringIds, count, texts);
    FillListBox(list, texts, data, disableWhenSingle, selectText);
}
