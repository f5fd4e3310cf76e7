/*
 * Shows the display sets of one folder as grid rows and carries out the dialog's commands on the
 * selected ones. Load fills m_container and BuildRows derives m_rows from it; SetSelection then
 * records the chosen names, which Buttons and the commands read. Commands that alter the container
 * rebuild the rows themselves, and that empties the selection, so the caller selects again by the
 * returned name. Creating, cloning, importing, removing and editing raise m_setsChanged, while
 * opening or closing a set has its own flag. Questions and reports leave through two replaceable
 * functions, so the rules run without a window.
 */
#include "display_manager/manage_sets_logic.h"

#include "core/file_functions.h"
#include "core/number_text.h"
#include "core/string_arrays.h"
#include "core/time_conversions.h"
#include "core/time_text.h"
#include "core/vlog.h"

#include <algorithm>

namespace dm {

namespace manage_sets_detail {

// "C:\Data\survey.db" gives "survey.db"; a text without a backslash comes back whole, and one that
// ends in a backslash gives an empty text.
CString AfterLastBackslash(const CString& text)
{
    const int slash = text.ReverseFind('\\');
    return slash >= 0 ? text.Mid(slash + 1) : text;
}

// Separators as '\\', no trailing one (a bare root keeps it).
CString Normalized(const CString& folder)
{
    CString text = folder;
    text.Replace('/', '\\');
    // The length test comes first, so an empty text is never indexed and a lone "\" is kept.
    // "C:/Sets//" becomes "C:\Sets".
    while (text.GetLength() > 1 && text[text.GetLength() - 1] == '\\')
        text = text.Left(text.GetLength() - 1);
    return text;
}

// The resource text itself is the format, so the strings used here may take one string argument
// and no other kind.
CString Formatted(UINT id, const CString& argument)
{
    CString text;
    text.Format(LoadStringResource(id).GetString(), argument.GetString());
    return text;
}

} // namespace manage_sets_detail

CManageSetsLogic::CManageSetsLogic(const CString& setsFolder, const CString& templateDb, const CString& userName,
                                   const CString& activeSetName)
    : m_setsFolder(setsFolder), m_templateDb(templateDb), m_userName(userName), m_activeSetName(activeSetName)
{
}

// The IDNO of an unset function makes RemoveSelected stop at its question, so nothing is deleted
// unasked.
int CManageSetsLogic::Message(const CString& text, UINT style) const
{
    return m_message ? m_message(text, style) : IDNO;
}

// With no function set, IDNO makes ForEachSelectedAsking skip the sets one by one without acting
// on them.
int CManageSetsLogic::Question(const CString& text, UINT style) const
{
    return m_question ? m_question(text, style) : IDNO;
}

bool CManageSetsLogic::Load()
{
    const bool found = m_container.Load(m_setsFolder);
    // Runs whatever Load returned, so the rows match the container even when no set was found.
    BuildRows();
    return found;
}

const char* CManageSetsLogic::HeaderText(int column)
{
    // The order must follow eManageSetsColumn, whose values index this table.
    static const char* const texts[kSetColumnCount] = {"Name", "Description", "Template Db", "Created By", "Remarks"};
    return column >= 0 && column < kSetColumnCount ? texts[column] : "";
}

// Builds all rows anew from the container and forgets the selection, since selected names may have
// been renamed or removed. It has to run after a change to the container or to m_activeSetName, as
// both decide what the rows hold.
void CManageSetsLogic::BuildRows()
{
    m_rows.clear();
    for (const auto& [name, set] : m_container.GetSets()) {
        sManageSetsRow row;
        // The container's key, not the displayed text: selection, lookup, removal and renaming go
        // by this name.
        row.name = name;
        const bool active = name == m_activeSetName;
        const std::uint32_t editable = active ? kSetCellReadOnly : kSetCellEdit;
        row.texts[kSetColumnName] = set.GetName();
        row.texts[kSetColumnDescription] = set.GetDescription();
        row.texts[kSetColumnTemplateDb] = manage_sets_detail::AfterLastBackslash(set.GetTemplateDb());
        row.texts[kSetColumnCreatedBy] = set.GetUserName();
        const int count = static_cast<int>(set.GetDisplays().size());
        // No display gives string 6031, one gives the fixed text, and three give string 6030
        // formatted with 3.
        if (count == 1)
            row.texts[kSetColumnRemarks] = "1 Display";
        else if (count > 0)
            row.texts[kSetColumnRemarks].Format(LoadStringResource(6030).GetString(), count);
        else
            row.texts[kSetColumnRemarks] = LoadStringResource(6031);
        // In column order. An inactive set can be edited in Name, Description and Created By; for
        // the active set these turn read-only too, so its whole row is locked.
        row.kinds = {editable, editable, kSetCellReadOnly, editable, kSetCellReadOnly};
        m_rows.push_back(row);
    }
    m_selected.clear();
    m_activeSelected = false;
}

int CManageSetsLogic::FindRow(const CString& name) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Keeps names instead of row numbers, because the commands look sets up by name.
void CManageSetsLogic::SetSelection(const std::vector<int>& rows)
{
    m_selected.clear();
    m_activeSelected = false;
    std::vector<int> sorted;
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(m_rows.size()))
            sorted.push_back(row);
    // Several selected cells of one row report that row several times, and std::unique drops only
    // neighbouring duplicates, so sorting must come first. With five rows, {3, 1, 3, 9} becomes
    // {1, 3}, and the commands later run in row order.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int row : sorted) {
        const CString& name = m_rows[static_cast<std::size_t>(row)].name;
        m_selected.push_back(name);
        if (name == m_activeSetName)
            m_activeSelected = true;
    }
}

sManageSetsButtons CManageSetsLogic::Buttons() const
{
    sManageSetsButtons buttons;
    const std::size_t count = m_selected.size();
    // One active set among the selected ones is enough to turn Remove, Backup and Restore off for
    // the whole selection.
    const bool someInactive = count >= 1 && !m_activeSelected;
    buttons.remove = someInactive;
    buttons.backup = someInactive;
    buttons.clone = count == 1;
    buttons.explore = count == 1;
    if (count == 1) {
        buttons.openClose = true;
        buttons.openCloseText = m_selected.front() == m_activeSetName ? "Close Set" : "Open Set";
    }
    buttons.importSets = true;
    buttons.restore = someInactive;
    // Restore needs a backup for every selected set. The first one without it clears the flag, and
    // the && then spares the remaining lookups.
    for (const CString& name : m_selected)
        if (buttons.restore && !HasSetBackup(m_setsFolder, name))
            buttons.restore = false;
    buttons.showLabel = m_rows.empty();
    return buttons;
}

CString CManageSetsLogic::MakeNewSetName(const CString& text) const
{
    CString base;
    if (!text.IsEmpty()) {
        // "C:\db\my.survey.db" is cut to "my.survey.db", then to "my.survey", and ends as
        // "my_survey". A text such as ".db" leaves nothing before its dot and falls through to the
        // default name below.
        base = manage_sets_detail::AfterLastBackslash(text);
        const int dot = base.ReverseFind('.');
        if (dot >= 0)
            base = base.Left(dot);
        // Dots left in the base ("my.survey.db") would break the set file's name.
        base = MakeValidFileName(base, TRUE, '_');
        base.Replace('.', '_');
    }
    if (base.IsEmpty())
        base = LoadStringResource(6044) + " Set";
    // Names found in the sets folder count as taken besides those in the container, so a new set
    // does not land on a folder the container does not know.
    CStringArray names;
    m_container.GetSetNames(names);
    AddSetFolderNames(names, m_setsFolder);
    return MakeUniqueName(names, false, base);
}

CString CManageSetsLogic::CreatedDescription()
{
    const CVYKTime now = CurrentLocalTime();
    CString description;
    // String 6033 must take two string arguments, the date first and the time second.
    description.Format(LoadStringResource(6033).GetString(), FormatDateLocale(now, DATE_SHORTDATE).GetString(),
                       FormatTimeLocale(now, DWORD{0}).GetString());
    return description;
}

CString CManageSetsLogic::NewSet()
{
    CSet set(MakeNewSetName(m_templateDb), m_templateDb, false);
    set.SetDescription(CreatedDescription());
    set.SetUserName(m_userName);
    m_container.AddOrReplaceSet(set);
    m_setsChanged = true;
    BuildRows();
    // A failed save is only logged: the set stays in the container and in the grid, and its name
    // is returned as usual.
    if (!set.Save(m_setsFolder, false))
        VLog::Print(2, "%s", ("Cannot save the new display set " + set.GetName()).GetString());
    return set.GetName();
}

bool CManageSetsLogic::RemoveSelected()
{
    if (m_selected.empty() || m_activeSelected)
        return false;
    // A single set is named in the question; for several, string 6032 asks once for all of them.
    const CString question =
        m_selected.size() == 1 ? manage_sets_detail::Formatted(6029, m_selected.front()) : LoadStringResource(6032);
    if (Message(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    bool removed = false;
    for (const CString& name : std::vector<CString>(m_selected)) {
        if (!m_container.RemoveSet(name))
            continue;
        removed = true;
        // The return value follows the container, whereas m_setsChanged follows the folder: it is
        // raised only when a set's folder was deleted.
        if (DeleteSetFolder(m_setsFolder, name))
            m_setsChanged = true;
    }
    // Waits until the loop is over, since BuildRows clears m_selected.
    if (removed)
        BuildRows();
    return removed;
}

CString CManageSetsLogic::CloneSelected()
{
    if (m_selected.size() != 1)
        return CString();
    const CSet* source = m_container.FindSet(m_selected.front());
    if (source == nullptr)
        return CString();
    // A copy by value, so giving it a new user and name leaves the source set in the container as
    // it is.
    CSet copy = *source;
    copy.SetUserName(m_userName);
    const CString sourceName = source->GetName();
    const CString newName = MakeNewSetName(sourceName);
    copy.SetName(newName);
    CString text;
    // The files are copied before the container is touched. If that fails, the rows, the selection
    // and m_setsChanged stay as they were.
    if (!CloneSetInFolder(m_setsFolder, sourceName, newName)) {
        text.Format(LoadStringResource(6036).GetString(), sourceName.GetString(), newName.GetString());
        Message(text, MB_OK | MB_ICONERROR);
        return CString();
    }
    text.Format(LoadStringResource(6035).GetString(), sourceName.GetString(), newName.GetString());
    Message(text, MB_OK | MB_ICONINFORMATION);
    m_container.AddOrReplaceSet(copy);
    m_setsChanged = true;
    BuildRows();
    return newName;
}

CString CManageSetsLogic::ImportFrom(const CString& chosenFolder, const std::function<void(bool)>& busy)
{
    // Both in one notation: a folder browser answers with '/', the project with '\'.
    const CString setsFolder = manage_sets_detail::Normalized(m_setsFolder);
    const CString source = manage_sets_detail::Normalized(chosenFolder);
    if (source == setsFolder) {
        Message(LoadStringResource(6037), MB_OK | MB_ICONWARNING);
        return CString();
    }
    CStringArray names;
    // The function is optional, and calling an empty std::function would throw.
    if (busy)
        busy(true);
    const int count = ImportSets(names, setsFolder, source);
    if (busy)
        busy(false);
    // The test on names also protects names[0] at the end, which needs at least one element.
    if (count <= 0 || names.GetSize() == 0) {
        Message(LoadStringResource(6039), MB_OK | MB_ICONWARNING);
        return CString();
    }
    m_setsChanged = true;
    // The import worked on files only, so the container is read again from the folder before the
    // rows are built.
    m_container.Load(m_setsFolder);
    BuildRows();
    CString text;
    text.Format(LoadStringResource(6038).GetString(), count);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        text += "\n'" + names[i] + "'";
    Message(text, MB_OK | MB_ICONINFORMATION);
    return names[0];
}

// Asks for, acts on and reports one set after another; a failure is reported and the loop goes on.
// With A, B and C selected, No skips A, and Yes to All at B then handles B and C without another
// question. No to All ends the loop, but sets already handled stay handled.
void CManageSetsLogic::ForEachSelectedAsking(const std::function<CString(const CString&)>& question,
                                             const std::function<bool(const CString&)>& act, UINT successId,
                                             UINT failureId)
{
    const UINT style = MB_YESNO | MB_ICONQUESTION | (m_selected.size() > 1 ? kStyleYesToAll | kStyleNoToAll : 0);
    bool yesToAll = false;
    // Runs over a copy of the names: the boxes hand control to the host, and a selection changed
    // meanwhile would invalidate an iterator into m_selected.
    for (const CString& name : std::vector<CString>(m_selected)) {
        if (!yesToAll) {
            const int answer = Question(question(name), style);
            // Cancelled: the box went with its window.
            if (answer == kAnswerNoToAll || answer == IDCANCEL)
                return;
            if (answer == kAnswerYesToAll)
                yesToAll = true;
            else if (answer != IDYES)
                continue;
        }
        const bool done = act(name);
        Message(manage_sets_detail::Formatted(done ? successId : failureId, name),
                MB_OK | (done ? MB_ICONINFORMATION : MB_ICONERROR));
    }
}

void CManageSetsLogic::BackupSelected()
{
    // The same condition as the Backup button's, tested again so that the command holds to it even
    // when called without the button.
    if (m_selected.empty() || m_activeSelected)
        return;
    ForEachSelectedAsking(
        [this](const CString& name) {
            CString text = manage_sets_detail::Formatted(6050, name);
            // The extra sentence appears only when this backup would replace an existing one.
            if (HasSetBackup(m_setsFolder, name))
                text += LoadStringResource(6057);
            return text + LoadStringResource(6058);
        },
        [this](const CString& name) {
            // Backups are read-only: an existing one is made writable first.
            if (HasSetBackup(m_setsFolder, name) && !SetSetFilesReadOnly(m_setsFolder, name, ".bak", false))
                return false;
            return BackupSet(m_setsFolder, name);
        },
        6052, 6053);
}

void CManageSetsLogic::RestoreSelected()
{
    // Buttons looks for the backups anew, so one that vanished since the button was enabled stops
    // the command here.
    if (!Buttons().restore)
        return;
    ForEachSelectedAsking(
        [](const CString& name) { return manage_sets_detail::Formatted(6054, name) + LoadStringResource(6058); },
        [this](const CString& name) { return RestoreSetFromBackup(m_setsFolder, name); }, 6055, 6056);
}

CString CManageSetsLogic::OpenOrCloseSelected(const SelectSetFunction& selectSet)
{
    if (m_selected.size() != 1)
        return CString();
    const CString selected = m_selected.front();
    // The dialog's choice stands whatever the host answers.
    m_activeSetName = selected != m_activeSetName ? selected : CString();
    if (selectSet && selectSet(m_activeSetName))
        m_activeSetChanged = true;
    // The read-only cells depend on the active name, so they must move to the new active set. This
    // also clears m_selected, which is why the name was copied first.
    BuildRows();
    return selected;
}

CString CManageSetsLogic::ExploreFolder() const
{
    if (m_selected.size() != 1)
        return CString();
    const CString folder = JoinFolderPath(m_setsFolder, m_selected.front());
    return IsDirectory(folder) ? folder : CString();
}

CString CManageSetsLogic::CleanSetName(const CString& text)
{
    CString cleaned = MakeValidFileName(text, TRUE, '_');
    // A dot would split the set file's name wrongly, and ".." would leave the sets folder.
    cleaned.Replace('.', '_');
    if (cleaned.IsEmpty())
        cleaned = "NoName";
    return cleaned;
}

// Checks and applies the edit in the container, then rebuilds the rows, renames the folder and
// saves, in that order. A row or column out of range returns at once with nothing accepted and no
// names filled in.
sManageSetsEdit CManageSetsLogic::CommitEdit(int row, int column, const CString& nameCell, const CString& cellText,
                                             bool modified)
{
    sManageSetsEdit result;
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 || column >= kSetColumnCount)
        return result;
    // The edited row's set: with several rows selected the first of them may be another one.
    const CString oldName = m_rows[static_cast<std::size_t>(row)].name;
    result.cleanedName = CleanSetName(nameCell);
    CSet* set = m_container.FindSet(oldName);
    if (modified && set != nullptr) {
        switch (column) {
        case kSetColumnName:
            if (result.cleanedName != set->GetName()) {
                CStringArray names;
                m_container.GetSetNames(names);
                AddSetFolderNames(names, m_setsFolder);
                bool taken = false;
                // Compared without case, because Windows does not tell folder names apart by case
                // alone.
                for (INT_PTR i = 0; i < names.GetSize(); ++i)
                    taken = taken || names[i].CompareNoCase(result.cleanedName) == 0;
                if (!m_activeSetName.IsEmpty() && set->GetName() == m_activeSetName) {
                    // Its folder would move under the running displays and the document.
                    Message(kActiveSetRenameText, MB_OK | MB_ICONWARNING);
                } else if (taken) {
                    Message(manage_sets_detail::Formatted(6028, result.cleanedName), MB_OK | MB_ICONWARNING);
                } else {
                    result.accepted = m_container.RenameSet(oldName, result.cleanedName);
                }
            }
            break;
        case kSetColumnDescription:
            if (cellText != set->GetDescription()) {
                set->SetDescription(cellText);
                result.accepted = true;
            }
            break;
        case kSetColumnCreatedBy:
            if (cellText != set->GetUserName())
                set->SetUserName(cellText);
            result.accepted = true;
            break;
        default: break;
        }
    }
    if (result.accepted)
        m_setsChanged = true;
    // Also runs after a refused edit, so the grid gets the stored text back in place of the typed
    // one.
    BuildRows();
    const CString newName = column == kSetColumnName && result.accepted ? result.cleanedName : oldName;
    // Must come before Save, so that the set is written once its folder already bears the new
    // name.
    if (result.accepted && newName != oldName)
        RenameSetFolder(m_setsFolder, oldName, newName);
    result.selectName = newName;
    if (result.accepted) {
        // Looked up again by the new name, since the earlier pointer was found under the old one
        // before the rename.
        if (CSet* saved = m_container.FindSet(newName); saved != nullptr && !saved->Save(m_setsFolder, false))
            VLog::Print(2, "%s", ("Cannot save the display set " + newName).GetString());
    }
    return result;
}

} // namespace dm
