#pragma once
// The display options dialog (template 6004, "Display Options"): which set
// starts with the controller, saving the layout, snapping and locking the
// display windows. The form only moves the logic's working values.
#include "display_manager/dialogs/dm_options_logic.h"
#include "platform/gui/cdialog.h"

#include <memory>

class QComboBox;
namespace gui {
class ScrolledForm;
}

namespace dm {

class CDiaDMSettings : public CDialog
{
    Q_OBJECT

public:
    enum : int {
        kTemplateId = 6004,
        kSetGroup = 6207,
        kModeNone = 6240,
        kModeLast = 6241,
        kModeUser = 6243,
        kSetCombo = 6217,
        kSaveLayout = 6225,
        kSnapGroup = 6208,
        kSnap = 6227,
        kLock = 6229,
        kSystemButtons = 6248,
        kShared = 6230,
        kHelp = 57670,
    };

    // setsFolder: the project's display-settings folder (listed now).
    CDiaDMSettings(const CString& setsFolder, const sDisplayManagerOptions& options, QWidget* parent = nullptr);
    ~CDiaDMSettings() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    BOOL OnCommand(UINT id) override;

    // The options after OK.
    const sDisplayManagerOptions& GetOptions() const { return m_result; }
    CDmOptionsLogic& Logic() { return m_logic; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateControls();

    CDmOptionsLogic m_logic;
    sDisplayManagerOptions m_result;
    std::vector<CString> m_names;
    QComboBox* m_combo = nullptr;
    std::unique_ptr<gui::ScrolledForm> m_form;
};

} // namespace dm
