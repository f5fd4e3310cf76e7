// Main lines: up to ten reference lines named by descriptors; descriptor 0
// follows the active line, the others name loaded lines and may ask for a
// wing line offset sideways from them.
#include "survey/session.h"

#include "platform/mfc/cexception.h"

#include <cmath>

namespace {

// Other kinds give an empty string rather than null, so the result can be copied into the name
// field as it is.
const char* CurrentLineName(int kind)
{
    switch (kind)
    {
    case CSurveyLine::KIND_POINT:
        return "Current Point";
    case CSurveyLine::KIND_LINE:
        return "Current Line";
    case CSurveyLine::KIND_ROUTE:
        return "Current Route";
    default:
        return "";
    }
}

}  // namespace

// Rebuilds slot 0 from the active line, then looks up the line of each further descriptor again
// and refills its main line, with the wing line where one is asked for and can be built.
void CSession::UpdateCurrentLine()
{
    sAddMainLine current = NewMainLineDescriptor();
    if (const CSurveyLine* active = GetActiveLine())
    {
        current.nKind = active->kind;
        CopyToField(current.szPath, kPathChars, active->GetPathNarrow().c_str());
        current.nRecNo = active->id;
    }
    CopyToField(current.szName, sizeof current.szName, CurrentLineName(current.nKind));
    if (!m_AddMainLines.IsEmpty())
        m_AddMainLines[0] = current;

    // Cleared once here and set again by any slot that qualifies, so the option follows the
    // present descriptors.
    m_nOptions &= ~OPTION_WING_LINES;
    for (INT_PTR i = 1; i < m_AddMainLines.GetSize(); ++i)
    {
        sAddMainLine& descriptor = m_AddMainLines[i];
        const CSurveyLine* found = FindLine(descriptor.szPath, descriptor.nRecNo);
        if (found != nullptr)
        {
            descriptor.nKind = found->kind;
        }
        else
        {
            // A descriptor whose line is not found loses its record number and path but keeps its
            // name, kind and wing values.
            descriptor.nRecNo = 0;
            CopyToField(descriptor.szPath, kPathChars, "");
        }
        if (i >= m_MainLines.GetSize())
            continue;
        CSurveyLine& mainLine = m_MainLines[i];
        // Comes before the copy so that a slot whose line was not found does not keep its former
        // one.
        mainLine.Reset();
        if (found != nullptr)
            mainLine = *found;
        const bool wingOn = descriptor.nKind != CSurveyLine::KIND_POINT && descriptor.nWingOffset != 0;
        const double offset = wingOn ? descriptor.dWingOffset : 0.0;
        if (found != nullptr && offset != 0.0 && std::fabs(offset) <= m_nMaxWingLineOffset &&
            m_pWingLineBuilder != nullptr)
        {
            // Built apart from the slot, so a failed build leaves the plain copy in place.
            CSurveyLine wingLine;
            if (m_pWingLineBuilder->BuildWingLine(*found, offset, wingLine))
                mainLine = wingLine;
        }
        if (found != nullptr && found->kind != CSurveyLine::KIND_POINT && descriptor.nWingOffset > 0)
            m_nOptions |= OPTION_WING_LINES;
    }
}

CSurveyLine* CSession::GetMainLine(int i)
{
    // The cast turns a negative index into a huge one, so one test rejects both sides with null.
    // An index from 0 to 9 beyond the array throws instead.
    if (static_cast<unsigned>(i) > 9)
        return nullptr;
    if (i >= m_MainLines.GetSize())
        AfxThrowInvalidArgException();
    CSurveyLine& line = m_MainLines[i];
    return line.Sections().empty() ? nullptr : &line;
}

CSurveyLine* CSession::GetPrimaryMainLine()
{
    // Throws unless both arrays reach slot 1. That slot wins if it holds a line with sections that
    // is not a point; otherwise the first selected line serves.
    if (m_AddMainLines.GetSize() < 2 || m_MainLines.GetSize() < 2)
        AfxThrowInvalidArgException();
    CSurveyLine& first = m_MainLines[1];
    if (!first.Sections().empty() && first.kind != CSurveyLine::KIND_POINT)
        return &first;
    return m_Selection.IsEmpty() ? nullptr : GetLine(m_Selection[0].nIndex);
}

CSession::sAddMainLine& CSession::GetMainLineDescriptor(int i)
{
    if (i >= 0 && i < m_AddMainLines.GetSize())
        return m_AddMainLines[i];
    // Once all slots exist, an index out of range answers the last one, so writing through the
    // reference changes that slot.
    if (m_AddMainLines.GetSize() >= kMainLineSlots)
        return m_AddMainLines[kMainLineSlots - 1];
    AfxThrowInvalidArgException();
}

void CSession::SetMainLineDescriptor(int i, const sAddMainLine& descriptor)
{
    if (i >= 0 && i < m_AddMainLines.GetSize())
        m_AddMainLines[i] = descriptor;
}

int CSession::CountLoadedMainLines() const
{
    int count = 0;
    // Starts at 1 because slot 0 follows the active line. A record number of 0 marks a slot
    // without a line, as UpdateCurrentLine writes it.
    for (INT_PTR i = 1; i < m_AddMainLines.GetSize() && i < kMainLineSlots; ++i)
    {
        const sAddMainLine& descriptor = m_AddMainLines[i];
        if (descriptor.nRecNo != 0 && FindLine(descriptor.szPath, descriptor.nRecNo) != nullptr)
            ++count;
    }
    return count;
}

CTerrainDef& CSession::GetTerrain(int i)
{
    if (i < 0 || i >= m_Terrains.GetSize())
        AfxThrowInvalidArgException();
    return m_Terrains[i];
}

void CSession::SetTerrain(int i, const CTerrainDef& def)
{
    // GetTerrain checks the index and throws before anything is assigned.
    GetTerrain(i) = def;
}
