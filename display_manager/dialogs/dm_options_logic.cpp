/*
 * Holds working copies of the display options and turns them back into an options value. The
 * constructor copies the fields, SetSetNames settles the startup mode against the sets that exist,
 * Update carries a cleared snap or lock on to what depends on it, and Result lays the working
 * values over the options first given.
 */
#include "display_manager/dialogs/dm_options_logic.h"

namespace dm {

CDmOptionsLogic::CDmOptionsLogic(const sDisplayManagerOptions& options)
    : m_mode(options.startupMode), m_saveLayoutOnClose(options.saveLayoutOnClose), m_snap(options.snap),
      m_lockOnClose(options.lockOnClose), m_disableMinimize(options.disableMinimize),
      m_disableMaximize(options.disableMaximize), m_disableRestore(options.disableRestore),
      m_disableClose(options.disableClose), m_options(options)
{
}

void CDmOptionsLogic::SetSetNames(const std::vector<CString>& names)
{
    m_names = names;
    if (m_names.empty() && m_mode == 2)
        m_mode = 0;
}

int CDmOptionsLogic::UserDefinedIndex() const
{
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == m_options.userDefinedSet)
            return static_cast<int>(i);
    }
    return 0;
}

void CDmOptionsLogic::Update()
{
    // The order counts: snap off clears the lock, and the cleared lock then clears the four flags
    // in the same call.
    if (m_snap == 0)
        m_lockOnClose = 0;
    if (m_lockOnClose == 0)
        SetSystemButtons(0);
}

void CDmOptionsLogic::SetSystemButtons(int on)
{
    m_disableMinimize = on;
    m_disableMaximize = on;
    m_disableRestore = on;
    m_disableClose = on;
}

sDisplayManagerOptions CDmOptionsLogic::Result(const CString& chosenSet) const
{
    sDisplayManagerOptions result = m_options;
    result.startupMode = m_mode;
    // In the other modes chosenSet is ignored and the stored set name is kept.
    if (m_mode == 2)
        result.userDefinedSet = chosenSet;
    result.saveLayoutOnClose = m_saveLayoutOnClose;
    result.snap = m_snap;
    result.lockOnClose = m_lockOnClose;
    result.disableMinimize = m_disableMinimize;
    result.disableMaximize = m_disableMaximize;
    result.disableRestore = m_disableRestore;
    result.disableClose = m_disableClose;
    result.sharedSettings = 0;
    return result;
}

} // namespace dm
