/*
 * Reads the spheroid text file into a list of entries and finds them by code, name or axes. Load
 * empties the list, opens the file and hands it to ReadLines, which makes one entry per data line
 * and derives the minor axis; the Find methods then scan from the head and return the first match.
 * The list owns the entries, so a found pointer is valid only until the next Load, RemoveAll or
 * the end of the list. GetSpheroidName does the whole sequence for one code.
 */
#include "geodesy_legacy/spheroid_list.h"

#include "core/vlog.h"
#include "geodesy_legacy/geo_file_search.h"
#include "platform/mfc/cexception.h"
#include "platform/mfc/cstdiofile.h"
#include "platform/win/codepage.h"
#include "settings/data_folders.h"

#include <cmath>
#include <cstdlib>
#include <limits>

IMPLEMENT_DYNAMIC(CSpheroidInfo, CObject)

namespace {

// Lenient readers: the leading number of the text, 0 when there is none.
int ReadLenientInt(const CString& text)
{
    // Values outside the range of int are clamped, not wrapped.
    const long long value = std::strtoll(text.GetString(), nullptr, 10);
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

double ReadLenientDouble(const CString& text)
{
    return std::strtod(text.GetString(), nullptr);
}

// The next '*'-separated field from start; empty past the end.
CString NextField(const CString& line, int& start)
{
    if (start < 0 || start > line.GetLength())
        return CString();
    const int star = line.Find('*', start);
    const CString field = star < 0 ? line.Mid(start) : line.Mid(start, star - start);
    // One past the length marks the line as used up, while a start equal to the length is the
    // empty field after a trailing '*'. ReadLines relies on this difference.
    start = star < 0 ? line.GetLength() + 1 : star + 1;
    return field;
}

bool WithinRelative(double value, double reference, double tolerance)
{
    // The reference must be above 0, since the quotient is taken without its absolute value.
    return std::fabs(value - reference) / reference <= tolerance;
}

} // namespace

void CSpheroidInfo::Clear()
{
    // These values repeat the member initialisers in the class, so change both together.
    m_nCode = -1;
    m_strName.Empty();
    m_dA = 0.0;
    m_dB = 0.0;
    m_dInvFlattening = 0.0;
    m_dUnit = 1.0;
    m_nAlternativeCode = -1;
}

bool CSpheroidInfo::Matches(double a, double invFlattening, double unitOfA) const
{
    // Both values are divisors below. An entry with no axis read therefore matches nothing.
    if (m_dA == 0.0 || m_dUnit == 0.0)
        return false;
    // Converts a to the entry's unit first. For an axis of 6378137 the tolerance is about 0.0006.
    if (!WithinRelative(unitOfA / m_dUnit * a, m_dA, 1e-10))
        return false;
    // A sphere is tested by equality: the relative test would divide 0 by 0.
    if (m_dInvFlattening == 0.0)
        return invFlattening == 0.0;
    // The tolerance is tight enough to separate GRS80 (298.257222101) from WGS84 (298.257223563),
    // whose relative difference is about 4.9e-9.
    return WithinRelative(invFlattening, m_dInvFlattening, 3e-9);
}

void CSpheroidList::RemoveAll()
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;)
        delete GetNext(pos);
    CList::RemoveAll();
}

int CSpheroidList::Load(const char* path)
{
    RemoveAll();
    CStdioFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeText))
        return 0;
    try {
        ReadLines(file);
    } catch (CException* error) {
        VLog::PrintEx(VLog::AllowMessageBox, VLog::Error, "%s", error->GetErrorMessage().GetString());
        error->Delete();
        file.Abort();
        return 0;
    }
    file.Close();
    return 1;
}

void CSpheroidList::ReadLines(CStdioFile& file)
{
    CString line;
    // An empty file is no error: Load still returns 1, with an empty list.
    if (!file.ReadString(line))
        return;
    // The first line is taken as it comes, so even a '#' line here counts as the version line and
    // gives version 0.
    const int version = line.GetLength() > 0 && line[0] == 'V' ? ReadLenientInt(line.Mid(1)) : 0;
    int number = 0;
    while (file.ReadString(line)) {
        if (line.IsEmpty() || line[0] == '#')
            continue;
        auto* info = new CSpheroidInfo;
        // Only data lines are counted, not empty lines or comments. From version 1 on the code in
        // the line replaces this number.
        info->m_nCode = ++number;
        if (version >= 0) {
            int start = 0;
            if (version > 0)
                info->m_nCode = ReadLenientInt(NextField(line, start));
            info->m_strName = NextField(line, start);
            info->m_dA = ReadLenientDouble(NextField(line, start));
            info->m_dInvFlattening = ReadLenientDouble(NextField(line, start));
            // Without a fourth field start is already past the length and the code stays -1. A
            // line ending in '*' has an empty field and gives 0, which also means none.
            if (start <= line.GetLength())
                info->m_nAlternativeCode = ReadLenientInt(NextField(line, start));
        }
        // This has to precede the minor axis, so that a sphere gets b equal to a.
        if (info->m_dInvFlattening > 1000.0)
            info->m_dInvFlattening = 0.0;
        // b = (1 - f) a: 6378137 with 298.257222101 gives about 6356752.314. The test for 0 avoids
        // dividing by it.
        info->m_dB = info->m_dInvFlattening == 0.0 ? info->m_dA : (1.0 - 1.0 / info->m_dInvFlattening) * info->m_dA;
        AddTail(info);
    }
}

CString CSpheroidList::DefaultFilePath()
{
    return FindGeodeticListFile(kFileName);
}

int CSpheroidList::Load()
{
    return Load(DefaultFilePath());
}

bool CSpheroidList::FileExists()
{
    return GeoFileExists(DefaultFilePath());
}

const CSpheroidInfo* CSpheroidList::FindByCode(int code) const
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CSpheroidInfo* info = GetNext(pos);
        // Both codes are tested entry by entry, so an alternative code early in the file wins over
        // the same main code further down. The test for above 0 keeps the -1 and 0 that mean none
        // from matching.
        if (info->m_nCode == code || (info->m_nAlternativeCode > 0 && info->m_nAlternativeCode == code))
            return info;
    }
    return nullptr;
}

const CSpheroidInfo* CSpheroidList::FindByName(const char* name) const
{
    CString sought(name);
    sought.Trim();
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CSpheroidInfo* info = GetNext(pos);
        // Trim changes the string it is called on, so a copy is used and the stored name keeps its
        // blanks.
        CString own = info->m_strName;
        if (own.Trim().CompareNoCase(sought) == 0)
            return info;
    }
    return nullptr;
}

const CSpheroidInfo* CSpheroidList::FindByAxes(double a, double invFlattening) const
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CSpheroidInfo* info = GetNext(pos);
        // ReadLines leaves the entry's unit at 1.0, so for loaded entries a is compared directly
        // in metres.
        if (info->Matches(a, invFlattening, 1.0))
            return info;
    }
    return nullptr;
}

CString GetSpheroidName(int code)
{
    // The file is read on every call. The name is copied out before the list deletes its entries.
    CSpheroidList list;
    list.Load();
    const CSpheroidInfo* info = list.FindByCode(code);
    return info != nullptr ? info->m_strName : CString();
}
