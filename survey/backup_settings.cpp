/*
 * Carries the transfer settings through archive and settings storage, and copies or moves queued
 * files to a folder chosen by their kind. QueueFile fills the queue; TransferFiles then builds a
 * Transfer, which opens the log, empties the queue, runs CheckTransfer on files of an enabled
 * kind, asks or renames when the target exists, and copies. The Transfer reads method, flags,
 * folders and services from its CBackup during the run. Folders and flags must be set before
 * TransferFiles is called, because files of a disabled kind are dropped from the queue.
 */
#include "survey/backup_settings.h"

#include "core/file_functions.h"
#include "core/number_text.h"
#include "core/system_probes.h"
#include "core/time_conversions.h"
#include "core/time_text.h"
#include "core/vyk_time.h"
#include "platform/win/codepage.h"
#include "core/class_schema_error.h"
#include "settings/settings_subkey.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sys/file.h>

IMPLEMENT_SERIAL(CBackup, CObject, 3)

namespace {

namespace fs = std::filesystem;

// Kinds run from 1 to 5, so arrays are indexed by kind - 1 and the flag bit is 1 << (kind - 1);
// KIND_GENERIC_LOG is 4 and its bit is 8.
constexpr int kKinds = 5;
const char* const kFolderKeys[kKinds] = {"BackupFolderDb", "BackupFolderDtm", "BackupFolderResult",
                                         "BackupFolderGenericLog", "BackupFolderXtf"};
const char* const kMethodNames[] = {"[None]", "Create Copy after EOL", "Move after EOL"};
// Indexed by the numbers that Decide picks, not by the CHECK_ codes, which are bit values:
// CHECK_FILE is 8 but its text is at 4.
const char* const kErrorTexts[] = {
    "",
    ("No valid Transfer Folder is selected\nUse Session Setup, Storage, Control to browse for one, or disable the "
     "Automatic Transfer Method"),
    "Could not access the selected transfer folder",
    "Can not perform transfer to the same folder",
    "Could not access the storage db file",
    "The selected transfer folder has no write permissions",
    "There is not enough free disk space on the selected transfer folder drive",
    "The storage db file already exist in the selected transfer folder",
};
constexpr const char* kCaption = "Backup - Automatic Data Transfer";
constexpr const char* kLogHeader =
    "This backup log file tracks the results of all automatic data transfers. Time in UTC.\n";

// Cleared once the first log of the process has its separator.
std::atomic<bool> g_separatorPending{true};

fs::path SystemPath(const CString& path) { return fs::path(win::ToSystemPath(std::string_view(path.GetString()))); }

// An empty folder stays empty, since adding the separator would turn it into a path at the root.
CString WithSeparator(const CString& folder)
{
    return folder.IsEmpty() || folder.Right(1) == "\\" ? folder : folder + "\\";
}

// The system's text for a failed file operation.
CString ErrorText(const std::error_code& error)
{
    // The common errno values are translated to Windows error numbers to get the Windows wording;
    // others use the message of the error itself.
    switch (error.value()) {
    case ENOENT: return GetSystemErrorText(ERROR_FILE_NOT_FOUND, true);
    case EACCES:
    case EPERM: return GetSystemErrorText(ERROR_ACCESS_DENIED, true);
    case EEXIST: return GetSystemErrorText(ERROR_FILE_EXISTS, true);
    default: return CString(error.message().c_str());
    }
}

bool CopyReplacing(const CString& from, const CString& to, std::error_code& error)
{
    return fs::copy_file(SystemPath(from), SystemPath(to), fs::copy_options::overwrite_existing, error);
}

bool FileSize(const CString& path, std::uintmax_t& size)
{
    std::error_code error;
    size = fs::file_size(SystemPath(path), error);
    return !error;
}

SYSTEMTIME NowUtc()
{
    CVYKTime now;
    now.SetNowUtc();
    return TimeToSystemTime(now);
}

struct FileCloser {
    void operator()(std::FILE* file) const
    {
        flock(fileno(file), LOCK_UN);
        std::fclose(file);
    }
};
using LogFile = std::unique_ptr<std::FILE, FileCloser>;

// Appending, and refusing a second writer as the log's share mode does.
LogFile OpenLog(const CString& logFolder)
{
    if (logFolder.IsEmpty() || !IsDirectory(logFolder)) return nullptr;
    const CString path = WithSeparator(logFolder) + CBackup::GetLogFileName();
    LogFile file(std::fopen(SystemPath(path).c_str(), "a"));
    if (!file) return nullptr;
    // LOCK_NB makes a second writer fail at once instead of stalling the transfer. The file is
    // taken out of the pointer because FileCloser would unlock a lock that was not obtained.
    // Without a log the transfer still runs.
    if (flock(fileno(file.get()), LOCK_EX | LOCK_NB) != 0) {
        std::fclose(file.release());
        return nullptr;
    }
    // The starting position of an appending stream is not dependable, so it is moved to the end
    // before ftell; 0 then means an empty file that needs the header.
    std::fseek(file.get(), 0, SEEK_END);
    if (std::ftell(file.get()) == 0) std::fputs(kLogHeader, file.get());
    // exchange reads and clears the flag in one step, so just one log opening in the process
    // writes the line of 85 dashes.
    if (g_separatorPending.exchange(false)) std::fputs((CString('-', 85) + "\n").GetString(), file.get());
    return file;
}

}  // namespace

// One run of the transfer: its log, its time stamp and its messages.
class CBackup::Transfer {
public:
    // The stamp is taken once, so all stamped lines of a run carry the same time however long the
    // copying takes. The log stays open and locked until the object is destroyed.
    Transfer(CBackup& backup, const CString& logFolder)
        : m_backup(backup), m_log(OpenLog(logFolder)), m_stamp(FormatTimeOfDay(NowUtc(), 0))
    {
    }

    // Pops until the queue is empty, so files queued during the run are handled too. An empty path
    // or kind 0 ends the run, as PopNextFile returns both for an empty queue. A kind that is out
    // of range or switched off is dropped without a log line: BackupFlag 9 lets kinds 1 and 4
    // through, whose bits are 1 and 8.
    void Run()
    {
        for (auto [path, kind] = m_backup.PopNextFile(); !path.IsEmpty(); std::tie(path, kind) = m_backup.PopNextFile()) {
            if (kind == 0) return;
            if (kind < KIND_DB || kind > KIND_XTF || !(m_backup.BackupFlag & (1 << (kind - 1)))) continue;
            TransferOne(path, kind);
        }
    }

private:
    enum class Step { Copy, Rename, Skip, Failed };

    void Log(const CString& text, bool stamped = true)
    {
        if (!m_log) return;
        if (stamped) std::fputs(m_stamp.GetString(), m_log.get());
        std::fputs(text.GetString(), m_log.get());
    }

    int Show(const CString& text, UINT style)
    {
        const auto& prompt = m_backup.m_services.prompt;
        return prompt ? prompt(text, kCaption, style) : static_cast<int>(ANSWER_CANCEL);
    }

    void Report(const CString& text, UINT icon)
    {
        Log(text);
        if (m_backup.BackupVerbose) Show(text, PROMPT_OK | icon);
    }

    void TransferOne(const CString& path, int kind)
    {
        const CString folder = m_backup.GetFolder(kind);
        const CString name = GetFileTitleFromPath(path, FALSE);
        const CString target = WithSeparator(folder) + name;
        const auto& freeSpace = m_backup.m_services.freeSpace;
        // An unset service must not be passed on, because calling an empty std::function throws;
        // the two-argument form measures the free space itself.
        const int code = freeSpace ? CheckTransfer(folder, path, freeSpace) : CheckTransfer(folder, path);
        bool ok = true;
        switch (Decide(code, name)) {
        case Step::Skip: return;
        case Step::Failed: ok = false; break;
        case Step::Rename:
            // A failed rename has already logged its outcome, so no summary line follows.
            if (!RenameExisting(folder, name, target)) return;
            ok = CopyAndMove(path, target, name);
            break;
        case Step::Copy: ok = CopyAndMove(path, target, name); break;
        }
        CString line;
        line.Format("%s %s %s transfer: from \"%s\" to \"%s\" file \"%s\"\n", m_stamp.GetString(),
                    ok ? "Successful" : "FAILED", m_backup.BackupMethod == METHOD_MOVE ? "Moved" : "Copied",
                    GetFolderFromPath(path, TRUE).GetString(), folder.GetString(), name.GetString());
        Log(line, false);
    }

    // Turns a check code into the next step. An existing target leaves a choice; the other
    // failures are reported with the text of their index, so CHECK_DISK_SPACE, 32, gives text 6.
    Step Decide(int code, const CString& name)
    {
        int index = 0;
        switch (code) {
        case CHECK_OK: return Step::Copy;
        case CHECK_FOLDER: index = 2; break;
        case CHECK_SAME_FOLDER: index = 3; break;
        case CHECK_FILE: index = 4; break;
        case CHECK_READ_ONLY: index = 5; break;
        case CHECK_DISK_SPACE: index = 6; break;
        case CHECK_TARGET_EXISTS: return AskOverwrite(name);
        default: return Step::Copy;
        }
        CString text;
        text.Format(" BACKUP ERROR: %s\n", GetTransferErrorText(index).GetString());
        Report(text, PROMPT_ICON_ERROR);
        return Step::Failed;
    }

    Step AskOverwrite(const CString& name)
    {
        // Outside verbose mode nobody is asked, and the existing file is kept under a new name
        // rather than overwritten.
        if (!m_backup.BackupVerbose) return Step::Rename;
        CString question;
        question.Format("The file \"%s\" already exist in the selected transfer folder\n\nSelect Yes to overwrite the "
                        "file\nSelect No to rename the existing file to (old) prior copying\nSelect Cancel to skip "
                        "backing up this file\n",
                        name.GetString());
        Log(question, false);
        CString text;
        // The second button, No, is the default, so a hasty Enter renames instead of overwriting.
        // An answer other than Yes or No counts as Cancel.
        switch (Show(question, PROMPT_YES_NO_CANCEL | PROMPT_ICON_QUESTION | PROMPT_DEFAULT_SECOND)) {
        case ANSWER_YES:
            text.Format(" User selected Yes: File \"%s\" has been overwritten\n", name.GetString());
            Log(text);
            return Step::Copy;
        case ANSWER_NO: return Step::Rename;
        default:
            text.Format(" User selected Cancel: File \"%s\" was not backed up\n", name.GetString());
            Log(text);
            return Step::Skip;
        }
    }

    bool RenameExisting(const CString& folder, const CString& name, const CString& target)
    {
        const CString title = RemoveExtension(name);
        const CString ext = GetExtension(name, FALSE);
        const CString separator = folder.Right(1) == "\\" ? "" : "\\";
        CString renamed;
        // Numbers are tried from 1 until a name is free: for line.db first "line (old1).db", then
        // "line (old2).db".
        for (int n = 1;; ++n) {
            renamed.Format("%s%s%s (old%d).%s", folder.GetString(), separator.GetString(), title.GetString(), n,
                           ext.GetString());
            std::error_code error;
            if (!fs::exists(SystemPath(renamed), error)) break;
        }
        const CString newName = GetFileTitleFromPath(renamed, FALSE);
        const CString newFolder = GetFolderFromPath(renamed, TRUE);
        CString text;
        text.Format(m_backup.BackupVerbose
                        ? " User selected No: Original File \"%s\" has been renamed to \"%s\" in folder \"%s\"\n"
                        : " Original File \"%s\" has been renamed to \"%s\" in folder \"%s\"\n",
                    name.GetString(), newName.GetString(), newFolder.GetString());
        Log(text);
        std::error_code error;
        fs::rename(SystemPath(target), SystemPath(renamed), error);
        if (!error) return true;
        // Returning false keeps the caller from copying over the file that could not be renamed.
        text.Format(" Renaming the existing file %s failed\n %s\n", name.GetString(), ErrorText(error).GetString());
        Report(text, PROMPT_ICON_ERROR);
        text.Format(" File \"%s\" was not backed up\n", name.GetString());
        Log(text);
        return false;
    }

    bool CopyAndMove(const CString& path, const CString& target, const CString& name)
    {
        std::error_code error;
        const auto& copy = m_backup.m_services.copyFile;
        const bool copied = copy ? copy(path, target, error) : CopyReplacing(path, target, error);
        CString text;
        if (!copied) {
            // A copy service may return false without setting an error; a general I/O error is put
            // in so that the message does not report success.
            if (!error) error = std::make_error_code(std::errc::io_error);
            text.Format(" Automatic transfer of %s failed\n %s\n", name.GetString(), ErrorText(error).GetString());
            Report(text, PROMPT_ICON_ERROR);
            return false;
        }
        if (m_backup.BackupMethod != METHOD_MOVE) return true;
        // A copy that cannot be shown complete keeps its source, and the move counts as failed.
        std::uintmax_t sourceSize = 0, targetSize = 0;
        if (!FileSize(path, sourceSize) || !FileSize(target, targetSize) || sourceSize != targetSize) return false;
        // The source goes last. If deleting it fails, the copy stays, so the file then exists in
        // both places.
        fs::remove(SystemPath(path), error);
        if (!error) return true;
        text.Format(" Deleting %s failed\n %s", name.GetString(), ErrorText(error).GetString());
        Report(text, PROMPT_ICON_WARNING);
        return false;
    }

    CBackup& m_backup;
    LogFile m_log;
    CString m_stamp;
};

CBackup::CBackup() { SetDefaults(); }

// Also empties the folders, the waiting files and the texts, so loading into an object discards
// its queue. The services are kept. BackupFlag 1 enables KIND_DB alone.
void CBackup::SetDefaults()
{
    Version = 3;
    BackupMethod = METHOD_NONE;
    BackupType = 1;
    BackupVerbose = 1;
    BackupFolder.Empty();
    BackupFlag = 1;
    iReserved = 0;
    m_folders.clear();
    m_queue.clear();
    m_texts.clear();
}

// m_services is left out: the target keeps the prompt, copy and free-space functions it already
// has.
void CBackup::Copy(const CBackup& other)
{
    if (this == &other) return;
    Version = other.Version;
    BackupMethod = other.BackupMethod;
    BackupType = other.BackupType;
    BackupVerbose = other.BackupVerbose;
    BackupFolder = other.BackupFolder;
    BackupFlag = other.BackupFlag;
    iReserved = other.iReserved;
    m_folders = other.m_folders;
    m_queue = other.m_queue;
    m_texts = other.m_texts;
}

// Storing writes version 3, with the five folders in kind order and an empty string for a kind
// without one. Loading starts from the defaults, so fields that a lower version lacks keep a known
// value.
void CBackup::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        Version = 3;
        ar << Version << BackupMethod << BackupType << BackupVerbose << BackupFolder << BackupFlag;
        for (int kind = 1; kind <= kKinds; ++kind) ar << GetFolder(kind);
        return;
    }
    SetDefaults();
    ar >> Version;
    switch (Version) {
    case 1: ar >> BackupMethod >> BackupType >> BackupFolder; break;
    case 2:
        ar >> BackupMethod >> BackupType >> BackupVerbose >> BackupFolder;
        // Version 2 carries a single kind: type 8 means the generic log, whose flag bit is also 8,
        // and any other type is taken as the database. The one folder goes to that kind.
        BackupFlag = BackupType == 8 ? 8 : 1;
        SetFolder(BackupType == 8 ? KIND_GENERIC_LOG : KIND_DB, BackupFolder);
        break;
    case 3:
        ar >> BackupMethod >> BackupType >> BackupVerbose >> BackupFolder >> BackupFlag;
        for (int kind = 1; kind <= kKinds; ++kind) {
            CString folder;
            ar >> folder;
            SetFolder(kind, folder);
        }
        break;
    default: ThrowClassSchemaError(ar, "CBackup");
    }
}

bool CBackup::LoadSettings(ISettingsProvider& provider)
{
    SetDefaults();
    auto key = OpenSettingsSubKey(provider, "Backup");
    if (!key) return true;
    key->ReadBinary("BackupMethod", &BackupMethod, sizeof BackupMethod);
    key->ReadInt("BackupVerbose", BackupVerbose);
    // SaveSettings writes neither BackupType nor BackupFolder. They are applied before BackupFlag
    // and the folders by kind, so that those win when present.
    if (key->ReadBinary("BackupType", &BackupType, sizeof BackupType)) BackupFlag = BackupType == 8 ? 8 : 1;
    if (key->ReadCString("BackupFolder", BackupFolder))
        SetFolder(BackupType == 8 ? KIND_GENERIC_LOG : KIND_DB, BackupFolder);
    key->ReadBinary("BackupFlag", &BackupFlag, sizeof BackupFlag);
    for (int kind = 1; kind <= kKinds; ++kind) {
        CString folder;
        if (key->ReadCString(kFolderKeys[kind - 1], folder)) SetFolder(kind, folder);
    }
    return true;
}

void CBackup::SaveSettings(ISettingsProvider& provider) const
{
    // Removing the key first drops values that are not rewritten below, such as BackupType and
    // BackupFolder, which LoadSettings would otherwise still apply.
    DeleteSettingsSubKey(provider, "Backup");
    auto key = OpenSettingsSubKey(provider, "Backup");
    if (!key) return;
    key->WriteBinary("BackupMethod", &BackupMethod, sizeof BackupMethod);
    key->WriteInt("BackupVerbose", BackupVerbose);
    key->WriteBinary("BackupFlag", &BackupFlag, sizeof BackupFlag);
    for (int kind = 1; kind <= kKinds; ++kind) key->WriteCString(kFolderKeys[kind - 1], GetFolder(kind));
}

CString CBackup::GetFolder(int kind) const
{
    const auto it = m_folders.find(kind);
    return it == m_folders.end() ? CString() : it->second;
}

void CBackup::SetFolder(int kind, const CString& folder) { m_folders[kind] = folder; }

void CBackup::QueueFile(const CString& path, int kind) { m_queue.emplace_back(path, kind); }

std::pair<CString, int> CBackup::PopNextFile()
{
    if (m_queue.empty()) return {CString(), 0};
    auto next = m_queue.front();
    m_queue.pop_front();
    return next;
}

void CBackup::AddText(const CString& text) { m_texts.push_back(text); }

CString CBackup::PopText()
{
    if (m_texts.empty()) return {};
    CString text = m_texts.front();
    m_texts.pop_front();
    return text;
}

CString CBackup::GetMethodName(int index) const
{
    if (index == -1) index = BackupMethod;
    return index >= 0 && index < 3 ? CString(kMethodNames[index]) : CString();
}

CString CBackup::GetTransferErrorText(int index)
{
    return index >= 0 && index < static_cast<int>(std::size(kErrorTexts)) ? CString(kErrorTexts[index]) : CString();
}

CString CBackup::GetLogFileName() { return GetLogFileName(NowUtc()); }

// Gives one name per day: 7 March 2024 becomes backuplog-240307.txt.
CString CBackup::GetLogFileName(const SYSTEMTIME& utc)
{
    CString name;
    name.Format("backuplog-%02d%02d%02d.txt", utc.wYear - 2000, utc.wMonth, utc.wDay);
    return name;
}

int CBackup::CheckTransfer(const CString& folder, const CString& file)
{
    return CheckTransfer(folder, file, [](const CString& f) { return GetFreeDiskSpace(f); });
}

// The first failing test decides the result. An existing target is tested last, because it can
// still lead to a copy, and the folder, source and space must have passed by then. The function
// must not be empty.
int CBackup::CheckTransfer(const CString& folder, const CString& file,
                           const std::function<double(const CString&)>& freeSpace)
{
    if (folder.IsEmpty() || !IsDirectory(folder)) return CHECK_FOLDER;
    std::error_code error;
    if (file.IsEmpty() || !fs::exists(SystemPath(file), error)) return CHECK_FILE;
    if (EqualNoCase(folder, GetFolderFromPath(file, TRUE))) return CHECK_SAME_FOLDER;
    if (IsFolderReadOnly(folder)) return CHECK_READ_ONLY;
    std::uintmax_t size = 0;
    if (!FileSize(file, size)) return CHECK_FILE;
    // A tenth more than the file size must be free: a file of 1,000,000 bytes needs 1,100,000.
    if (freeSpace(folder) < 1.1 * static_cast<double>(size)) return CHECK_DISK_SPACE;
    if (fs::exists(SystemPath(WithSeparator(folder) + GetFileTitleFromPath(file, FALSE)), error))
        return CHECK_TARGET_EXISTS;
    return CHECK_OK;
}

void CBackup::TransferFiles(const CString& logFolder)
{
    // With no method set the queue is left as it is, so the files wait for a later call. The
    // Transfer is a temporary, so its log is closed at the end of the statement below.
    if (BackupMethod == METHOD_NONE || m_queue.empty()) return;
    Transfer(*this, logFolder).Run();
}

void CBackup::SetServices(Services services) { m_services = std::move(services); }
