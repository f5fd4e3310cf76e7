/*
 * Keeps the loaded lines in step with their files: loads, refreshes, reloads and unloads them, and
 * converts positions and paths. A line is identified by record number plus file path, ignoring
 * case; on a match, fresh data replaces the old in place. The session owns the lines through raw
 * pointers while the selection refers to them by index, so loading, adding and unloading each call
 * UpdateSelection after changing the list. File times noted at loading later show which files
 * changed. Route lines also yield the polygons for the automatic survey's area rules.
 */
#include "survey/session.h"

#include "core/file_functions.h"
#include "core/unicode.h"
#include "platform/mfc/cfile.h"
#include "survey/survey_line_queries.h"
#include "survey/line_transformation.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr int kMaxPolygonSections = 50;

bool SamePath(const CString& a, const CSurveyLine& line)
{
    return a.CompareNoCase(line.GetPathNarrow().c_str()) == 0;
}

bool IsLineSelected(const CSurveyLine& line)
{
    return (line.flags & CSurveyLine::FLAG_ENABLED) != 0;
}

// Holds the position in m_Lines as well as the lasting identity, path and record number; the
// position goes stale once an earlier line is removed.
CSession::PRIORITY MakeLineRecord(int index, const CSurveyLine& line)
{
    CSession::PRIORITY record = CSession::NewPriority();
    record.nIndex = index;
    CopyToField(record.szPath, CSession::kPathChars, line.GetPathNarrow().c_str());
    record.nRecNo = line.id;
    return record;
}

// Both tests must hold: the file has exactly this name, and the line name contains the text
// anywhere, each regardless of case.
bool IsAutopilotSwathTrack(const CSurveyLine& line)
{
    CString file = GetFileTitleFromPath(line.GetPathNarrow().c_str(), FALSE);
    CString name(line.name);
    return file.MakeLower() == "autopilot.zkfline" && name.MakeLower().Find("swath_track") >= 0;
}

}  // namespace

// A null or unready transformation is ignored and the previous one stays, so this cannot be used
// to clear it. The pointer is stored without a copy and must outlive its use here.
void CSession::SetLineTransformation(CSurveyLineTransformation* transformation)
{
    if (transformation == nullptr || !transformation->IsReady())
        return;
    m_pLineTransformation = transformation;
}

// The result says whether a transformation is set, not whether positions changed: a line without
// sections also gives 1.
int CSession::TransformLine(CSurveyLine& line)
{
    if (m_pLineTransformation == nullptr)
        return 0;
    if (!line.Sections().empty())
        m_pLineTransformation->TransformLine(&line, false);
    return 1;
}

int CSession::TransformAllLines()
{
    if (m_pLineTransformation == nullptr)
        return 0;
    if (!m_pLineTransformation->ProjectSettingsChanged(false))
        return 1;
    for (int l = 0; l < GetLineCount(); ++l)
        TransformLine(*m_Lines[l]);
    return 1;
}

// The new line lands at the end of m_Lines, and callers rely on that when they take GetLineCount()
// - 1 as its index. The unique_ptr frees the copy if the transformation throws.
void CSession::AppendNewLine(const CSurveyLine& line, bool selected)
{
    auto copy = std::make_unique<CSurveyLine>(line);
    if (selected)
        copy->flags |= CSurveyLine::FLAG_ENABLED;
    TransformLine(*copy);
    m_Lines.Add(copy.release());
}

// Frees the line and moves the later ones down by one. Selection records are not adjusted here, so
// that is left to the caller.
void CSession::RemoveLineAt(int index)
{
    delete m_Lines[index];
    m_Lines.RemoveAt(index);
}

// Returns the number of lines added; lines that were only refreshed do not count, so reloading a
// file without new records gives 0. For drawings, select also adds selection records, while
// selectAlso alone just sets the enabled flag.
int CSession::LoadLineFile(const CString& path, int select, int selectAlso)
{
    if (!FindFileInFolder(path))
        return 0;
    if (GetExtension(path, TRUE) == ".zkf")
        return static_cast<int>(LoadZkfLineFile(path, select == 1 || selectAlso == 1).size());
    return LoadDrawingLineFile(path, select != 0, selectAlso == 1);
}

// The returned pointers are the newly added lines only, and the session keeps ownership of them.
std::vector<CSurveyLine*> CSession::LoadZkfLineFile(const CString& path, bool select)
{
    std::vector<CSurveyLine*> added;
    if (m_pLineFileReader == nullptr)
        return added;
    const std::vector<CSurveyLine> parsed = m_pLineFileReader->ReadZkfLines(path, m_pLineTransformation);
    // With nothing read, the lines already loaded and the stored file time stay as they are. A
    // drawing that opens but holds no lines instead loses its loaded ones.
    if (parsed.empty())
        return added;
    std::vector<int> recnos;
    for (const CSurveyLine& line : parsed)
    {
        recnos.push_back(line.id);
        if (UpdateLoadedLine(line))
            continue;
        AppendNewLine(line, select);
        if (select)
            m_Selection.Add(MakeLineRecord(GetLineCount() - 1, line));
        added.push_back(m_Lines[GetLineCount() - 1]);
    }
    DropUnparsedLines(path, recnos, false);
    StoreLineFileTime(path);
    RemoveMruFile(path);
    UpdateSelection();
    return added;
}

int CSession::LoadDrawingLineFile(const CString& path, bool select, bool flagOnly)
{
    std::vector<CSurveyLine> lines;
    if (m_pLineFileReader == nullptr || !m_pLineFileReader->ReadDrawingLines(path, lines))
        return 0;
    int added = 0;
    std::vector<int> notes;
    for (const CSurveyLine& line : lines)
    {
        notes.push_back(line.id);
        if (UpdateLoadedLine(line))
            continue;
        AppendNewLine(line, select || flagOnly);
        if (select)
            m_Selection.Add(MakeLineRecord(GetLineCount() - 1, line));
        ++added;
    }
    DropUnparsedLines(path, notes, true);
    StoreLineFileTime(path);
    RemoveMruFile(path);
    UpdateSelection();
    return added;
}

// Drops the lines of a file whose record numbers are not among recnos; with
// consumeNotes each number keeps one line only.
void CSession::DropUnparsedLines(const CString& path, const std::vector<int>& recnos, bool consumeNotes)
{
    std::vector<int> notes = recnos;
    // Runs from the end, so a removal shifts only lines already visited and the selection indexes
    // up to l still match.
    for (int l = GetLineCount() - 1; l >= 0; --l)
    {
        const CSurveyLine& line = *m_Lines[l];
        if (!SamePath(path, line))
            continue;
        const auto note = std::find(notes.begin(), notes.end(), line.id);
        if (note != notes.end())
        {
            if (consumeNotes)
                notes.erase(note);
            continue;
        }
        // The record goes before its line is deleted, while its index still matches.
        if (IsLineSelected(line))
        {
            for (INT_PTR r = 0; r < m_Selection.GetSize(); ++r)
            {
                if (m_Selection[r].nIndex == l)
                {
                    m_Selection.RemoveAt(r);
                    break;
                }
            }
        }
        RemoveLineAt(l);
    }
}

// Refreshes the first loaded line with the same identity and returns 1, or returns 0 so that the
// caller can append. Overwriting in place keeps pointers and selection indexes valid.
int CSession::UpdateLoadedLine(const CSurveyLine& line)
{
    for (int l = 0; l < GetLineCount(); ++l)
    {
        CSurveyLine& loaded = *m_Lines[l];
        if (loaded.id != line.id || !SamePath(line.GetPathNarrow().c_str(), loaded))
            continue;
        // Both states are read first because the assignment below overwrites the flags.
        const bool selected = IsLineSelected(loaded);
        const bool reversed = (loaded.flags & CSurveyLine::FLAG_REVERSED) != 0;
        loaded = line;
        loaded.flags = selected ? (loaded.flags | CSurveyLine::FLAG_ENABLED)
                                : (loaded.flags & ~static_cast<std::uint32_t>(CSurveyLine::FLAG_ENABLED));
        TransformLine(loaded);
        // Reversed after the transformation, and only when the new data is not already flagged
        // reversed, since a second reversal would turn it back.
        if (reversed && (line.flags & CSurveyLine::FLAG_REVERSED) == 0)
            loaded.Reverse(false);
        return 1;
    }
    return 0;
}

// A negative position adds the line unselected, and 0 puts it at the front of the selection. For a
// line already loaded, only 0 affects the selection.
void CSession::AddLine(const CSurveyLine& line, int position)
{
    const CString path = line.GetPathNarrow().c_str();
    if (UpdateLoadedLine(line))
    {
        if (position == 0)
            SelectLine(path, line.id, true);
    }
    else
    {
        AppendNewLine(line, position >= 0);
        // Capped at the end of the selection: position 9 with 3 records inserts at 3. InsertAt
        // beyond the size would fill the gap with empty records.
        if (position >= 0)
            m_Selection.InsertAt(std::min<INT_PTR>(position, m_Selection.GetSize()),
                                 MakeLineRecord(GetLineCount() - 1, line));
    }
    StoreLineFileTime(path);
    UpdateSelection();
}

void CSession::UnloadLineFile(const CString& path)
{
    for (int l = GetLineCount() - 1; l >= 0; --l)
    {
        if (SamePath(path, *m_Lines[l]))
            RemoveLineAt(l);
    }
    // Records are matched by path, not index, because the indexes no longer fit after the removals
    // above.
    for (INT_PTR r = m_Selection.GetSize() - 1; r >= 0; --r)
    {
        if (path.CompareNoCase(m_Selection[r].szPath) == 0)
            m_Selection.RemoveAt(r);
    }
    UpdateSelection();
    m_LineFiles.RemoveKey(path);
    // The newest file goes first, so the one dropped beyond ten entries is the one unloaded
    // longest ago.
    m_MruFiles.InsertAt(0, path);
    if (m_MruFiles.GetSize() > kMruLimit)
        m_MruFiles.RemoveAt(m_MruFiles.GetSize() - 1);
}

bool CSession::ReloadLineFiles(int select, bool force)
{
    // Works on a copy of the paths, because loading writes to the map they come from. The result
    // tells that a load was attempted, not that lines were added.
    CStringArray paths;
    GetLineFiles(&paths);
    bool reloaded = false;
    for (INT_PTR i = 0; i < paths.GetSize(); ++i)
    {
        if (!force && !IsLineFileChanged(paths[i]))
            continue;
        LoadLineFile(paths[i], select, 0);
        reloaded = true;
    }
    return reloaded;
}

int CSession::IsLineFileLoaded(const CString& path) const
{
    // Walks the map because its own lookup compares keys with case.
    for (const auto* pair = m_LineFiles.PGetFirstAssoc(); pair != nullptr; pair = m_LineFiles.PGetNextAssoc(pair))
    {
        if (pair->key.CompareNoCase(path) == 0)
            return 1;
    }
    return 0;
}

// Gives 0 also when no time is stored for the path or the file's status cannot be read, so a
// vanished file does not count as changed.
int CSession::IsLineFileChanged(const CString& path) const
{
    CTime stored;
    CFileStatus status;
    if (!m_LineFiles.Lookup(path, stored) || !CFile::GetStatus(path, status))
        return 0;
    // Any difference counts, so a file replaced by an older copy is reloaded too.
    return status.m_mtime != stored ? 1 : 0;
}

// If the status cannot be read, an earlier time stays and no new entry is made. The map also
// serves as the list of loaded files, so such a path is then not listed.
int CSession::UpdateLineFileTime(const CString& path)
{
    CFileStatus status;
    if (!CFile::GetStatus(path, status))
        return 0;
    m_LineFiles[path] = status.m_mtime;
    return 1;
}

void CSession::StoreLineFileTime(const CString& path)
{
    UpdateLineFileTime(path);
}

void CSession::RemoveLineFileTime(const CString& path)
{
    m_LineFiles.RemoveKey(path);
}

int CSession::GetLineFiles(CStringArray* out) const
{
    if (out != nullptr)
    {
        out->RemoveAll();
        for (const auto* pair = m_LineFiles.PGetFirstAssoc(); pair != nullptr;
             pair = m_LineFiles.PGetNextAssoc(pair))
            out->Add(pair->key);
    }
    return static_cast<int>(m_LineFiles.GetCount());
}

int CSession::GetMruFiles(CStringArray* out) const
{
    if (out != nullptr)
        out->Copy(m_MruFiles);
    return static_cast<int>(m_MruFiles.GetSize());
}

void CSession::RemoveMruFile(const CString& path)
{
    for (INT_PTR i = 0; i < m_MruFiles.GetSize(); ++i)
    {
        if (m_MruFiles[i].CompareNoCase(path) == 0)
        {
            m_MruFiles.RemoveAt(i);
            return;
        }
    }
}

// Converts file paths, not line names, wherever lines, selection, file times, main lines and
// terrains hold them, so that comparisons by path keep matching.
void CSession::TransformLineNames(const std::function<CString(const CString&)>& converter)
{
    // Tested up front, so that an empty converter fails before anything changes, even in a session
    // without paths.
    if (!converter)
        throw std::bad_function_call();
    for (int l = 0; l < GetLineCount(); ++l)
        m_Lines[l]->path = NarrowToWide(converter(m_Lines[l]->GetPathNarrow().c_str()).Str());
    for (INT_PTR r = 0; r < m_Selection.GetSize(); ++r)
        CopyToField(m_Selection[r].szPath, kPathChars, converter(m_Selection[r].szPath));
    // Keys cannot be changed in place, so the map is rebuilt through a second one; paths that
    // convert to the same text share one entry.
    CMap<CString, const CString&, CTime, CTime> files;
    for (const auto* pair = m_LineFiles.PGetFirstAssoc(); pair != nullptr; pair = m_LineFiles.PGetNextAssoc(pair))
        files[converter(pair->key)] = pair->value;
    m_LineFiles.RemoveAll();
    for (const auto* pair = files.PGetFirstAssoc(); pair != nullptr; pair = files.PGetNextAssoc(pair))
        m_LineFiles[pair->key] = pair->value;
    for (INT_PTR i = 0; i < m_AddMainLines.GetSize(); ++i)
        CopyToField(m_AddMainLines[i].szPath, kPathChars, converter(m_AddMainLines[i].szPath));
    for (INT_PTR i = 0; i < m_MainLines.GetSize(); ++i)
        m_MainLines[i].path = NarrowToWide(converter(m_MainLines[i].GetPathNarrow().c_str()).Str());
    for (INT_PTR i = 0; i < m_Terrains.GetSize(); ++i)
        m_Terrains[i].m_strFileName = converter(m_Terrains[i].m_strFileName);
}

// Derives the candidates and the areas of the rules anew from the loaded lines. The result is the
// number of lines, not of candidates.
int CSession::RebuildLinePolygons()
{
    auto& candidates = m_AutoSurvey.AreaCandidates;
    auto& rules = m_AutoSurvey.AreaRules;
    candidates.clear();
    // Emptied first, so that a rule whose line is no longer loaded does not keep an outdated area.
    for (auto& rule : rules)
        rule.where.area = CRealPolygon();
    for (int l = 0; l < GetLineCount(); ++l)
    {
        const CSurveyLine& line = *m_Lines[l];
        // A route of 50 sections still qualifies, one of 51 does not.
        if (line.kind != CSurveyLine::KIND_ROUTE || line.GetSectionCount() > kMaxPolygonSections ||
            IsAutopilotSwathTrack(line))
            continue;
        sAreaWhere where;
        where.file = line.GetPathNarrow().c_str();
        where.line = line.name.c_str();
        where.id = line.id;
        AsPolygon(line, where.area, true);
        // No early exit, as several rules may refer to the same line. File, name and record number
        // must all agree.
        for (auto& rule : rules)
        {
            if (rule.where.id == where.id && rule.where.file.CompareNoCase(where.file) == 0 &&
                rule.where.line.CompareNoCase(where.line) == 0)
                rule.where.area = where.area;
        }
        candidates.push_back(where);
    }
    return GetLineCount();
}

CString CSession::GetAreaRuleLineNames(const CString& separator) const
{
    CString names;
    // Area rules matter only for survey type 5; other types give an empty text.
    if (m_AutoSurvey.Type != 5)
        return names;
    const auto& rules = m_AutoSurvey.AreaRules;
    const auto inUse = std::count_if(rules.begin(), rules.end(), [](const auto& rule) {
        // An area needs three points to enclose anything, which also leaves out rules whose area
        // was emptied and not refilled by RebuildLinePolygons.
        return rule.what != 0 && rule.where.area.GetSize() >= 3;
    });
    for (std::ptrdiff_t i = 0; i < inUse; ++i)
    {
        if (i > 0)
            names += separator;
        names += rules[static_cast<std::size_t>(i)].where.line;
    }
    return names;
}
