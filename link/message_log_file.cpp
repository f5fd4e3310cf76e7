/*
 * Builds the path of a program's log file and points the process logger at it. The project
 * overload looks up the log folder and hands it to the folder overload, which forms the path,
 * makes the folder, initialises the logger and then asks it whether a file is open. Each step that
 * fails adds one program message and returns false.
 */
#include "link/message_log_file.h"

#include "core/program_messages.h"
#include "core/string_utils.h"
#include "core/vlog.h"
#include "platform/win/codepage.h"
#include "settings/project_settings.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace message_log_file_detail {

constexpr DWORD kLogFolderType = 0x800;
constexpr int kLogLevelAll = 3; // errors, information and debug
constexpr int kTimeDecimals = 3;

} // namespace message_log_file_detail

CString MakeMessageLogFilePath(const CString& logFolder, const CString& programName)
{
    // Both kinds of separator count, so "C:\Bin\Tally.exe" gives "Tally.exe" here and "Tally"
    // after the next step.
    std::string name = programName.Str();
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // A dot in first place belongs to the name: ".tally" stays whole, while "a.b.exe" loses only
    // ".exe".
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    std::string folder = logFolder.Str();
    if (folder.empty() || name.empty())
        return CString();
    if (folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return CString((folder + name + ".log").c_str());
}

bool OpenMessageLogFile(const CString& logFolder, const CString& programName)
{
    const CString path = MakeMessageLogFilePath(logFolder, programName);
    if (path.IsEmpty()) {
        Vyk::AddProgramMessage("[E] The message log file could not be opened: no log folder is known, the messages "
                               "are not written to a file");
        return false;
    }
    // Named as the system spells them, not as the project holds them.
    const std::filesystem::path folder = win::ToSystemPath(logFolder);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The error alone does not decide: a folder that exists all the same is good enough to go on.
    if (error && !std::filesystem::is_directory(folder)) {
        std::string shown = folder.string();
        // Trailing slashes go for display only; the size test keeps a bare "/" from becoming
        // empty.
        while (shown.size() > 1 && shown.back() == '/')
            shown.pop_back();
        Vyk::AddProgramMessage(FormatString("[E] The log folder \"%s\" could not be made (%s): the messages are not "
                                            "written to a file",
                                            shown.c_str(), error.message().c_str()));
        return false;
    }
    // Flags set earlier are passed on, with file output added to them.
    VLog::Initialize(message_log_file_detail::kLogLevelAll, VLog::GetFlags() | VLog::OutputFile, 0, path.GetString(),
                     true, message_log_file_detail::kTimeDecimals, true, true);
    if (VLog::IsTimeStampEnabled())
        VLog::SetTimeDecimals(message_log_file_detail::kTimeDecimals);
    int why = 0;
    // The logger's state decides success; why receives the error number that strerror turns into
    // text.
    if (!VLog::IsFileOpen(&why)) {
        Vyk::AddProgramMessage(FormatString("[E] The log file \"%s\" could not be opened (%s): the messages are not "
                                            "written to a file",
                                            win::ToSystemPath(path).c_str(), std::strerror(why)));
        return false;
    }
    return true;
}

bool OpenMessageLogFile(const CProjectSettings& project, const CString& programName)
{
    return OpenMessageLogFile(project.GetFolderPath(message_log_file_detail::kLogFolderType, TRUE), programName);
}
