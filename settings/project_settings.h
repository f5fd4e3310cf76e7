#pragma once
// CProjectSettings: the project as the suite's programs see it. The registry
// names the project settings file; its folder is the project folder, and the
// file (project_file.h) and the metadata file beside it (project_metadata.h)
// give the project-wide settings. A fixed table gives each folder type (one
// bit) its sub-folder, description, file filter and default extension.
// A watcher thread reloads the file whenever the suite's console sets the
// named event "Console_Global_Settings".
//
// Threads: a load (by any thread or by the watcher) reads into a fresh block
// and swaps it in under the lock, so readers see either the old settings or
// the new ones, never a mix. Accessors return copies.
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"
#include "settings/project_file.h"
#include "ipc/ipc_event.h"

#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// The named event the console sets after writing the settings file.
using CConsoleSettingsEvent = CIpcEvent;

// Folder types: single bits (see the table in project_settings.cpp).
inline constexpr DWORD PROJECT_FOLDER_DATABASE = 0x1;
// Folder types that may live below the secondary root folder.
inline constexpr DWORD PROJECT_FOLDERS_MOVABLE = 0x1F880FF;

class CProjectSettings : public CObject {
    DECLARE_DYNCREATE(CProjectSettings)

public:
    static constexpr const char* SettingsChangedEventName = "Console_Global_Settings";
    static constexpr const char* SettingsFileValueName = "ProjectSettingsFile 9";
    static constexpr const char* LastProjectValueName = "Last Project";

    // What the last failed load reported; cause 0 after a successful one.
    struct sLoadError {
        bool archiveError = false;  // else a file error
        int cause = 0;              // the exception's cause code
        CString fileName;           // the exception's file text
        CString message;            // the text shown when errors are reported
    };

    // Mode 1 reads the path from the project program's "Last Project", any
    // other mode from "ProjectSettingsFile 9"; both programs use mode 0.
    explicit CProjectSettings(BOOL watch = TRUE, int mode = 0);
    ~CProjectSettings() override;

    // 1 when the file was read and closed, 0 otherwise; a failed load leaves
    // the settings, the CRS text and the merged metadata values as they were.
    // A null path loads the stored one. resolveCrsText works the CRS text out
    // of the project database before a missing metadata file is created.
    int LoadSettingsFile(const char* path = nullptr, BOOL resolveCrsText = FALSE);
    // Defaults of the file format and of the mode; clears report errors.
    void Reset();
    // When set, a failed load shows its error to the user.
    void SetReportErrors(BOOL report);

    static CString GetSubFolder(DWORD type);
    CString GetFolderPath(DWORD type, BOOL trailingBackslash = FALSE) const;
    CString GetDatabaseFolder(BOOL trailingBackslash = FALSE) const;
    CString GetProjectFolder() const;
    CString GetProjectName() const;
    CString GetSecondaryRootFolder() const;
    CString GetSettingsFilePath() const;
    CString GetCrsText() const;
    int GetFileState() const;
    int GetMode() const { return m_nMode; }
    ConsoleGlobalSettings GetSettings() const;
    sLoadError GetLastLoadError() const;
    // One line naming the file behind a failed load: the registry file when
    // it cannot be read (it names the settings file) or names none, else the
    // settings file. Never fails.
    CString DescribeLoadFailure() const;
    bool IsWatching() const { return m_watcher.joinable(); }

    // "<description> (<pattern>)|<pattern>|", plus "All Files (*.*)|*.*|" where the table says so.
    static CString GetFileFilter(DWORD type);
    // Zero separated: every "|" becomes a zero byte and one more zero ends it.
    static CString GetFileFilterList(DWORD type, BOOL zeroSeparated);
    static CString GetDefaultExtension(DWORD type);
    static CString GetDescription(DWORD type);
    // The colour of an S52 colour token in the project's palette.
    COLORREF GetS52Color(int token) const;

    static CString GetFolderOfPath(const char* path, BOOL withoutSeparator);
    static CString GetFileNameOfPath(const char* path, BOOL withoutExtension);

private:
    std::optional<sLoadError> TryReadFile(const CString& path, ConsoleGlobalSettings& settings, CString& crsText,
                                          int& fileState, bool resolveCrsText);
    void ReadFile(const CString& path, ConsoleGlobalSettings& settings, CString& crsText, int& fileState,
                  bool resolveCrsText);
    void MergeOrCreateMetadata(const CString& path, ConsoleGlobalSettings& settings, CString& crsText,
                               bool resolveCrsText) const;
    void StartWatcher();
    void StopWatcher();
    void WatchSettingsFile();

    const int m_nMode;
    mutable std::mutex m_lock;   // guards the fields below
    std::mutex m_loadLock;       // one load or reset at a time
    CString m_strPath;
    BOOL m_bReportErrors = FALSE;
    CString m_strProjectFolder;
    CString m_strProjectName;
    std::unique_ptr<ConsoleGlobalSettings> m_settings;
    CString m_strCrsText;
    int m_nFileState = eFileStateCurrent;
    sLoadError m_lastError;

    std::unique_ptr<CConsoleSettingsEvent> m_pSettingsChanged;
    HANDLE m_hStopEvent = nullptr;
    std::thread m_watcher;
};

// "True" for 0, "Grid" for 1, "Crd" for 2, "N/A" for anything else.
CString GetGridTypeName(int value);
