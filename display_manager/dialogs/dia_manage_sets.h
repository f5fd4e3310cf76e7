#pragma once
// The set-management dialog (template 6003, "Manage Display Sets"): every set
// of the display-set folder in a grid, with New, Remove, Clone, Import,
// Explore, Open/Close, Backup and Restore, and in-place editing of a set's
// name, description and author. The form moves values between its controls
// and CManageSetsLogic; the display-manager dialog runs it modally and reads
// back whether the sets changed.
#include "display_manager/manage_sets_logic.h"
#include "ui/vdialog.h"

#include <functional>
#include <memory>
#include <vector>

class QPushButton;

namespace Vyk::UI {
class CLabel;
class VGridCtrl;
struct NM_GRIDVIEW;
} // namespace Vyk::UI

namespace dm {

class CDiaManageSets : public Vyk::VDialog
{
    Q_OBJECT

public:
    enum : int {
        kTemplateId = 6003,
        kGroup = 6223,
        kGrid = 6222,
        kLabel = 6228,
        kNewSet = 6200,
        kRemoveSet = 6201,
        kCloneSet = 6202,
        kImport = 6219,
        kExplore = 6221,
        kOpenClose = 6245,
        kBackup = 6242,
        kRestore = 6244,
        kHelp = 57670,
    };

    // The display-manager dialog's SelectSet: makes the named set active
    // (empty closes it), asking the user itself; true when the active set
    // changed, after which the caller has refilled its set combo and list.
    using SelectSetFunction = CManageSetsLogic::SelectSetFunction;
    // Asks for the import folder (starting at folder); false on cancel.
    using FolderChooser = std::function<bool(CString& folder, const CString& title, QWidget* owner)>;
    // Opens a folder in the desktop's file manager.
    using FolderOpener = std::function<bool(const CString& folder)>;

    // activeSetName: the open set's name, empty when none. The display-set
    // folder, template database and user name come from the current project.
    CDiaManageSets(const CString& activeSetName, QWidget* parent, SelectSetFunction selectSet);
    // The same with the project's values given.
    CDiaManageSets(const CString& activeSetName, const CString& setsFolder, const CString& templateDb,
                   const CString& userName, QWidget* parent, SelectSetFunction selectSet);
    ~CDiaManageSets() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;

    // After the run: whether sets were created, removed, renamed, imported or edited.
    bool GetSetsChanged() const { return m_logic.SetsChanged(); }
    // Whether Open/Close made the host change its active set.
    bool GetActiveSetChanged() const { return m_logic.ActiveSetChanged(); }
    // The set the dialog treats as active at the end (empty: none).
    CString GetActiveSetName() const { return m_logic.ActiveSetName(); }

    // The theme changed: the small icon again.
    void OnVykMessage();

    // Test and picture hooks; null restores the default (BrowseForFolder
    // without a new-folder button; OpenWithShell).
    static void SetFolderChooser(FolderChooser chooser);
    static void SetFolderOpener(FolderOpener opener);

    CManageSetsLogic& Logic() { return m_logic; }
    Vyk::UI::VGridCtrl* Grid() const { return m_grid; }
    // Selects the row of the name (the first data row when none has it) in
    // the column, and focuses the grid unless told not to.
    void SelectRow(const CString& name, int column, bool focus = true);
    // The grid again from the logic's rows; nothing selected.
    void FillGrid();
    void UpdateButtons();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Saves the placement.
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Build();
    void RecordLayout();
    void ApplyLayout();
    void StretchColumns();
    void OnSelectionChanged();
    void OnGridNotify(const Vyk::UI::NM_GRIDVIEW& nm);
    void OnImport();
    void OnExplore();
    void OnOpenClose();
    void SetSmallIcon();

    CManageSetsLogic m_logic;
    SelectSetFunction m_selectSet;
    Vyk::UI::VGridCtrl* m_grid = nullptr;
    Vyk::UI::CLabel* m_label = nullptr;
    bool m_filling = false;

    // The controls' template places in client pixels and the client size they were recorded at.
    struct sPlace
    {
        QWidget* control;
        QRect rect;
        int anchor; // 0 stretch right and bottom, 1 bottom-left, 2 bottom-right, 3 a set button (bottom-left, flowing)
    };
    std::vector<sPlace> m_layout;
    QSize m_recordedClient;
};

} // namespace dm
