/*
 * Holds a set of displays in memory, moves it to and from its XML settings file, and builds and
 * takes apart the text keys by which displays are found. Load fills the map through
 * AddOrUpdateDisplay and Save writes it back, keyed by kind and upper-cased title. Running windows
 * go by another key that also carries the set name; ApplyWindowLayouts parses it, then looks the
 * display up by title and kind. None of the edits here increments the change counter, so a caller
 * who wants readers to notice must do that.
 */
#include "display_manager/display_set.h"

#include "core/file_functions.h"
#include "display_manager/display_kinds.h"
#include "settings/vyk_settings.h"

namespace display_set_detail
{

constexpr const char* kRootName = "Displays";

// Sections count from 1, so the first is "Displays/Display 1". Load and Save both take the text
// from here and must go on agreeing.
CString DisplaySection(int n)
{
    CString section;
    section.Format("Displays/Display %d", n);
    return section;
}

// folder\name without doubling a trailing separator.
CString JoinFolder(const CString& folder, const CString& name)
{
    // "C:\Sets\" and "C:\Sets" both give "C:\Sets\North" for the name "North".
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == '\\')
        return folder + name;
    return folder + "\\" + name;
}

CString LastComponent(CString path)
{
    // Trailing separators go first, or the text after the last one would be empty: "Sets\North\"
    // gives "North".
    while (!path.IsEmpty() && (path[path.GetLength() - 1] == '\\' || path[path.GetLength() - 1] == '/'))
        path = path.Left(path.GetLength() - 1);
    // ReverseFind gives -1 for a separator that does not occur, so the larger value is the last
    // separator of either sort, and -1 means neither is there.
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return slash < 0 ? path : path.Mid(slash + 1);
}

} // namespace display_set_detail

bool IsPlainSetName(const CString& name)
{
    // Dots within a name are accepted; only the two whole names that mean the current and the
    // parent folder are refused.
    return !name.IsEmpty() && name.FindOneOf("\\/") < 0 && name != "." && name != "..";
}

CString MakeDisplayId(const CString& title, int kind)
{
    // Upper-casing makes the identifier blind to ASCII case: "Depth" and "DEPTH" of kind 7 both
    // give "007.DEPTH" and share one map entry. The padded kind comes first, so the map runs by
    // kind, then by title.
    CString upper = title;
    upper.MakeUpper();
    CString id;
    id.Format("%03d.%s", kind, upper.GetString());
    return id;
}

CString MakeRunningDisplayKey(const CString& setName, int kind, const CString& title)
{
    // The title goes last and keeps its case, so CDspIdString::Parse can take everything after the
    // program segment as the title, dots included.
    CString key;
    key.Format("%s.%s.%s", setName.GetString(), GetDisplayKindProgram(kind, false).GetString(), title.GetString());
    return key;
}

namespace dm
{

CDisplay::CDisplay(int kind, const CString& title, bool active, bool available)
    : kind(kind), title(title), active(active), available(available)
{
}

CSet::CSet(const CString& name, const CString& templateDb, bool active)
    : m_name(name), m_templateDb(templateDb), m_active(active)
{
}

void CSet::Clear()
{
    m_displays.clear();
    m_name.Empty();
    m_templateDb.Empty();
    m_description.Empty();
    m_userName.Empty();
    m_active = false;
}

void CSet::TakeContents(const CSet& other)
{
    // The assignment below overwrites the counter too, so this set's own value is put aside and
    // restored.
    const int counter = m_changeCounter;
    *this = other;
    m_changeCounter = counter;
}

bool CSet::Load(const CString& setFolder)
{
    // Cleared before any check, so a failed load cannot leave displays of an earlier set behind.
    Clear();
    if (!IsDirectory(setFolder))
        return false;
    // Needed before the file is opened: the settings object and the file name are both made from
    // it.
    m_name = display_set_detail::LastComponent(setFolder);
    CVYKSettings file(display_set_detail::kRootName, m_name, "General");
    if (!file.Load(setFolder))
        return false;
    int version = 0;
    file.ReadInt("Version", version); // any version is read the same way
    file.ReadCString("Description", m_description);
    file.ReadCString("TemplateDb", m_templateDb);
    file.ReadCString("UserName", m_userName);
    int count = 0;
    file.ReadInt("Number of Displays", count);
    // A damaged count must not run the loop far beyond the sections a file of
    // this size can hold (each takes well over 16 bytes).
    const LONGLONG fileSize = GetFileSize64(setFolder + "\\" + MakeSetSettingsFileName(m_name));
    // A file of 4000 bytes allows at most 250 passes. A negative size counts as 0, and a negative
    // count runs no pass.
    count = static_cast<int>(std::min<LONGLONG>(count, std::max<LONGLONG>(fileSize, 0) / 16));
    for (int n = 1; n <= count; ++n) {
        file.SetSection(display_set_detail::DisplaySection(n));
        CString program;
        CString title;
        bool active = false;
        LONG left = 0, top = 0, right = 0, bottom = 0;
        file.ReadCString("Name", program);
        file.ReadCString("Title", title);
        file.ReadBool("Active", active);
        file.ReadLong("PositionLeft", left);
        file.ReadLong("PositionTop", top);
        file.ReadLong("PositionRight", right);
        file.ReadLong("PositionBottom", bottom);
        BYTE state = 1;
        // Without a readable "State" the "Iconic" flag decides between 2 and 1; maximised can only
        // come from "State".
        if (!file.ReadByte("State", state)) {
            bool iconic = false;
            file.ReadBool("Iconic", iconic);
            state = iconic ? 2 : 1;
        }
        const int kind = GetDisplayKindFromProgram(program);
        // Skipped sections leave the set with fewer displays than the count. Of two sections with
        // the same identifier, the later one wins.
        if (kind == 0 || title.IsEmpty())
            continue;
        // Stays unavailable until UpdateAvailability is called with the installed kinds.
        CDisplay display(kind, title, active, false);
        display.rect = RECT{left, top, right, bottom};
        display.state = state;
        AddOrUpdateDisplay(display);
    }
    return true;
}

bool CSet::Save(const CString& setsFolder, bool useCurrentLayout, CString* path)
{
    if (m_name.IsEmpty())
        return false;
    const CString setFolder = display_set_detail::JoinFolder(setsFolder, m_name);
    // Named even when the folder cannot be made, so a failure can say which file.
    if (path)
        *path = setFolder + "\\" + MakeSetSettingsFileName(m_name);
    // A name from outside never chooses a folder beyond the sets folder.
    if (!IsPlainSetName(m_name))
        return false;
    if (!IsDirectory(setFolder) && !CreateFolderPathEx(setFolder))
        return false;
    // The old file is read before it is overwritten, because its layout values may have to be
    // carried over.
    CSet stored;
    // A missing or unreadable file leaves this false, and every display is then treated as new.
    const bool haveStored = !useCurrentLayout &&
                            FindFileInFolder(MakeSetSettingsFileName(m_name), setFolder) && stored.Load(setFolder);

    CVYKSettings file(display_set_detail::kRootName, m_name, "General");
    file.WriteInt("Version", 1);
    file.WriteCString("Description", m_description);
    file.WriteCString("TemplateDb", m_templateDb);
    file.WriteCString("UserName", m_userName);
    file.WriteInt("Number of Displays", static_cast<int>(m_displays.size()));
    int n = 0;
    for (const auto& [id, display] : m_displays) {
        bool active = display.active;
        RECT rect = display.rect;
        int state = display.state;
        if (!useCurrentLayout) {
            // Found by identifier, so a change of case in the title still matches, but a display
            // renamed since the last save counts as new.
            const CDisplay* old = haveStored ? stored.FindDisplay(display.title, display.kind) : nullptr;
            if (old) {
                active = old->active;
                rect = old->rect;
                state = old->state;
            } else {
                // Only the active flag is held back; rectangle and state are still the current
                // ones.
                active = false;
            }
        }
        // Numbers run from 1 without gaps up to the count written above, which is what the loop in
        // Load expects.
        file.SetSection(display_set_detail::DisplaySection(++n));
        file.WriteCString("Name", GetDisplayKindProgram(display.kind, false));
        file.WriteCString("Title", display.title);
        file.WriteBool("Active", active);
        file.WriteByte("State", static_cast<BYTE>(state));
        file.WriteLong("PositionLeft", rect.left);
        file.WriteLong("PositionTop", rect.top);
        file.WriteLong("PositionRight", rect.right);
        file.WriteLong("PositionBottom", rect.bottom);
    }
    return file.Save(setFolder, false, path);
}

CDisplay* CSet::FindDisplay(const CString& title, int kind)
{
    // The pointer leads into the map. Adding other displays leaves it valid; removing this one or
    // clearing the set does not.
    const auto it = m_displays.find(MakeDisplayId(title, kind));
    return it == m_displays.end() ? nullptr : &it->second;
}

const CDisplay* CSet::FindDisplay(const CString& title, int kind) const
{
    const auto it = m_displays.find(MakeDisplayId(title, kind));
    return it == m_displays.end() ? nullptr : &it->second;
}

bool CSet::ContainsDisplay(const CString& title, int kind) const
{
    return FindDisplay(title, kind) != nullptr;
}

void CSet::AddOrUpdateDisplay(const CDisplay& display)
{
    // An entry with the same identifier is replaced whole, including the spelling of its title.
    m_displays[MakeDisplayId(display.title, display.kind)] = display;
}

bool CSet::RemoveDisplay(const CDisplay& display)
{
    return RemoveDisplay(display.title, display.kind);
}

bool CSet::RemoveDisplay(const CString& title, int kind)
{
    return m_displays.erase(MakeDisplayId(title, kind)) > 0;
}

bool CSet::RenameDisplay(const CString& newTitle, const CDisplay& display)
{
    return RenameDisplay(newTitle, display.title, display.kind);
}

bool CSet::RenameDisplay(const CString& newTitle, const CString& oldTitle, int kind)
{
    const CDisplay* stored = FindDisplay(oldTitle, kind);
    if (newTitle == oldTitle || !stored)
        return false;
    // Copied because the pointer leads into the entry about to be erased.
    CDisplay copy = *stored;
    copy.title = newTitle;
    // Removal must come before adding: for "depth" to "Depth" both titles have one identifier, and
    // the other order would erase the renamed display.
    RemoveDisplay(oldTitle, kind);
    AddOrUpdateDisplay(copy);
    return true;
}

int CSet::CountActiveDisplays() const
{
    int count = 0;
    for (const auto& entry : m_displays)
        count += entry.second.active ? 1 : 0;
    return count;
}

void CSet::SetActive(bool active, bool alsoDisplays)
{
    m_active = active;
    if (alsoDisplays)
        SetAllDisplaysActive(active);
}

void CSet::SetAllDisplaysActive(bool active)
{
    for (auto& entry : m_displays)
        entry.second.active = active;
}

void CSet::UpdateAvailability(const CAvailableDisplays& available)
{
    for (auto& entry : m_displays)
        entry.second.available = available.IsAvailable(entry.second.kind);
}

bool CSet::ApplyWindowLayouts(const DspLayoutMap& changes, bool applyRects)
{
    bool changed = false;
    for (const auto& [key, change] : changes) {
        CDspIdString id;
        id.Parse(key);
        // The set name must match exactly, while the title lookup below ignores ASCII case.
        // Changes for other sets or absent displays are passed over.
        if (id.setName != m_name)
            continue;
        CDisplay* display = FindDisplay(id.title, id.kind);
        if (!display)
            continue;
        if (change.flags & DSP_LAYOUT_ACTIVE) {
            // Compared before the value is overwritten, and gathered with |= so that an earlier
            // difference is not lost.
            changed |= display->active != change.active;
            display->active = change.active;
        }
        if (change.flags & DSP_LAYOUT_STATE) {
            changed |= display->state != change.state;
            display->state = change.state;
        }
        // Looks at the active flag as just updated above: a change that activates and moves a
        // display takes the rectangle, one that deactivates it keeps the old rectangle.
        if ((change.flags & DSP_LAYOUT_RECT) && applyRects && display->active) {
            const RECT& r = change.rect;
            const RECT& d = display->rect;
            changed |= r.left != d.left || r.top != d.top || r.right != d.right || r.bottom != d.bottom;
            display->rect = r;
        }
    }
    return changed;
}

void CDspIdString::Parse(const CString& key)
{
    setName.Empty();
    title.Empty();
    kind = 0;
    // Tries each segment between two dots from the left, and the first that names a program wins.
    // In "North.Sea.<program>.Depth 1.2" the segment "Sea" names none, the next one does, so the
    // set is "North.Sea" and the title "Depth 1.2".
    int dot = key.Find('.');
    while (dot >= 0) {
        // A program segment needs a dot after it, so the text behind the last dot is not tried as
        // a program.
        const int next = key.Find('.', dot + 1);
        if (next < 0)
            return;
        const int found = GetDisplayKindFromProgram(key.Mid(dot + 1, next - dot - 1));
        if (found != 0) {
            kind = found;
            setName = key.Left(dot);
            title = key.Mid(next + 1);
            return;
        }
        dot = next;
    }
}

} // namespace dm
