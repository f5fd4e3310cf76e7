#pragma once
// The older registry layout of the display programs: one key per display
// below the kind's caption, and a list of running displays with two start-up
// options of the controller. Removing a display deletes its older key; the
// readers that turn the older layout into a set are kept, though no command
// runs them. Failures end a reading silently.
#include "display_manager/display_set.h"
#include "platform/mfc/cstring.h"

// Deletes the older key "<caption>\<title>" (product 2, component 2) with all
// below it when it can be opened for reading; false when it cannot.
bool DeleteOlderDisplayRegistryKey(const CString& title, int kind);

namespace dm
{

// The size of one record of the running list and where its texts start.
inline constexpr int kRunningRecordSize = 344;
inline constexpr int kRunningRecordProgram = 4;
inline constexpr int kRunningRecordTitle = 316;

class CSetRegImport
{
public:
    virtual ~CSetRegImport() = default;

    // Adds every per-display key of kinds 1 to 31 as an inactive, available
    // display (state 1, empty rectangle), then marks active those of the
    // running list. True when a per-display key was found.
    bool ImportDisplays(CSet& set);
    // Clears the set and adds one active, available display per record of the
    // running list ("Display 1" .. "Display 9", "Display10", ... until one is
    // missing) whose program names a kind and whose title is not empty. True
    // when the set holds displays.
    bool ImportRunningDisplays(CSet& set);
    // Variant 0: "Retrieve Displays on Start" and "Save Displays on Exit" of
    // "Controller"; 1: "Start Displays" and "Save Displays" of "Tallyvane".
    // Each output is whether its value is 1 (0 when missing). True when both
    // were read; other variants read nothing and return false.
    bool ReadStartupOptions(int variant, bool& start, bool& save);
    // Deletes the variant's two values and the "Displays" key tree of "Controller".
    void DeleteStartupOptions(int variant);
};

// The name of the n-th value of the running list: "Display%2d".
CString MakeRunningDisplayValueName(int n);
// The program and title texts of one record, each up to its NUL and never
// beyond the record; false when the record is shorter than 344 bytes.
bool ParseRunningDisplayRecord(const BYTE* data, DWORD size, CString& program, CString& title);

} // namespace dm
