#pragma once
// CBackup: the automatic data transfer of a session: whether the files of a
// finished line are copied or moved to transfer folders, which kinds take
// part, the folder of each kind, the queue of waiting files, and the
// transfer itself with its daily log.
#include "platform/mfc/carchive.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"
#include "settings/settings_provider.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <system_error>
#include <utility>

class CBackup : public CObject {
    DECLARE_SERIAL(CBackup)

public:
    enum eMethod : std::int32_t { METHOD_NONE = 0, METHOD_COPY = 1, METHOD_MOVE = 2 };
    enum eKind : std::int32_t { KIND_DB = 1, KIND_DTM = 2, KIND_RESULT = 3, KIND_GENERIC_LOG = 4, KIND_XTF = 5 };
    // Results of CheckTransfer.
    enum eCheck : int {
        CHECK_OK = 0,
        CHECK_FOLDER = 2,
        CHECK_SAME_FOLDER = 4,
        CHECK_FILE = 8,
        CHECK_READ_ONLY = 16,
        CHECK_DISK_SPACE = 32,
        CHECK_TARGET_EXISTS = 64,
    };
    // Message-box styles and answers of the prompt.
    enum ePrompt : UINT {
        PROMPT_OK = 0x00,
        PROMPT_YES_NO_CANCEL = 0x03,
        PROMPT_ICON_ERROR = 0x10,
        PROMPT_ICON_QUESTION = 0x20,
        PROMPT_ICON_WARNING = 0x30,
        PROMPT_DEFAULT_SECOND = 0x100,
        ANSWER_CANCEL = 2,
        ANSWER_YES = 6,
        ANSWER_NO = 7,
    };

    // What the transfer asks of the desktop and the file system. Without a
    // prompt, messages are not shown and the overwrite question is answered Cancel.
    struct Services {
        std::function<int(const CString& text, const CString& caption, UINT style)> prompt;
        std::function<bool(const CString& from, const CString& to, std::error_code& error)> copyFile;
        std::function<double(const CString& folder)> freeSpace;
    };

    CBackup();
    void SetDefaults();
    void Copy(const CBackup& other);
    // Errors reach the caller as CArchiveException*.
    void Serialize(CArchive& ar) override;
    bool LoadSettings(ISettingsProvider& provider);
    void SaveSettings(ISettingsProvider& provider) const;

    CString GetFolder(int kind) const;
    void SetFolder(int kind, const CString& folder);
    void QueueFile(const CString& path, int kind);
    // The first queued file; an empty path and kind 0 when there is none.
    std::pair<CString, int> PopNextFile();
    void AddText(const CString& text);
    CString PopText();
    CString GetMethodName(int index = -1) const;
    static CString GetTransferErrorText(int index);
    static CString GetLogFileName();
    static CString GetLogFileName(const SYSTEMTIME& utc);
    static int CheckTransfer(const CString& folder, const CString& file);
    static int CheckTransfer(const CString& folder, const CString& file,
                             const std::function<double(const CString&)>& freeSpace);
    void TransferFiles(const CString& logFolder);
    void SetServices(Services services);

    std::int32_t Version;
    std::int32_t BackupMethod;
    std::int32_t BackupType;
    std::int32_t BackupVerbose;
    CString BackupFolder;
    std::int32_t BackupFlag;
    std::int32_t iReserved = 0;

private:
    class Transfer;

    std::map<std::int32_t, CString> m_folders;
    std::deque<std::pair<CString, std::int32_t>> m_queue;
    std::deque<CString> m_texts;
    Services m_services;
};
