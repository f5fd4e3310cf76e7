// Drawing exchange of a project: DXF through the exchange library, DWG and
// DGN refused by it unless a library for them was set on the context.
#include "cad/drawing/drawing_messages.h"
#include "cad/drawing/tm_project_file.h"
#include "cad/exchange/cad_exchange.h"
#include "platform/win/codepage.h"

#include <exception>
#include <sys/stat.h>

namespace {

namespace tm_engine = Vyk::drawing_engine;

// The text is lowered but the ending is taken as it stands, so callers must pass the ending in
// lower case. A text shorter than the ending does not match.
bool EndsWithNoCaseExchange(const CString& text, const char* ending)
{
    CString lower = text;
    lower.MakeLower();
    const std::string_view view = lower.View();
    const std::string_view end(ending);
    return view.size() >= end.size() && view.substr(view.size() - end.size()) == end;
}

// In bytes: 2.5 * 1024 * 1024 = 2621440, the 2.5 MB named in the question of CheckFileSize. A file
// of exactly this size still passes without a question.
constexpr long long kLargestUnaskedDrawing = 2621440;

} // namespace

// Without a path the drawing is named after the project. The result and the message both follow
// m_lastStatus, which ends up holding the status of the export call or, if that was 0, the value
// it handed back.
bool CTMProjectFile::ExportDwg(bool asDxf, const char* path, bool flag, bool quiet)
{
    // Only the test ignores case: the name keeps its letters.
    CString file = path ? CString(path) : m_projectPath;
    const char* ending = asDxf ? ".dxf" : ".dwg";
    // For DXF, "plan.DXF" stays as it is, "plan" becomes "plan.dxf" and "plan.dwg" becomes
    // "plan.dwg.dxf": another ending is extended, not replaced.
    if (!EndsWithNoCaseExchange(file, ending))
        file += ending;
    Keep(m_engine->SelectByView(m_viewIndex, tm_engine::kEveryKindMask, 0, 3, 0));
    std::int32_t value = 0;
    // An exception from the exchange library is turned into status -1, so callers only have to
    // look at the status.
    try {
        Keep(Vyk::cad_exchange::DwgOut(*m_engine, asDxf ? 1 : 0, m_viewIndex, flag ? 1 : 0, file.View(), value));
    } catch (const std::exception&) {
        Keep(-1);
    }
    // The returned value is kept only after a call that succeeded; otherwise it would overwrite
    // the status that tells why the call failed.
    if (m_lastStatus == 0 && value != 0)
        Keep(value);
    // DWG results read as DXF ones, as they always have.
    if (m_lastStatus != 0)
        m_message.Format("Could not write DXF file %s\n(Status %d)", file.GetString(), m_lastStatus);
    else
        m_message.Format("Successfully exported to DXF File %s", file.GetString());
    // Here quiet silences failures too; the text stays in m_message for the caller to show.
    if (!quiet)
        ShowMessage(m_message);
    return m_lastStatus == 0;
}

// Unlike ExportDwg, this takes the name unchanged: no ending is added and a null path becomes an
// empty name. Failures are shown even when quiet is set, and m_message is left alone.
bool CTMProjectFile::ExportDgn(const char* path, bool quiet)
{
    const CString file = path ? path : "";
    Keep(m_engine->SelectByView(m_viewIndex, tm_engine::kEveryKindMask, 0, 3, 0));
    std::int32_t value = 0;
    try {
        Keep(Vyk::cad_exchange::DgnOut(*m_engine, m_viewIndex, file.View(), value));
    } catch (const std::exception&) {
        Keep(-1);
    }
    if (m_lastStatus == 0 && value != 0)
        Keep(value);
    CString text;
    if (m_lastStatus != 0) {
        text.Format("Could not write DGN file %s\n(Status %d)", file.GetString(), m_lastStatus);
        ShowMessage(text);
        return false;
    }
    if (!quiet) {
        text.Format("Successfully exported to DGN File %s", file.GetString());
        ShowMessage(text);
    }
    return true;
}

bool CTMProjectFile::ImportDwg(bool asDxf, const char* path)
{
    try {
        Keep(Vyk::cad_exchange::DwgIn(*m_engine, asDxf ? 1 : 0, m_viewIndex, path ? path : ""));
    } catch (const std::exception&) {
        Keep(-1);
    }
    return m_lastStatus == 0;
}

// Returns the status itself, not a success flag: 0 is success, -1 an exception, anything else
// comes from the call or from the value it handed back.
int CTMProjectFile::ImportDgn(const char* path)
{
    std::int32_t value = 0;
    try {
        Keep(Vyk::cad_exchange::DgnIn(*m_engine, m_viewIndex, path ? path : "", value));
    } catch (const std::exception&) {
        Keep(-1);
    }
    if (m_lastStatus == 0 && value != 0)
        Keep(value);
    return m_lastStatus;
}

bool CTMProjectFile::ImportDgnFile(const char* path)
{
    const CString drawing = path ? path : "";
    if (drawing.GetLength() < 4 || !EndsWithNoCaseExchange(drawing, ".dgn")) {
        Keep(tm_engine::kInvalidArgument);
        return false;
    }
    // Cutting three characters keeps the dot, so "site.dgn" gives the project "site.pro" in the
    // same folder.
    m_projectPath = drawing.Left(drawing.GetLength() - 3) + "pro";
    // The import writes into the open project, so the new one has to exist before ImportDgn runs.
    if (Keep(m_engine->NewProject(m_projectPath.View(), m_lockStatus)) != 0)
        return false;
    return ImportDgn(drawing) == 0;
}

// True means go on. A file whose size cannot be read also gives true, so this is no test that the
// file exists.
bool CTMProjectFile::CheckFileSize(const char* path)
{
    struct stat st
    {
    };
    const std::string system = win::ToSystemPath(std::string_view(path ? path : ""));
    if (::stat(system.c_str(), &st) != 0 || static_cast<long long>(st.st_size) <= kLargestUnaskedDrawing)
        return true;
    CString text;
    text.Format("The filesize of the selected linedatabase file %s\nis larger than the recommended maximum filesize "
                "(2.5 MB)\nSelect OK if you want to continue...",
                path);
    return Vyk::drawing::AskOkCancel(text);
}

bool CTMProjectFile::UndoInit(int n)
{
    return Keep(m_engine->UndoInit(n)) == 0;
}

bool CTMProjectFile::SetUndoCommand()
{
    return Keep(m_engine->SetUndoCmd()) == 0;
}

// The result does not tell whether this undo worked but whether another can follow. The closing
// query is not passed to Keep, so m_lastStatus still holds the outcome of UndoCommand.
bool CTMProjectFile::Undo()
{
    std::int32_t count = 0;
    if (Keep(m_engine->SelectUndoRecs(count)) != 0 || count == 0)
        return false;
    Keep(m_engine->UndoCommand());
    // Whether a further undo is possible.
    return m_engine->SelectUndoRecs(count) == 0 && count > 0;
}
