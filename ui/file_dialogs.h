#pragma once
// The suite's file dialog and folder browser over Qt's own (non-native)
// QFileDialog, which this library can lock: a locked file dialog shows no
// folders and no way out of its initial folder, and refuses on accept any
// file whose folder (after "..", links and absolute paths) is another one.
// Paths handed back use "\" as separator.
#include "platform/mfc/cstring.h"
#include "platform/win/win_ui.h"

#include <QtWidgets/QFileDialog>

#include <functional>
#include <memory>

class CProjectSettings;

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x200;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;

namespace Vyk::UI {
// "desc (*.a;*.b)|*.a;*.b|..." as Qt's "desc (*.a *.b);;...".
QString ConvertFileFilter(const CString& filter);

class CVYKFileDialog
{
public:
    CVYKFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                   DWORD flags = 0, const char* filter = nullptr, QWidget* parent = nullptr);
    ~CVYKFileDialog();

    // Where SetFileKind takes folders, extensions and filters; not owned.
    void SetProjectSettings(const CProjectSettings* settings) { m_settings = settings; }
    void SetFileKind(DWORD kind, BOOL allowNavigation, BOOL setFilter);
    void SetInitialFolder(const CString& folder, BOOL allowNavigation);

    // Shows the dialog; IDOK or IDCANCEL.
    INT_PTR DoModal();
    // The dialog configured as DoModal shows it, not yet shown (for owners
    // that drive it themselves); its accept records the chosen paths.
    QFileDialog* Prepare();
    // Hands the prepared dialog over; this object must outlive it.
    std::unique_ptr<QFileDialog> ReleaseDialog() { return std::move(m_dialog); }

    void GetSelectedPaths(CStringArray& paths) const;
    CString GetPathName() const;
    CString GetChosenPath() const { return GetPathName(); }
    // The path with "." and the default extension appended unless it ends
    // with them (ASCII case ignored).
    CString GetPathNameWithExtension() const;

    DWORD GetFileKind() const { return m_kind; }
    BOOL AllowsNavigation() const { return m_allowNavigation; }
    const CString& GetInitialFolder() const { return m_initialFolder; }
    const CString& GetDefaultExtension() const { return m_defaultExtension; }
    const CString& GetFilter() const { return m_filter; }
    const CString& GetFileName() const { return m_fileName; }

    // The box a locked dialog refuses a file with (text, caption, type);
    // default the template message box. Null restores the default.
    using BoxFunction = std::function<int(QWidget*, const CString&, const CString&, UINT)>;
    static void SetBoxFunction(BoxFunction function);

private:
    friend class LockedFileDialog;

    BOOL m_open;
    DWORD m_flags;
    QWidget* m_parent;
    const CProjectSettings* m_settings = nullptr;
    DWORD m_kind = 0;
    BOOL m_allowNavigation = TRUE;
    CString m_initialFolder;
    CString m_defaultExtension;
    CString m_filter;
    CString m_fileName;
    std::vector<CString> m_chosen;
    std::unique_ptr<QFileDialog> m_dialog;
};

// Asks for a folder, opened at folder (the home folder when it does not
// exist); true with folder set to the chosen one, false on cancel with
// folder unchanged.
BOOL BrowseForFolder(CString& folder, const CString& title, QWidget* owner, BOOL allowNewFolder);
// The browser as BrowseForFolder shows it, not yet shown.
std::unique_ptr<QFileDialog> MakeFolderBrowser(const CString& folder, const CString& title, QWidget* owner,
                                               BOOL allowNewFolder);
} // namespace Vyk::UI
