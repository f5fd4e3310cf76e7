/*
 * Keeps the ordered list of chosen survey lines: adds, drops, reorders and sorts them, and answers
 * questions about the first, second and last. The choice lives in two places that must agree, the
 * records in m_Selection and the FLAG_ENABLED bit of the lines in m_Lines. A record reaches its
 * line through nIndex, but path and record number are its identity, so UpdateSelection has to run
 * after the line list changes to rebuild indices and flags. Record 0 is the active line, so making
 * a line active means bringing its record to the front.
 */
#include "survey/session.h"

#include "platform/mfc/cexception.h"
#include "survey/navigation.h"
#include "survey/survey_line_queries.h"

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Result for a name without digits; being far above ordinary numbers, it puts such lines last in
// an ascending sort.
constexpr double kNoNumber = 3.4028235e38;
constexpr double kNoHeading = -999.9;

bool SamePath(const char* a, const std::string& b)
{
    return CString(a).CompareNoCase(b.c_str()) == 0;
}

// A number alone is not taken as unique, so the path must match too. nIndex is left out because it
// goes stale when m_Lines changes.
bool NamesLine(const CSession::PRIORITY& record, const CSurveyLine& line)
{
    return record.nRecNo == line.id && SamePath(record.szPath, line.GetPathNarrow());
}

bool IsSelected(const CSurveyLine& line)
{
    return (line.flags & CSurveyLine::FLAG_ENABLED) != 0;
}

void SetSelected(CSurveyLine& line, bool on)
{
    if (on)
        line.flags |= CSurveyLine::FLAG_ENABLED;
    else
        line.flags &= ~static_cast<std::uint32_t>(CSurveyLine::FLAG_ENABLED);
}

CSession::PRIORITY MakeRecord(int index, const CSurveyLine& line)
{
    CSession::PRIORITY record = CSession::NewPriority();
    record.nIndex = index;
    CopyToField(record.szPath, CSession::kPathChars, line.GetPathNarrow().c_str());
    record.nRecNo = line.id;
    return record;
}

// The difference is wrapped first, so north is no seam: heading 350 and bearing 10 differ by 20,
// not 340. A difference equal to the limit counts as outside.
bool IsWithinAngle(double heading, double bearing, double limit)
{
    return std::fabs(NormalizeDegrees180(bearing - heading)) < limit;
}

int Compare(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// A missing line ranks below a present one and so comes first in ascending order. An unknown key
// makes two present lines equal, which leaves their order alone.
int CompareByKey(const CSurveyLine* a, const CSurveyLine* b, int key)
{
    if (a == nullptr || b == nullptr)
        return Compare(a != nullptr, b != nullptr);
    switch (key)
    {
    case 0:
        return a->name.compare(b->name);
    case 1:
        return a->GetPathNarrow().compare(b->GetPathNarrow());
    case 2:
        return Compare(a->kind, b->kind);
    case 3:
        return Compare(CSession::NumberInName(a->name.c_str()), CSession::NumberInName(b->name.c_str()));
    case 4:
        return Compare(GetSectionStartBearing(*a, SECTION_CURRENT), GetSectionStartBearing(*b, SECTION_CURRENT));
    case 5:
        return Compare((a->flags & CSurveyLine::FLAG_MARKER) != 0, (b->flags & CSurveyLine::FLAG_MARKER) != 0);
    default:
        return 0;
    }
}

}  // namespace

// Goes by nIndex alone; CheckedSelectionLine adds the test of flag and id. A record number out of
// range, -1 for an empty selection included, gives null.
CSurveyLine* CSession::LineOfRecord(int record) const
{
    if (record < 0 || record >= m_Selection.GetSize())
        return nullptr;
    return GetLine(m_Selection[record].nIndex);
}

// Three passes in a fixed order: drop duplicate records, set index and flag of the lines from the
// records, then drop records whose line is gone. The records decide, so a flag without a record is
// cleared here.
void CSession::UpdateSelection()
{
    // Compares from the back with earlier records, so the first of several duplicates survives and
    // keeps its rank: A B A becomes A B.
    for (INT_PTR j = m_Selection.GetSize() - 1; j > 0; --j)
    {
        for (INT_PTR i = 0; i < j; ++i)
        {
            const PRIORITY& a = m_Selection[i];
            const PRIORITY& b = m_Selection[j];
            if (a.nRecNo == b.nRecNo && CString(a.szPath).CompareNoCase(b.szPath) == 0)
            {
                // The removal ends the validity of a and b, hence the immediate exit.
                m_Selection.RemoveAt(j);
                break;
            }
        }
    }
    for (int l = 0; l < GetLineCount(); ++l)
    {
        CSurveyLine& line = *m_Lines[l];
        bool found = false;
        for (INT_PTR r = 0; r < m_Selection.GetSize() && !found; ++r)
        {
            if (NamesLine(m_Selection[r], line))
            {
                m_Selection[r].nIndex = l;
                found = true;
            }
        }
        SetSelected(line, found);
    }
    // Runs backwards so that a removal does not shift records still to be visited. If two lines
    // match one record, the lowest index wins here.
    for (INT_PTR r = m_Selection.GetSize() - 1; r >= 0; --r)
    {
        int index = -1;
        for (int l = 0; l < GetLineCount() && index < 0; ++l)
        {
            if (NamesLine(m_Selection[r], *m_Lines[l]))
                index = l;
        }
        if (index < 0)
            m_Selection.RemoveAt(r);
        else
            m_Selection[r].nIndex = index;
    }
}

// Returns a line only while record, flag and id agree, which filters out many stale indices. If
// m_CurrentLine is a copy of that line, the caller gets the copy, so changes through the pointer
// do not reach m_Lines.
CSurveyLine* CSession::CheckedSelectionLine(int record)
{
    CSurveyLine* line = LineOfRecord(record);
    if (line == nullptr || !IsSelected(*line) || line->id != m_Selection[record].nRecNo)
        return nullptr;
    return IsCurrentLineCopyOf(line) ? &m_CurrentLine : line;
}

CSurveyLine* CSession::GetActiveLine()
{
    return CheckedSelectionLine(0);
}

CSurveyLine* CSession::GetSecondSelectedLine()
{
    return CheckedSelectionLine(GetSelectionCount() > 1 ? 1 : 0);
}

CSurveyLine* CSession::GetLastSelectedLine()
{
    return CheckedSelectionLine(GetSelectionCount() - 1);
}

double CSession::GetActiveLineBearing()
{
    const CSurveyLine* line = GetActiveLine();
    if (line == nullptr || line->Sections().empty())
        return -1.0;
    return line->Sections().front().GetGeometry().startBearing;
}

CString CSession::GetActiveLineName()
{
    const CSurveyLine* line = GetActiveLine();
    return line != nullptr ? CString(line->name) : GetSessionText(IDS_SESSION_NONAME);
}

int CSession::GetActiveLineKind()
{
    const CSurveyLine* line = GetActiveLine();
    return line != nullptr ? line->kind : -1;
}

CSession::PRIORITY CSession::GetSelection(int i) const
{
    if (i < 0 || i >= m_Selection.GetSize())
        return NewPriority();
    return m_Selection[i];
}

CSurveyLine* CSession::FindLine(const CString& path, int recno) const
{
    if (recno == 0 || path.IsEmpty())
        return nullptr;
    for (int l = 0; l < GetLineCount(); ++l)
    {
        if (m_Lines[l]->id == recno && SamePath(path, m_Lines[l]->GetPathNarrow()))
            return m_Lines[l];
    }
    return nullptr;
}

CSurveyLine* CSession::FindLineByName(const CString& path, const CString& name) const
{
    if (path.IsEmpty() || name.IsEmpty())
        return nullptr;
    for (int l = 0; l < GetLineCount(); ++l)
    {
        if (SamePath(path, m_Lines[l]->GetPathNarrow()) && name.CompareNoCase(m_Lines[l]->name.c_str()) == 0)
            return m_Lines[l];
    }
    return nullptr;
}

bool CSession::IsCurrentLineCopyOf(const CSurveyLine* line) const
{
    if (m_CurrentLine.Sections().empty() || line == nullptr || line->Sections().empty())
        return false;
    return m_CurrentLine.id == line->id && SamePath(m_CurrentLine.GetPathNarrow().c_str(), line->GetPathNarrow());
}

// Sets flag and record together to keep them in step. It does not look for an existing record, so
// the line must not be selected yet; the callers here test the flag first.
void CSession::SelectLineByIndex(int i, bool front)
{
    CSurveyLine* line = GetLine(i);
    if (line == nullptr)
        return;
    SetSelected(*line, true);
    if (front)
        m_Selection.InsertAt(0, MakeRecord(i, *line));
    else
        m_Selection.Add(MakeRecord(i, *line));
}

int CSession::DeselectLineByIndex(int i)
{
    CSurveyLine* line = GetLine(i);
    if (line == nullptr)
        return 0;
    SetSelected(*line, false);
    for (INT_PTR r = 0; r < m_Selection.GetSize(); ++r)
    {
        if (m_Selection[r].nIndex == i)
        {
            m_Selection.RemoveAt(r);
            break;
        }
    }
    return 1;
}

// Selected lines are skipped, so they gain no second record and keep their rank. The result is the
// number of lines, not of additions.
int CSession::SelectAll()
{
    for (int l = 0; l < GetLineCount(); ++l)
    {
        if (!IsSelected(*m_Lines[l]))
            SelectLineByIndex(l, false);
    }
    return GetLineCount();
}

void CSession::DeselectAll()
{
    // Flags are cleared first, because the records are needed to find the lines.
    for (INT_PTR r = 0; r < m_Selection.GetSize(); ++r)
    {
        if (CSurveyLine* line = GetLine(m_Selection[r].nIndex))
            SetSelected(*line, false);
    }
    m_Selection.RemoveAll();
}

int CSession::SelectLineById(int recno, const CString& path, bool front)
{
    for (int l = 0; l < GetLineCount(); ++l)
    {
        const CSurveyLine& line = *m_Lines[l];
        if (line.id != recno || !SamePath(path, line.GetPathNarrow()))
            continue;
        if (!IsSelected(line))
            SelectLineByIndex(l, front);
        else if (front)
            SelectLine(path, recno, true);
        return 1;
    }
    return 0;
}

// Makes the line active. With records A B C D and C wanted, swapping gives C B A D, while rotating
// gives C D A B and keeps the cyclic order. A line not yet selected is inserted at the front.
int CSession::SelectLine(const CString& path, int recno, bool rotate)
{
    for (INT_PTR k = 0; k < m_Selection.GetSize(); ++k)
    {
        if (m_Selection[k].nRecNo != recno || path.CompareNoCase(m_Selection[k].szPath) != 0)
            continue;
        if (!rotate)
            SwapSelection(0, static_cast<int>(k));
        else if (m_Selection.GetSize() >= 2 && k != 0)
            RotateSelection(static_cast<int>(k));
        return 1;
    }
    for (int l = 0; l < GetLineCount(); ++l)
    {
        CSurveyLine& line = *m_Lines[l];
        if (!IsSelected(line) && line.id == recno && SamePath(path, line.GetPathNarrow()))
        {
            SelectLineByIndex(l, true);
            return 1;
        }
    }
    return 0;
}

void CSession::SwapSelection(int i, int j)
{
    const INT_PTR n = m_Selection.GetSize();
    if (i < 0 || j < 0 || i >= n || j >= n)
        AfxThrowInvalidArgException();
    if (i == j)
        return;
    const PRIORITY record = m_Selection[i];
    m_Selection[i] = m_Selection[j];
    m_Selection[j] = record;
}

void CSession::RotateSelection(int k)
{
    const int n = GetSelectionCount();
    if (n < 2 || k == 0)
        return;
    if (k < -n || k > n)
        AfxThrowInvalidArgException();
    CArray<PRIORITY, const PRIORITY&> rotated;
    rotated.SetSize(n);
    // In C++ the remainder of a negative number is negative or zero, so n is added and the
    // remainder taken again: with n = 4 and k = 2, record 0 gives -2 and lands at 2.
    for (int i = 0; i < n; ++i)
        rotated[((i - k) % n + n) % n] = m_Selection[i];
    m_Selection.Copy(rotated);
}

int CSession::CycleSelection(bool forward)
{
    const int n = GetSelectionCount();
    if (n == 0 || m_AutoSurvey.NextLineSelType == 2)
        return 0;
    if (n < 2)
        return 1;
    if (forward)
    {
        // Has to be a copy, since the record is added again after its removal.
        const PRIORITY first = m_Selection[0];
        m_Selection.RemoveAt(0);
        m_Selection.Add(first);
    }
    else
    {
        const PRIORITY last = m_Selection[n - 1];
        m_Selection.RemoveAt(n - 1);
        m_Selection.InsertAt(0, last);
    }
    return 1;
}

// The side of the line does not matter, only the size of the offset, and points are skipped. Equal
// distances go to the later record because of the <= test. Returns 1 only if the active line
// changed.
int CSession::SelectClosestLine(double x, double y)
{
    if (GetSelectionCount() < 2)
        return 0;
    double best = 999999999.0;
    int bestRecord = 0;
    for (int r = 0; r < GetSelectionCount(); ++r)
    {
        CSurveyLine* line = LineOfRecord(r);
        if (line == nullptr || line->kind == CSurveyLine::KIND_POINT)
            continue;
        const double distance = std::fabs(GetOffsetAt(*line, x, y, 0.0));
        if (distance <= best)
        {
            best = distance;
            bestRecord = r;
        }
    }
    SwapSelection(0, bestRecord);
    return bestRecord != 0 ? 1 : 0;
}

int CSession::AutoReverseActiveLine(double x, double y, double heading)
{
    const int type = m_AutoSurvey.LineBearingType;
    if (type != 1 && type != 2)
        return 0;
    if ((type == 1 && heading == kNoHeading) || GetSelectionCount() == 0)
        return 0;
    CSurveyLine* line = GetActiveLine();
    if (line == nullptr || (line->kind != CSurveyLine::KIND_LINE && line->kind != CSurveyLine::KIND_ROUTE))
        return 0;
    // Type 1 turns the line when its course is 100 degrees or more off the heading: heading 10
    // against course 170 differs by 160, so it turns. Type 2 turns it when the position is nearer
    // its end than its start.
    const bool reverse = type == 1
                             ? !IsWithinAngle(heading, GetCurrentCourse(*line), 100.0)
                             : GetDistanceToLineEnd(*line, x, y) < GetDistanceToLineStart(*line, x, y);
    if (!reverse)
        return 0;
    line->Reverse(line->kind == CSurveyLine::KIND_ROUTE);
    return 1;
}

// Takes the first number in the text; a minus counts only directly before a digit. With a dot as
// decimal point, "L-12.5b" gives -12.5.
double CSession::NumberInName(const CString& text)
{
    const char* s = text.GetString();
    // strtod expects the decimal point of the current locale, so the scan must accept the same
    // one.
    const char point = *std::localeconv()->decimal_point;
    for (const char* p = s; *p != '\0'; ++p)
    {
        const bool digit = std::isdigit(static_cast<unsigned char>(*p)) != 0;
        const bool sign = *p == '-' && std::isdigit(static_cast<unsigned char>(p[1])) != 0;
        if (!digit && !sign)
            continue;
        std::string number(1, *p);
        for (const char* q = p + 1; std::isdigit(static_cast<unsigned char>(*q)) || *q == point; ++q)
            number += *q;
        return std::strtod(number.c_str(), nullptr);
    }
    return kNoNumber;
}

// Repeatedly moves the smallest or largest remaining record to the result. The comparison is
// strict, so records with equal keys keep their order in both directions.
void CSession::SortSelection(int key, bool ascending)
{
    if (GetSelectionCount() < 2)
        return;
    std::vector<PRIORITY> remaining(m_Selection.GetData(), m_Selection.GetData() + m_Selection.GetSize());
    CArray<PRIORITY, const PRIORITY&> sorted;
    while (!remaining.empty())
    {
        std::size_t extreme = 0;
        for (std::size_t r = 1; r < remaining.size(); ++r)
        {
            const int order =
                CompareByKey(GetLine(remaining[r].nIndex), GetLine(remaining[extreme].nIndex), key);
            if (ascending ? order < 0 : order > 0)
                extreme = r;
        }
        sorted.Add(remaining[extreme]);
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(extreme));
    }
    m_Selection.Copy(sorted);
}

// Checks that the selected single lines alternate in direction and returns the id of a warning
// text, or 0 if there is nothing to report. Other kinds and missing lines do not advance the
// alternation.
int CSession::CheckSelectionBearings()
{
    bool inconsistent = false;
    bool otherKinds = false;
    int singleLines = 0;
    double forward = 0.0;
    double reverse = 0.0;
    for (int r = 0; r < GetSelectionCount(); ++r)
    {
        const CSurveyLine* line = LineOfRecord(r);
        if (line == nullptr)
            continue;
        if (line->kind != CSurveyLine::KIND_LINE)
        {
            otherKinds = true;
            continue;
        }
        const double sx = GetSectionStartX(*line, SECTION_FIRST);
        const double sy = GetSectionStartY(*line, SECTION_FIRST);
        const double ex = GetSectionEndX(*line, SECTION_LAST);
        const double ey = GetSectionEndY(*line, SECTION_LAST);
        const double bearing = BearingDeg(sx, sy, ex, ey);
        if (++singleLines == 1)
        {
            forward = bearing;
            reverse = BearingDeg(ex, ey, sx, sy);
            continue;
        }
        // Odd lines should run like the first, even ones like its reverse, within 2 degrees. After
        // a first line at 90, a second at 271 is 1 off and passes, while a third at 95 is 5 off
        // and is reported. The bound 358 accepts small differences to the other side.
        const double difference = NormalizeDegrees(bearing - (singleLines % 2 != 0 ? forward : reverse));
        if (difference > 2.0 && difference < 358.0)
            inconsistent = true;
    }
    if (inconsistent)
        return otherKinds ? IDS_SESSION_BEARINGS_INCONSISTENT_OTHER_KINDS : IDS_SESSION_BEARINGS_INCONSISTENT;
    return otherKinds ? IDS_SESSION_OTHER_KINDS : 0;
}
