// The selected lines as a text list for other tools: one record per point,
// single line and route section, grouped under their line-database files.
#include "survey/session.h"

#include <cstdio>
#include <memory>

namespace {

constexpr const char* kHeaderComments =
    "; Column1:\tLineType ('P'=Point, 'L'=Single Line, 'R'=Route)\n"
    "; Column2:\tRecord Number (zero for route sections)\n"
    "; Column3..6:\tStart/End Coordinate (E1, N1, E2, N2) (n/a for points)\n"
    "; Column7..8:\tStart/End MP for Lines, Start/End KP for Routes, (n/a for points)\n"
    "; Column9:\tLinename (n/a for route sections)\n"
    "; Column10:\t'r'=Reversed\n"
    "; Records are preceeded with their linedatabase filename\n\n";

// A line without sections adds nothing. Points and single lines use only their first section,
// while a route gives one record per section.
void AppendLineRecords(CString& text, const CSurveyLine& line)
{
    const auto& sections = line.Sections();
    if (sections.empty())
        return;
    const char* reversed = (line.flags & CSurveyLine::FLAG_REVERSED) != 0 ? "r" : "";
    const CSection& first = sections.front();
    switch (line.kind)
    {
    case CSurveyLine::KIND_POINT:
        text.AppendFormat("P, %3d, %.2lf, %.2lf, , , , , , %s\n", line.id, first.GetStart().x, first.GetStart().y,
                          line.name.c_str());
        break;
    case CSurveyLine::KIND_LINE:
        text.AppendFormat("L, %3d, %.2lf, %.2lf, %.2lf, %.2lf, %.2lf, %.2lf, %s, %s\n", line.id, first.GetStart().x,
                          first.GetStart().y, first.GetEnd().x, first.GetEnd().y, first.GetStartKp(),
                          first.GetEndKp(), reversed, line.name.c_str());
        break;
    case CSurveyLine::KIND_ROUTE:
        for (std::size_t s = 0; s < sections.size(); ++s)
        {
            const CSection& section = sections[s];
            // Only the first section carries the record number and name: a route with id 7 and
            // three sections gives numbers 7, 0, 0. The KP values are scaled by 0.001 here, unlike
            // those of single lines, so 12345.6 is written as 12.346.
            text.AppendFormat("R, %3d, %.2lf, %.2lf, %.2lf, %.2lf, %.3lf, %.3lf, %s, %s\n", s == 0 ? line.id : 0,
                              section.GetStart().x, section.GetStart().y, section.GetEnd().x, section.GetEnd().y,
                              section.GetStartKp() * 0.001, section.GetEndKp() * 0.001, reversed,
                              s == 0 ? line.name.c_str() : "");
        }
        break;
    default:
        break;
    }
}

// The file is a text file of the survey computers: CR LF line ends.
void WriteTextFile(const CString& path, const CString& text)
{
    // Binary mode stops the Windows runtime from adding a second CR to the line ends made below.
    // The deleter closes the file on return.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(win::ToSystemPath(path).c_str(), "wb"),
                                                         &std::fclose);
    if (!file)
        return;
    // Expects text with bare LF ends, as a CR LF already present would become CR CR LF. The length
    // is taken after the replacement, so it counts the added characters.
    CString crlf = text;
    crlf.Replace("\n", "\r\n");
    std::fwrite(crlf.GetString(), 1, static_cast<std::size_t>(crlf.GetLength()), file.get());
}

}  // namespace

void CSession::ExportSelectedLines(const CString& path)
{
    const CSurveyLine* active = GetActiveLine();
    // Without a selection or an active line no file is created, and an existing one is left
    // untouched.
    if (GetSelectionCount() == 0 || active == nullptr)
        return;
    CString text;
    text.Format("Version=%d\n\n", m_nSchema);
    text += kHeaderComments;
    // The first heading names the active line's file. If the first record written belongs to
    // another file, a second heading follows at once.
    CString lastPath = active->GetPathNarrow().c_str();
    text.AppendFormat("PRO=%s\n", lastPath.GetString());
    for (int r = 0; r < GetSelectionCount(); ++r)
    {
        const CSurveyLine* line = LineOfRecord(r);
        if (line == nullptr)
            continue;
        const CString linePath = line->GetPathNarrow().c_str();
        // Only a change from the previous record starts a new heading, so lines from files A, B, A
        // give three headings. Paths that differ only in case count as the same file.
        if (linePath.CompareNoCase(lastPath) != 0)
        {
            lastPath = linePath;
            text.AppendFormat("\nPRO=%s\n", lastPath.GetString());
        }
        AppendLineRecords(text, *line);
    }
    text += "EOF\n";
    WriteTextFile(path, text);
}
