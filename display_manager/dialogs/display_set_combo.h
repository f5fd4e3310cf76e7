#pragma once
// The combo box of the "Display" toolbar: "<None>" and every display set of
// the sets folder, the active one selected.
#include "platform/mfc/cstring.h"
#include "ui/menus/dynamic_toolbar.h"

namespace dm {

inline constexpr UINT kNoSetStringId = 6040;

class CDisplaySetComboBox : public Vyk::UI::Customizable::CDynamicComboBox
{
public:
    CDisplaySetComboBox();
    // Stores both and fills. Never fails beyond std::bad_alloc.
    void Refresh(const CString& setsFolder, const CString& activeSetName);
    // "<None>" then the sets in container order; selects the active set,
    // ignoring case, or "<None>". Never fails beyond std::bad_alloc.
    void Fill() override;
    // Selects the set (ignoring case), else "<None>"; true when a set was
    // found. Never fails.
    bool SelectSet(const CString& name);
    // The selected set's name; empty for "<None>". Never fails.
    CString GetSelectedSet() const;

    const CString& GetSetsFolder() const { return m_setsFolder; }
    const CString& GetActiveSetName() const { return m_activeSetName; }

private:
    int FindSet(const CString& name) const;

    CString m_setsFolder;
    CString m_activeSetName;
};

// Registers string 6040 "<None>" when no one did. Never fails.
void RegisterDisplaySetStrings();

} // namespace dm
