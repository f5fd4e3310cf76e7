#pragma once
// The rules of the four small dialogs through which the display-manager
// commands add, rename, clone and import a display: the title checks and
// their messages, the proposed titles, and the kind and display lists the
// combo boxes show. Each dialog works on its own copy of the active set, only
// to check titles; none changes a set or a file. The forms only move values
// between these classes and their controls.
#include "display_manager/display_kinds.h"
#include "display_manager/display_set.h"
#include "display_manager/set_storage.h"
#include "platform/mfc/cstring.h"

#include <vector>

class QWidget;

namespace dm
{

// What the title checks need of their dialog.
class ITitleDialog
{
public:
    virtual ~ITitleDialog() = default;
    // The window the messages are shown over; null for none.
    virtual QWidget* GetMessageParent() = 0;
    // Puts the focus on the title field (6209) with its text selected.
    virtual void SelectTitleField() = 0;
};

} // namespace dm

// The title checks. dialog may be null: then only the message is shown.
// Empty: string 6047; a character a file name may not hold (\ ? * / & : > <
// " |) or a '.' (it would split the display's file names): string 6048 with
// the title made valid. Both focus the title field. True when the title passes.
bool ValidateDisplayTitle(dm::ITitleDialog* dialog, const CString& title);
// True when title differs exactly from the display's title; else the
// duplicate-title message and false.
bool CheckTitleChanged(dm::ITitleDialog* dialog, const CString& title, const dm::CDisplay& display);
// True when the set holds a display of that kind and title (letter case
// does not count); then the duplicate-title message is shown as well.
bool CheckTitleTaken(dm::ITitleDialog* dialog, const CString& title, int kind, const dm::CSet& set);
// String 6024 with the title (warning icon); focuses the title field.
void ShowDuplicateTitle(dm::ITitleDialog* dialog, const CString& title);

namespace dm
{

inline constexpr const char* kNoSetsFound = "No Sets Found";
inline constexpr const char* kNoSetSelected = "No set selected";
inline constexpr const char* kNoDisplaysFound = "No displays found";
inline constexpr const char* kClonedFromPrefix = "Cloned From ";
inline constexpr const char* kAddDisplayInformation = "This display is also very beautifull, everybody loves it!";

// The title with each character ValidateDisplayTitle refuses replaced by '_'.
CString MakeValidDisplayTitle(const CString& title);
// "Untitled", else "Untitled1", "Untitled2", ...: the first not taken by a
// display of the kind in the set (letter case does not count).
CString ProposeDisplayTitle(const CSet& set, int kind);
// "Cloned From <title>".
CString ProposeCloneTitle(const CDisplay& source);
// String 6044 "Untitled" and " Set", else followed by 1, 2, ...: the first
// not among the names (letter case does not count).
CString ProposeUntitledSetName(const std::vector<CString>& names);

// One entry of the kind combo box of Add Display.
struct sKindItem
{
    int kind = 0;
    CString caption;
    int imageIndex = -1;
};
// The available kinds in caption order (byte-wise).
std::vector<sKindItem> MakeKindItems(const CAvailableDisplays& available);
// The entry to select after filling: the remembered one when it is an entry,
// else the entry of lastKind, else 0; -1 when there is none.
int ChooseKindItem(const std::vector<sKindItem>& items, int rememberedIndex, int lastKind);

// One entry of the display combo box of Import Display.
struct sDisplayItem
{
    int kind = 0;
    CString title;
    int imageIndex = -1;
};
// What the display combo box shows: the entries in title order, or no entry
// and the placeholder text with the box disabled.
struct sDisplayList
{
    std::vector<sDisplayItem> items;
    CString placeholder;
    bool enabled = false;
};

// Add Display: kind, title and the launch choice of a new display.
class CAddDisplayLogic
{
public:
    CAddDisplayLogic(const CSet& activeSet, int lastKind, const CAvailableDisplays& available, bool launch);
    virtual ~CAddDisplayLogic() = default;

    // Rebuilds the kind entries and selects as ChooseKindItem says; the
    // selected index (-1 when none). The chosen kind follows. Never fails.
    int FillKinds(int rememberedIndex);
    const std::vector<sKindItem>& GetKindItems() const { return m_items; }
    int GetSelectedIndex() const { return m_selected; }
    // Initialisation: the title becomes the proposal for the chosen kind,
    // which does not count as edited. Never fails.
    void Initialize();
    // The user chose another entry: the kind follows, and so does the title
    // while the user has not typed one. Never fails.
    void SelectKind(int index);
    // The user typed into the title field. Never fails.
    void EditTitle(const CString& title);
    bool IsTitleEdited() const { return m_titleEdited; }
    // OK with the title and launch state already taken: true when a kind is
    // chosen, the title is valid and not taken by a display of the kind.
    bool OnOK(ITitleDialog* dialog);

    int GetKind() const { return m_kind; }
    const CSet& GetSet() const { return m_set; }

    CString m_title;
    bool m_launch = true;

private:
    CSet m_set;
    CAvailableDisplays m_available;
    std::vector<sKindItem> m_items;
    int m_selected = -1;
    int m_kind = 0;
    bool m_titleEdited = false;
};

// Rename Display: the new title of one display.
class CEditTitleLogic
{
public:
    CEditTitleLogic(const CSet& activeSet, const CDisplay& display);
    virtual ~CEditTitleLogic() = default;
    // True when the title is valid, differs from the display's and no
    // display of its kind bears it (letter case does not count).
    bool OnOK(ITitleDialog* dialog);
    const CDisplay& GetDisplay() const { return m_display; }

    CString m_title;

private:
    CSet m_set;
    CDisplay m_display;
};

// Clone Display: the copy's title and launch choice.
class CCloneDisplayLogic
{
public:
    CCloneDisplayLogic(const CSet& activeSet, const CDisplay& source);
    virtual ~CCloneDisplayLogic() = default;
    // The checks of Rename Display on the source's kind and title.
    bool OnOK(ITitleDialog* dialog);
    const CDisplay& GetSource() const { return m_display; }

    CString m_title;
    bool m_launch = false;

private:
    CSet m_set;
    CDisplay m_display;
};

// Import Display from other set: the sets of the sets folder other than the
// active one, the available displays of the chosen set, the new title.
class CCloneFromSetLogic
{
public:
    // Loads the sets folder (as listed now) and drops the active set.
    CCloneFromSetLogic(const CSet& activeSet, const CAvailableDisplays& available, const CString& setsFolder);
    virtual ~CCloneFromSetLogic() = default;

    std::vector<CString> GetSetNames() const;
    bool HasSets() const { return !m_container.GetSets().empty(); }
    // The entries for the set of that name: its available displays in title
    // order, a title borne twice once (the later display in set order);
    // "No set selected" for an empty or unknown name, "No displays found"
    // for a set without entries.
    sDisplayList MakeDisplayList(const CString& setName) const;
    // OK with the new title and launch state already taken; chosen null when
    // no display entry is selected. True, with the results stored, when a
    // display is chosen, the title is valid and not taken by a display of
    // that kind in the active set.
    bool OnOK(ITitleDialog* dialog, const CString& setName, const sDisplayItem* chosen);

    const CString& GetSourceSetName() const { return m_sourceSet; }
    int GetSourceKind() const { return m_sourceKind; }
    const CString& GetSourceTitle() const { return m_sourceTitle; }
    const CString& GetSetsFolder() const { return m_setsFolder; }

    CString m_title;
    bool m_launch = false;

private:
    CContainer m_container;
    CSet m_set;
    CAvailableDisplays m_available;
    CString m_setsFolder;
    CString m_sourceSet;
    int m_sourceKind = 0;
    CString m_sourceTitle;
};

} // namespace dm
