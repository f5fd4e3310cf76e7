/*
 * Moves the complete event settings through one archive: magic number, header fields, entry count,
 * entries. Each entry passes the archive on to its three collections, which pick the direction
 * themselves. The header's texts live in fixed buffers and are converted to and from strings on
 * the way.
 */
#include "survey/event_settings.h"

#include "platform/mfc/cexception.h"

#include <algorithm>
#include <cstring>

void sEventingWrapper::Serialize(CArchive& ar)
{
    // The second number leads, the first follows the name.
    if (ar.IsStoring())
        ar << number2 << name << number1;
    else
        ar >> number2 >> name >> number1;
    fireDefs.Serialize(ar);
    classes.Serialize(ar);
    templates.Serialize(ar);
}

CEventingWrapperVector::CEventingWrapperVector()
{
    std::memset(&m_header, 0, sizeof m_header);
}

CEventingWrapperVector::CEventingWrapperVector(const CEventingWrapperVector& other)
    : CObject()
    , m_entries(other.m_entries)
    , m_header(other.m_header)
{
}

CEventingWrapperVector& CEventingWrapperVector::operator=(const CEventingWrapperVector& other)
{
    m_entries = other.m_entries;
    m_header = other.m_header;
    return *this;
}

void CEventingWrapperVector::SetHeaderText(char (&field)[260], const CString& text)
{
    // Leaves at least one zero at the end: a text of 300 characters is cut to 259, and the cleared
    // field supplies the terminator.
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), 259);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.GetString(), length);
}

CString CEventingWrapperVector::GetHeaderText(const char (&field)[260])
{
    // The bound keeps the read inside the field even when it holds no terminator.
    return CString(field, static_cast<int>(strnlen(field, sizeof field)));
}

void CEventingWrapperVector::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kEventSettingsMagic << GetHeaderText(m_header.text1) << m_header.entryCount
           << m_header.number1 << m_header.changeCounter << m_header.number2
           << GetHeaderText(m_header.text2) << m_header.number3;
        // The real number of entries, written apart from the header's entryCount; loading loops by
        // this one.
        ar << static_cast<std::int32_t>(m_entries.size());
        for (sEventingWrapper& entry : m_entries)
            entry.Serialize(ar);
        return;
    }

    // Runs before the magic number is checked, so a rejected payload leaves no entries but keeps
    // the old header.
    m_entries.clear();
    std::int32_t magic = 0;
    ar >> magic;
    if (magic != kEventSettingsMagic) {
        CString text;
        text.Format("File %s: (CEventingWrapperVector class)", ar.m_strFileName.GetString());
        AfxThrowArchiveException(CArchiveException::badSchema, text);
    }
    CString text;
    ar >> text;
    SetHeaderText(m_header.text1, text);
    ar >> m_header.entryCount >> m_header.number1 >> m_header.changeCounter >> m_header.number2;
    ar >> text;
    SetHeaderText(m_header.text2, text);
    ar >> m_header.number3;

    std::int32_t count = 0;
    ar >> count;
    // Entries are appended once complete; a damaged count ends at the data.
    for (std::int32_t i = 0; i < count; ++i) {
        sEventingWrapper entry;
        entry.Serialize(ar);
        m_entries.push_back(entry);
    }
}
