/*
 * Keeps a combo box in step with the sets folder: entry 0 is the "<None>" text and the set names
 * follow from index 1. Refresh stores the folder and the active name and calls Fill, which
 * rebuilds the entries from these two; SelectSet and GetSelectedSet then work on the entries
 * alone. Index 0 stands for no set throughout.
 */
#include "display_manager/dialogs/display_set_combo.h"

#include "display_manager/set_storage.h"
#include "platform/gui/qt_text.h"
#include "core/number_text.h"

namespace dm {

void RegisterDisplaySetStrings()
{
    if (LoadStringResource(kNoSetStringId).IsEmpty())
        RegisterStringResource(kNoSetStringId, "<None>");
}

CDisplaySetComboBox::CDisplaySetComboBox()
{
    RegisterDisplaySetStrings();
}

void CDisplaySetComboBox::Refresh(const CString& setsFolder, const CString& activeSetName)
{
    m_setsFolder = setsFolder;
    m_activeSetName = activeSetName;
    Fill();
}

void CDisplaySetComboBox::Fill()
{
    setUpdatesEnabled(false);
    CStringArray texts;
    texts.Add(LoadStringResource(kNoSetStringId));
    CContainer container;
    // The container is given the folder with its trailing backslash; for an empty folder it stays
    // empty and "<None>" is the only entry.
    if (!m_setsFolder.IsEmpty())
        container.Load(m_setsFolder.Right(1) == "\\" ? m_setsFolder : m_setsFolder + "\\");
    CStringArray names;
    container.GetSetNames(names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        texts.Add(names[i]);
    CDynamicComboBox::Fill(texts, false);
    const int found = FindSet(m_activeSetName);
    // FindSet gives -1 for an empty or unknown name and 0 for the text "<None>" itself; both end
    // on entry 0.
    setCurrentIndex(found >= 1 ? found : 0);
    setUpdatesEnabled(true);
    update();
}

int CDisplaySetComboBox::FindSet(const CString& name) const
{
    if (name.IsEmpty())
        return -1;
    const QString text = gui::ToQString(name);
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool CDisplaySetComboBox::SelectSet(const CString& name)
{
    const int found = FindSet(name);
    setCurrentIndex(found >= 1 ? found : 0);
    setUpdatesEnabled(true);
    return found >= 1;
}

CString CDisplaySetComboBox::GetSelectedSet() const
{
    const int index = currentIndex();
    return index >= 1 ? gui::FromQString(itemText(index)) : CString();
}

} // namespace dm
