/*
 * Gives dialogs helper operations on Qt controls in the manner of their Windows counterparts, from
 * item data exchange to column sizing, sorting, masking and image lists. The helpers are
 * independent of one another, except that sorting relies on the shared text comparison. One value
 * outlives a call: the password character, read from a field that is already masked and reused for
 * later fields. An absent control makes a helper return early without changing anything.
 */
#include "ui/dialog_routines.h"

#include "platform/gui/cdialog.h"
#include "platform/gui/image_list.h"
#include "platform/gui/qt_text.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {
// The password character of one masked field, whatever the style draws.
class PasswordCharacterStyle : public QProxyStyle
{
public:
    explicit PasswordCharacterStyle(QChar character) : m_character(character) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Answers this one hint itself and leaves the others to the base style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return m_character.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar m_character;
};

// The process's remembered password character; 0 until one is found.
QChar g_passwordCharacter;

// The padding a list control gives a column around its widest text.
constexpr int kColumnTextPadding = 12;
constexpr int kMinimumColumnWidth = 10;
} // namespace

CString GetComboSelectedText(QComboBox* combo)
{
    if (!combo || combo->currentIndex() < 0)
        return CString();
    return gui::FromQString(combo->itemText(combo->currentIndex()));
}

void DDX_ComboItemData(CDataExchange* dx, int controlId, int& value)
{
    auto* combo = qobject_cast<QComboBox*>(dx->PrepareCtrl(controlId));
    if (!combo)
        return;
    if (dx->m_bSaveAndValidate) {
        // Data above the int range wraps, so a stored 0xFFFFFFFF comes back as -1; loading
        // compares in the same way.
        value = combo->currentIndex() < 0 ? 0 : static_cast<int>(combo->currentData(Qt::UserRole).toUInt());
        return;
    }
    int found = -1;
    for (int i = 0; i < combo->count() && found < 0; ++i)
        if (static_cast<int>(combo->itemData(i, Qt::UserRole).toUInt()) == value)
            found = i;
    combo->setCurrentIndex(found);
}

int GetListColumnCount(QTreeWidget* list)
{
    return list ? list->header()->count() : 0;
}

void AutoSizeListColumns(QTreeWidget* list, int column)
{
    if (!list)
        return;
    QHeaderView* header = list->header();
    // Holds back repainting until the widths are set. The matching call at the end must be
    // reached, so do not return in between.
    header->setUpdatesEnabled(false);
    // A list control lets a column shrink to the minimum below; Qt's header
    // would otherwise keep the style's larger minimum.
    if (header->minimumSectionSize() > kMinimumColumnWidth)
        header->setMinimumSectionSize(kMinimumColumnWidth);
    const int count = header->count();
    const int first = column < 0 ? 0 : column;
    // A column past the end gives an empty range: column 5 of 3 makes first 5 and last 2, so no
    // column is resized.
    const int last = column < 0 ? count - 1 : std::min(column, count - 1);
    const QFontMetrics itemMetrics(list->font());
    const QFontMetrics headerMetrics(header->font());
    for (int c = first; c <= last; ++c) {
        int content = 0;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QString text = list->topLevelItem(i)->text(c);
            // Empty cells add no padding. A widest text of 40 pixels gives 52, a title of 60 gives
            // 72, and the column becomes 72 wide.
            if (!text.isEmpty())
                content = std::max(content, itemMetrics.horizontalAdvance(text) + kColumnTextPadding);
        }
        const QString title = list->headerItem() ? list->headerItem()->text(c) : QString();
        const int withHeader =
            std::max(content, title.isEmpty() ? 0 : headerMetrics.horizontalAdvance(title) + kColumnTextPadding);
        list->setColumnWidth(c, std::max({content, withHeader, kMinimumColumnWidth}));
    }
    header->setUpdatesEnabled(true);
}

int CompareListItems(const CString& a, const CString& b, bool caseSensitive)
{
    // Compares bytes, not numbers or language order, so "10" sorts before "9".
    return caseSensitive ? std::strcmp(a.GetString(), b.GetString()) : strcasecmp(a.GetString(), b.GetString());
}

int SortListByColumn(QTreeWidget* list, int column, bool ascending, bool caseSensitive)
{
    if (!list)
        return 0;
    QList<QTreeWidgetItem*> items;
    // Taking an item out passes its ownership to this function, with its children attached;
    // addTopLevelItems below gives it back to the list.
    while (list->topLevelItemCount() > 0)
        items.append(list->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const int order =
            CompareListItems(gui::FromQString(a->text(column)), gui::FromQString(b->text(column)), caseSensitive);
        // Equal texts must give false both ways, as stable_sort requires a strict order; they then
        // keep their earlier sequence, in descending sorts too.
        return ascending ? order < 0 : order > 0;
    });
    list->addTopLevelItems(items);
    return 1;
}

int SetActiveTabText(QTabWidget* sheet, const CString& text)
{
    if (!sheet || sheet->currentIndex() < 0)
        return 0;
    sheet->setTabText(sheet->currentIndex(), gui::ToQString(text));
    return 1;
}

void FitToParentClient(QWidget* window)
{
    if (!window || !window->parentWidget())
        return;
    QWidget* parent = window->parentWidget();
    // setGeometry works in the parent's coordinates, so the area starts at 0, 0. A page's parent
    // is the stack itself, so the cast below fails and this rectangle stands.
    QRect area = parent->rect();
    // A page added to a tab widget lives in its page stack, whose rectangle is
    // the area below the tabs; a window placed on the tab widget itself is
    // given that same area.
    if (auto* sheet = qobject_cast<QTabWidget*>(parent))
        if (auto* stack = sheet->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly))
            area = stack->geometry();
    window->setGeometry(area);
    window->update();
}

bool EnableDlgItem(QWidget* parent, int id, bool enable)
{
    QWidget* item = gui::FindControl(parent, id);
    if (!item)
        return false;
    item->setEnabled(enable);
    return true;
}

bool ShowDlgItem(QWidget* parent, int id, bool show)
{
    QWidget* item = gui::FindControl(parent, id);
    if (!item)
        return false;
    item->setVisible(show);
    return true;
}

bool SetPasswordMask(QWidget* parent, int id, bool mask)
{
    auto* edit = qobject_cast<QLineEdit*>(gui::FindControl(parent, id));
    if (!edit)
        return false;
    // Must run before the style below is installed, which would answer with its own character.
    // Only a field already masked is asked, and the first answer serves the whole process.
    if (g_passwordCharacter.isNull() && edit->echoMode() == QLineEdit::Password) {
        QStyleOption option;
        option.initFrom(edit);
        g_passwordCharacter = QChar(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, edit));
    }
    if (mask) {
        const QChar character = g_passwordCharacter.isNull() ? QChar('*') : g_passwordCharacter;
        auto* style = new PasswordCharacterStyle(character);
        // setStyle does not take ownership, so the field is made the parent and deletes the style
        // with itself.
        style->setParent(edit);
        edit->setStyle(style);
        edit->setEchoMode(QLineEdit::Password);
    } else
        edit->setEchoMode(QLineEdit::Normal);
    edit->repaint();
    return true;
}

bool CreateImageListFromBitmaps(gui::ImageList& list, UINT* ids, int count)
{
    if (!ids || count <= 0)
        return false;
    const QColor white(255, 255, 255);
    const QPixmap first = gui::LoadBitmapResource(ids[0]);
    if (first.isNull())
        return false;
    list.Create(16, first.height());
    if (list.Add(first, white) < 0)
        return false;
    // The ids are overwritten in place, so the same array cannot be passed again as resource ids.
    ids[0] = 0;
    for (int i = 1; i < count; ++i) {
        // The high half is dropped: 0x00010080 loads resource 0x0080.
        const QPixmap bitmap = gui::LoadBitmapResource(ids[i] & 0xFFFFu);
        const int index = bitmap.isNull() ? -1 : list.Add(bitmap, white);
        if (index < 0)
            return false;
        ids[i] = static_cast<UINT>(index);
    }
    return true;
}

bool CopyImageList(const gui::ImageList& source, gui::ImageList& destination)
{
    for (int i = 0; i < source.GetImageCount(); ++i)
        destination.Add(source.ExtractIcon(i));
    return true;
}

bool SetMessageFont(QWidget* window, QFont& font)
{
    if (!window)
        return false;
    font = QApplication::font("QMessageBox");
    window->setFont(font);
    // findChildren goes through the whole tree. Each widget is set directly, because a child with
    // a font of its own would not take over the parent's.
    const QList<QWidget*> descendants = window->findChildren<QWidget*>();
    for (QWidget* child : descendants)
        child->setFont(font);
    return true;
}
