/*
 * Checks the titles typed into the display dialogs and works out the titles and lists those
 * dialogs offer. Each free check shows its own message and moves the focus back to the title; the
 * OnOK methods chain the checks with short-circuit evaluation, so one press of OK shows at most
 * one message. In Add Display, FillKinds may replace the kind and Initialize derives the title
 * from it, so Initialize gives a matching proposal only after FillKinds.
 */
#include "display_manager/title_dialogs.h"

#include "core/file_functions.h"
#include "core/number_text.h"
#include "core/string_arrays.h"
#include "display_manager/dm_strings.h"
#include "platform/win/win_ui.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace title_dialogs_detail
{

void SelectTitle(dm::ITitleDialog* dialog)
{
    if (dialog != nullptr)
        dialog->SelectTitleField();
}

QWidget* ParentOf(dm::ITitleDialog* dialog)
{
    return dialog != nullptr ? dialog->GetMessageParent() : nullptr;
}

// A strict byte order, so capitals sort before small letters ("Zebra" before "apple"). As a map's
// comparator it also decides which keys are equal: "Relay" and "relay" stay two entries.
bool ByteLess(const CString& a, const CString& b)
{
    return std::strcmp(a.GetString(), b.GetString()) < 0;
}

} // namespace title_dialogs_detail

bool ValidateDisplayTitle(dm::ITitleDialog* dialog, const CString& title)
{
    if (title.IsEmpty()) {
        ShowDmMessage(LoadStringResource(IDS_DM_ENTER_TITLE), MB_ICONWARNING,
                      title_dialogs_detail::ParentOf(dialog));
        title_dialogs_detail::SelectTitle(dialog);
        return false;
    }
    // Whatever MakeValidDisplayTitle would alter is refused, so the check and the suggestion
    // cannot disagree. "Main.1" becomes "Main_1", differs, and is refused with both texts in the
    // message; the caller's title itself is not altered.
    const CString valid = dm::MakeValidDisplayTitle(title);
    if (valid != title) {
        CString text;
        text.Format(LoadStringResource(IDS_DM_ILLEGAL_TITLE).GetString(), title.GetString(), valid.GetString());
        ShowDmMessage(text, MB_ICONWARNING, title_dialogs_detail::ParentOf(dialog));
        title_dialogs_detail::SelectTitle(dialog);
        return false;
    }
    return true;
}

bool CheckTitleChanged(dm::ITitleDialog* dialog, const CString& title, const dm::CDisplay& display)
{
    // Exact comparison: "relay" against "Relay" counts as changed here and is left to
    // CheckTitleTaken.
    if (title != display.title)
        return true;
    ShowDuplicateTitle(dialog, title);
    return false;
}

bool CheckTitleTaken(dm::ITitleDialog* dialog, const CString& title, int kind, const dm::CSet& set)
{
    // True means refusal here, the reverse of the two checks above, so callers negate the result.
    if (!set.ContainsDisplay(title, kind))
        return false;
    ShowDuplicateTitle(dialog, title);
    return true;
}

void ShowDuplicateTitle(dm::ITitleDialog* dialog, const CString& title)
{
    CString text;
    text.Format(LoadStringResource(IDS_DM_TITLE_EXISTS).GetString(), title.GetString());
    ShowDmMessage(text, MB_ICONWARNING, title_dialogs_detail::ParentOf(dialog));
    title_dialogs_detail::SelectTitle(dialog);
}

namespace dm
{

CString MakeValidDisplayTitle(const CString& title)
{
    // A dot would add a field to "Settings.<program>.<title>.xml", which then
    // no longer parses.
    CString valid = MakeValidFileName(title, TRUE, '_');
    valid.Replace('.', '_');
    return valid;
}

CString ProposeDisplayTitle(const CSet& set, int kind)
{
    // Only titles of the same kind count as taken, so two displays of different kinds may both be
    // proposed "Untitled".
    CStringArray titles;
    for (const auto& entry : set.GetDisplays())
        if (entry.second.kind == kind)
            titles.Add(entry.second.title);
    return MakeUniqueName(titles, false, "Untitled");
}

CString ProposeCloneTitle(const CDisplay& source)
{
    // The set is not consulted: cloning "Main" twice proposes "Cloned From Main" both times, and a
    // clash only comes up in CCloneDisplayLogic::OnOK.
    return CString(kClonedFromPrefix) + source.title;
}

CString ProposeUntitledSetName(const std::vector<CString>& names)
{
    CStringArray list;
    for (const CString& name : names)
        list.Add(name);
    return MakeUniqueName(list, false, LoadStringResource(IDS_DM_UNTITLED) + " Set");
}

std::vector<sKindItem> MakeKindItems(const CAvailableDisplays& available)
{
    std::vector<sKindItem> items;
    for (int kind = DISPLAY_KIND_FIRST; kind <= DISPLAY_KIND_LAST; ++kind)
        if (available.IsAvailable(kind))
            items.push_back({kind, GetDisplayKindCaption(kind), available.GetImageIndex(kind)});
    // The stable sort keeps kinds with the same caption in ascending kind order, the order in
    // which the loop added them.
    std::stable_sort(items.begin(), items.end(), [](const sKindItem& a, const sKindItem& b) {
        return title_dialogs_detail::ByteLess(a.caption, b.caption);
    });
    return items;
}

int ChooseKindItem(const std::vector<sKindItem>& items, int rememberedIndex, int lastKind)
{
    if (items.empty())
        return -1;
    // The remembered value is a position in the list, not a kind, and it wins over lastKind. With
    // three entries, 2 is taken as it is, while 3 or -1 falls through to the search by kind.
    if (rememberedIndex >= 0 && rememberedIndex < static_cast<int>(items.size()))
        return rememberedIndex;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].kind == lastKind)
            return static_cast<int>(i);
    return 0;
}

CAddDisplayLogic::CAddDisplayLogic(const CSet& activeSet, int lastKind, const CAvailableDisplays& available,
                                   bool launch)
    : m_launch(launch), m_set(activeSet), m_available(available), m_kind(lastKind)
{
}

// On the first call m_kind still holds the lastKind given to the constructor; on later calls it is
// the current choice, which thus survives a refill unless rememberedIndex is valid and names
// another entry. An empty list gives index -1 and kind 0. The title is left alone.
int CAddDisplayLogic::FillKinds(int rememberedIndex)
{
    m_items = MakeKindItems(m_available);
    m_selected = ChooseKindItem(m_items, rememberedIndex, m_kind);
    m_kind = m_selected >= 0 ? m_items[static_cast<size_t>(m_selected)].kind : 0;
    return m_selected;
}

void CAddDisplayLogic::Initialize()
{
    // Overwrites a typed title too, and clearing the flag lets SelectKind replace the title again.
    m_title = ProposeDisplayTitle(m_set, m_kind);
    m_titleEdited = false;
}

void CAddDisplayLogic::SelectKind(int index)
{
    // An index outside the list, such as the -1 of a combo box without a selection, leaves kind
    // and title as they are.
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    m_selected = index;
    m_kind = m_items[static_cast<size_t>(index)].kind;
    // The proposal is made anew because the taken titles depend on the kind: "Untitled" may be
    // free for one kind while another needs "Untitled1".
    if (!m_titleEdited)
        m_title = ProposeDisplayTitle(m_set, m_kind);
}

void CAddDisplayLogic::EditTitle(const CString& title)
{
    m_title = title;
    // Set even when the text equals the proposal, and kept until Initialize. Assigning the public
    // m_title directly does not set it.
    m_titleEdited = true;
}

bool CAddDisplayLogic::OnOK(ITitleDialog* dialog)
{
    // This refusal shows no message, unlike those of the title checks.
    if (m_kind < DISPLAY_KIND_FIRST || m_kind > DISPLAY_KIND_LAST)
        return false;
    return ValidateDisplayTitle(dialog, m_title) && !CheckTitleTaken(dialog, m_title, m_kind, m_set);
}

CEditTitleLogic::CEditTitleLogic(const CSet& activeSet, const CDisplay& display)
    : m_title(display.title), m_set(activeSet), m_display(display)
{
}

bool CEditTitleLogic::OnOK(ITitleDialog* dialog)
{
    // The field starts with the display's present title, so pressing OK without typing ends in
    // CheckTitleChanged with the duplicate-title message.
    return ValidateDisplayTitle(dialog, m_title) && CheckTitleChanged(dialog, m_title, m_display) &&
           !CheckTitleTaken(dialog, m_title, m_display.kind, m_set);
}

CCloneDisplayLogic::CCloneDisplayLogic(const CSet& activeSet, const CDisplay& source)
    : m_title(ProposeCloneTitle(source)), m_launch(source.active), m_set(activeSet), m_display(source)
{
}

bool CCloneDisplayLogic::OnOK(ITitleDialog* dialog)
{
    // The proposed title carries a prefix, so CheckTitleChanged refuses only once the user has
    // typed the source's own title back.
    return ValidateDisplayTitle(dialog, m_title) && CheckTitleChanged(dialog, m_title, m_display) &&
           !CheckTitleTaken(dialog, m_title, m_display.kind, m_set);
}

CCloneFromSetLogic::CCloneFromSetLogic(const CSet& activeSet, const CAvailableDisplays& available,
                                       const CString& setsFolder)
    : m_title(LoadStringResource(IDS_DM_UNTITLED)), m_set(activeSet), m_available(available),
      m_setsFolder(setsFolder)
{
    // Load comes first because the next two calls work on the sets it brought in. Availability is
    // updated here, once, since MakeDisplayList later filters on each display's available flag.
    m_container.Load(setsFolder);
    m_container.UpdateAvailability(m_available);
    m_container.RemoveSet(m_set.GetName());
}

std::vector<CString> CCloneFromSetLogic::GetSetNames() const
{
    std::vector<CString> names;
    for (const auto& entry : m_container.GetSets())
        names.push_back(entry.first);
    return names;
}

sDisplayList CCloneFromSetLogic::MakeDisplayList(const CString& setName) const
{
    sDisplayList list;
    // The iterators come from separate GetSets calls, so comparing them is valid only while
    // GetSets returns a reference to one and the same map.
    const auto found = setName.IsEmpty() ? m_container.GetSets().end() : m_container.GetSets().find(setName);
    if (found == m_container.GetSets().end()) {
        list.placeholder = kNoSetSelected;
        return list;
    }
    // By title, byte-wise; a later display of the same title replaces the earlier.
    std::map<CString, sDisplayItem, bool (*)(const CString&, const CString&)> byTitle(
        title_dialogs_detail::ByteLess);
    // The title alone is the key: if displays of two kinds are both called "Main", the single
    // entry carries the kind and image of the later one, and that kind is what OnOK stores.
    for (const auto& entry : found->second.GetDisplays()) {
        const CDisplay& display = entry.second;
        if (display.available)
            byTitle[display.title] = {display.kind, display.title, m_available.GetImageIndex(display.kind)};
    }
    for (const auto& entry : byTitle)
        list.items.push_back(entry.second);
    // A set whose displays are all unavailable ends up here just like an empty one.
    list.enabled = !list.items.empty();
    if (!list.enabled)
        list.placeholder = kNoDisplaysFound;
    return list;
}

bool CCloneFromSetLogic::OnOK(ITitleDialog* dialog, const CString& setName, const sDisplayItem* chosen)
{
    if (chosen == nullptr)
        return false;
    // There is no CheckTitleChanged here: the source lies in another set, so its title may be kept
    // as long as the active set has no display of the chosen kind with it.
    if (!ValidateDisplayTitle(dialog, m_title) || CheckTitleTaken(dialog, m_title, chosen->kind, m_set))
        return false;
    // Stored only after every check has passed, so a refused OK leaves the earlier results. The
    // values are copied, and chosen need not outlive the call.
    m_sourceSet = setName;
    m_sourceKind = chosen->kind;
    m_sourceTitle = chosen->title;
    return true;
}

} // namespace dm
