#pragma once
// The logic of the server settings dialog ("Brimlode Settings"): the server
// address as four bytes, the command port, and the two local options with
// the conditions under which they may be changed. The window, when there is
// one, only moves these members to and from its controls.
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <array>

class CDiaIPAddress
{
public:
    static constexpr UINT kMinPort = 2000;
    static constexpr UINT kMaxPort = 9999;

    CString m_address;
    UINT m_port = 2010;
    BOOL m_remoteControl = FALSE;
    BOOL m_timeSync = FALSE;
    BOOL m_serverAllowsRemoteControl = FALSE;
    BOOL m_serverAllowsTimeSync = FALSE;
    BOOL m_holdsPrivilege = FALSE;
    std::array<BYTE, 4> m_bytes{};
    // The port as stored when the dialog opened: kept as it is, even outside
    // the range (a server set up elsewhere), unless the user changes it.
    UINT m_storedPort = 0;

    // Splits the address text at '.': exactly four parts become the four
    // bytes (each through atoi, as the address control takes them); anything
    // else leaves 0.0.0.0; the port shown is the stored one. Never fails.
    void OnInitDialog();
    // Whether the check boxes may be changed. Never fail.
    bool CanChangeRemoteControl() const { return m_serverAllowsRemoteControl != FALSE; }
    bool CanChangeTimeSync() const { return m_serverAllowsTimeSync != FALSE && m_holdsPrivilege != FALSE; }

    // What is typed into the address control: four dotted decimal numbers of
    // 0 to 255. Returns false, with the bytes unchanged, for anything else.
    bool EnterAddress(const CString& text);

    // The OK button: validates a port other than the stored one
    // (kMinPort..kMaxPort); an invalid one
    // shows the range message and returns false (the dialog stays open).
    // Otherwise the address text becomes the four bytes through string 129
    // "%d.%d.%d.%d" and true is returned. Never throws beyond std::bad_alloc.
    bool OnOK();
};
