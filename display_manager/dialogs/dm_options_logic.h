#pragma once
// The working values of the display options dialog and their rules, apart
// from the form: snap off clears and disables the lock, no lock clears the
// four system-button flags, mode 2 without any set becomes mode 0.
#include "display_manager/set_storage.h"

#include <vector>

namespace dm {

class CDmOptionsLogic
{
public:
    // Takes the options' copy; shared settings start at 0. Never fails.
    explicit CDmOptionsLogic(const sDisplayManagerOptions& options);

    // The set names the combo lists, in container order; with none a stored
    // mode 2 becomes 0. Never fails.
    void SetSetNames(const std::vector<CString>& names);
    // Index of the user-defined set in the names; 0 when absent. Never fails.
    int UserDefinedIndex() const;
    bool CanChooseUserDefined() const { return !m_names.empty(); }

    // Applies the enable rules after any change. Never fails.
    void Update();
    bool IsLockEnabled() const { return m_snap != 0; }
    bool IsSystemButtonsEnabled() const { return m_lockOnClose != 0; }
    bool IsSetListShown() const { return m_mode == 2; }

    // The single check box over the four flags: reading sets all four,
    // showing takes the last (close). Never fail.
    void SetSystemButtons(int on);
    int GetSystemButtons() const { return m_disableClose; }

    // OK: the options with the working values; in mode 2 the user-defined
    // set is the chosen entry. Never fails.
    sDisplayManagerOptions Result(const CString& chosenSet) const;

    int m_mode = 0;
    int m_saveLayoutOnClose = 0;
    int m_snap = 0;
    int m_lockOnClose = 0;
    int m_disableMinimize = 0;
    int m_disableMaximize = 0;
    int m_disableRestore = 0;
    int m_disableClose = 0;
    int m_sharedSettings = 0;

private:
    sDisplayManagerOptions m_options;
    std::vector<CString> m_names;
};

} // namespace dm
