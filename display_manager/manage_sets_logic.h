#pragma once
// The rules of the set-management dialog apart from its form: the grid's
// rows and cell kinds, which buttons the selection allows, the proposals of
// new set names, the in-place commit of edited cells and the steps of New,
// Remove, Clone, Import, Backup, Restore, Explore and Open/Close. It works on
// the sets' files and on its own container, never on the document's set;
// every question and report goes through the message function.
#include "display_manager/set_storage.h"
#include "platform/win/win_ui.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace dm {

// Columns of the set grid.
enum eManageSetsColumn : int {
    kSetColumnName = 0,
    kSetColumnDescription = 1,
    kSetColumnTemplateDb = 2,
    kSetColumnCreatedBy = 3,
    kSetColumnRemarks = 4,
    kSetColumnCount = 5,
};

// Grid cell kinds (VGridCtrl kind words): header, editable text, read-only text.
inline constexpr std::uint32_t kSetCellHeader = 8192;
inline constexpr std::uint32_t kSetCellEdit = 2;
inline constexpr std::uint32_t kSetCellReadOnly = 1026;

// Style flags and answers of the extended box (the template message box's).
inline constexpr UINT kStyleYesToAll = 0x4000000;
inline constexpr UINT kStyleNoToAll = 0x8000000;
inline constexpr int kAnswerYesToAll = 13;
inline constexpr int kAnswerNoToAll = 14;

// Refusal of an in-place rename of the set the dialog treats as active.
inline constexpr const char* kActiveSetRenameText =
    "Active Set may not be renamed. Please close set first before renaming.";

// One data row of the grid.
struct sManageSetsRow
{
    CString name;
    std::array<CString, kSetColumnCount> texts;
    std::array<std::uint32_t, kSetColumnCount> kinds{};
};

// What the buttons show for the current selection.
struct sManageSetsButtons
{
    bool remove = false;
    bool clone = false;
    bool importSets = true;
    bool explore = false;
    bool openClose = false;
    CString openCloseText = "None";
    bool backup = false;
    bool restore = false;
    // No set: the label replaces the grid.
    bool showLabel = true;
};

// The outcome of an in-place edit: the form fills the grid and selects
// selectName in the edited column.
struct sManageSetsEdit
{
    bool accepted = false;
    CString cleanedName;
    CString selectName;
};

class CManageSetsLogic
{
public:
    // text and style of a box; the button pressed (IDYES, IDNO, 13, 14 ...).
    using MessageFunction = std::function<int(const CString& text, UINT style)>;
    // Makes the named set active (empty closes it); true when it changed.
    using SelectSetFunction = std::function<bool(const CString& name)>;

    // setsFolder without trailing backslash. Never fails.
    CManageSetsLogic(const CString& setsFolder, const CString& templateDb, const CString& userName,
                     const CString& activeSetName);
    virtual ~CManageSetsLogic() = default;

    // Plain boxes (caption "Display Management") and the extended box of
    // Backup and Restore; unset, every box answers IDNO.
    void SetMessageFunction(MessageFunction function) { m_message = std::move(function); }
    void SetQuestionFunction(MessageFunction function) { m_question = std::move(function); }

    // Reloads the container from the sets folder and rebuilds the rows; the
    // selection is cleared. False when no set was found.
    bool Load();
    // The rows in container order.
    const std::vector<sManageSetsRow>& Rows() const { return m_rows; }
    static const char* HeaderText(int column);
    // Data row of the first row named exactly so; -1 when none.
    int FindRow(const CString& name) const;

    // The data rows (0 = first set) that hold a selected cell; out-of-range ones are ignored.
    void SetSelection(const std::vector<int>& rows);
    const std::vector<CString>& SelectedNames() const { return m_selected; }
    bool IsActiveSelected() const { return m_activeSelected; }
    sManageSetsButtons Buttons() const;

    // Base from the text (its last path part without its last extension,
    // "Untitled Set" when empty), unique among the sets without regard to case.
    CString MakeNewSetName(const CString& text) const;

    // Each command returns the name of the row to select afterwards (empty: none).
    CString NewSet();
    // True when the container changed (the grid is to be filled again).
    bool RemoveSelected();
    CString CloneSelected();
    // chosenFolder: the folder the user picked; busy(true) and busy(false)
    // frame the copying (the wait cursor).
    CString ImportFrom(const CString& chosenFolder, const std::function<void(bool)>& busy = {});
    void BackupSelected();
    void RestoreSelected();
    // Asks the host; the name to select afterwards.
    CString OpenOrCloseSelected(const SelectSetFunction& selectSet);
    // The selected set's folder when exactly one is selected and it exists; else empty.
    CString ExploreFolder() const;

    // Cleans a name cell: the illegal characters and '.' become '_', empty
    // becomes "NoName".
    static CString CleanSetName(const CString& text);
    // End of an in-place edit of data row `row`, column `column`: nameCell is
    // the row's Name text, cellText the edited text, modified whether the
    // edit changed the cell.
    sManageSetsEdit CommitEdit(int row, int column, const CString& nameCell, const CString& cellText, bool modified);

    // "Created <short date> <time>" of string 6033 at the local time now.
    static CString CreatedDescription();

    bool SetsChanged() const { return m_setsChanged; }
    // The set the dialog treats as active.
    const CString& ActiveSetName() const { return m_activeSetName; }
    // Whether a SelectSet call of Open/Close changed the active set.
    bool ActiveSetChanged() const { return m_activeSetChanged; }
    const CString& SetsFolder() const { return m_setsFolder; }
    const CContainer& Container() const { return m_container; }

private:
    void BuildRows();
    int Message(const CString& text, UINT style) const;
    int Question(const CString& text, UINT style) const;
    // Runs the Backup/Restore loop: ask (text by name), then act; true from act is success.
    void ForEachSelectedAsking(const std::function<CString(const CString&)>& question,
                               const std::function<bool(const CString&)>& act, UINT successId, UINT failureId);

    CString m_setsFolder;
    CString m_templateDb;
    CString m_userName;
    CString m_activeSetName;
    CContainer m_container;
    std::vector<sManageSetsRow> m_rows;
    std::vector<CString> m_selected;
    bool m_activeSelected = false;
    bool m_setsChanged = false;
    bool m_activeSetChanged = false;
    MessageFunction m_message;
    MessageFunction m_question;
};

} // namespace dm
