/*
 * Sets up, copies and serialises a survey session with its options, definitions, lines, selection,
 * main line slots and terrains. Serialize handles a schema number and a mask of content groups,
 * then the groups the mask names, in one order that StoreBody and LoadBody must share. A load
 * starts from Reset, so groups the archive lacks keep their defaults. MFC exceptions end in
 * m_bSerializeFailed instead of reaching the caller. The lines in m_Lines are heap objects owned
 * by the session, so Reset and the destructor free them through DeleteLines.
 */
#include "survey/session.h"

#include "core/mfc_archive_wrapper.h"
#include "core/vlog.h"
#include "platform/mfc/cexception.h"
#include "platform/win/beep.h"
#include "platform/win/never_destroyed.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

// The schema given here goes into MFC's own object header; StoreBody writes the number a second
// time in the body, and LoadBody decides by that one.
IMPLEMENT_SERIAL(CSession, CObject, CSession::kSchema)

namespace {

constexpr int kOldestSchema = 5;
constexpr int kReservedInts = 3;

// An archive of a schema we do not know is reported once per schema value, so
// that a writer that keeps publishing it does not flood the log. The set is
// never destroyed: a thread still running at exit may read a session.
void ReportUnknownSchema(int schema)
{
    static std::mutex mutex;
    static win::NeverDestroyed<std::set<int>> reported;
    // The tone sounds on each call and comes before the lock, so threads do not wait for one
    // another's tone. Only the log line is limited to once per value.
    Beep(220, 100);
    const std::lock_guard lock(mutex);
    if (!reported->insert(schema).second)
        return;
    VLog::PrintEx(0, VLog::Warning, "Session archive of unknown schema %d ignored", schema);
}

std::int32_t ReadInt(CArchive& ar)
{
    std::int32_t value = 0;
    ar >> value;
    return value;
}

void ReadFully(CArchive& ar, void* target, UINT size)
{
    // CArchive::Read reports a short read through its return value instead of throwing. Raising
    // the end-of-file exception here makes a truncated record end the load just as a truncated
    // integer does.
    if (ar.Read(target, size) != size)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
}

void StorePriority(CArchive& ar, const CSession::PRIORITY& record)
{
    std::uint8_t bytes[CSession::kPrioritySize];
    CSession::PriorityToBytes(record, bytes);
    ar.Write(bytes, sizeof bytes);
}

CSession::PRIORITY LoadPriority(CArchive& ar)
{
    std::uint8_t bytes[CSession::kPrioritySize];
    ReadFully(ar, bytes, sizeof bytes);
    CSession::PRIORITY record = CSession::NewPriority();
    CSession::PriorityFromBytes(bytes, record);
    return record;
}

void StoreDescriptor(CArchive& ar, const CSession::sAddMainLine& descriptor)
{
    std::uint8_t bytes[CSession::kMainLineDescriptorSize];
    CSession::DescriptorToBytes(descriptor, bytes);
    ar.Write(bytes, sizeof bytes);
}

CSession::sAddMainLine LoadDescriptor(CArchive& ar)
{
    std::uint8_t bytes[CSession::kMainLineDescriptorSize];
    ReadFully(ar, bytes, sizeof bytes);
    CSession::sAddMainLine descriptor = CSession::NewMainLineDescriptor();
    CSession::DescriptorFromBytes(bytes, descriptor);
    return descriptor;
}

// An array argument keeps its array type through the reference, so sizeof covers a whole text
// field and not just a pointer. The cursor is advanced in place, which makes the order of the
// calls the file layout. Numbers go out in the machine's own byte order.
template <class T>
void PutField(std::uint8_t*& out, const T& value)
{
    std::memcpy(out, &value, sizeof value);
    out += sizeof value;
}

template <class T>
void GetField(const std::uint8_t*& in, T& value)
{
    std::memcpy(&value, in, sizeof value);
    in += sizeof value;
}

}  // namespace

// Cuts the text to size - 1 characters and fills the rest with zeros, so the field is terminated
// and holds no leftovers that would reach an archive. With size 8, "ABC" gives 3 characters and 5
// zeros; a text of 10 characters gives 7 and 1 zero. The size must be at least 1.
void CopyToField(char* field, int size, const CString& text)
{
    const int n = std::min(text.GetLength(), size - 1);
    std::memcpy(field, text.GetString(), static_cast<std::size_t>(n));
    std::memset(field + n, 0, static_cast<std::size_t>(size - n));
}

CSession::PRIORITY CSession::NewPriority()
{
    // Zeroes the text field as well, because PriorityToBytes writes it in full, including what
    // follows the terminator.
    PRIORITY record{};
    record.nIndex = -1;
    return record;
}

CSession::sAddMainLine CSession::NewMainLineDescriptor()
{
    return sAddMainLine{};
}

// The records are written field by field in their file layout, so that the
// layout does not depend on how the compiler lays out the structures.
void CSession::PriorityToBytes(const PRIORITY& record, std::uint8_t* bytes)
{
    PutField(bytes, record.nIndex);
    PutField(bytes, record.szPath);
    PutField(bytes, record.nRecNo);
}

void CSession::PriorityFromBytes(const std::uint8_t* bytes, PRIORITY& record)
{
    GetField(bytes, record.nIndex);
    GetField(bytes, record.szPath);
    GetField(bytes, record.nRecNo);
    // The bytes come from an archive and may fill the field without a zero; such a path loses its
    // last character but stays a valid string.
    record.szPath[kPathChars - 1] = '\0';
}

void CSession::DescriptorToBytes(const sAddMainLine& descriptor, std::uint8_t* bytes)
{
    PutField(bytes, descriptor.nKind);
    PutField(bytes, descriptor.szPath);
    PutField(bytes, descriptor.nRecNo);
    PutField(bytes, descriptor.szName);
    PutField(bytes, descriptor.nWingOffset);
    PutField(bytes, descriptor.dWingOffset);
    PutField(bytes, descriptor.reserved1);
    PutField(bytes, descriptor.reserved2);
}

// Must read the fields in exactly the order DescriptorToBytes writes them; their sizes together
// have to match kMainLineDescriptorSize.
void CSession::DescriptorFromBytes(const std::uint8_t* bytes, sAddMainLine& descriptor)
{
    GetField(bytes, descriptor.nKind);
    GetField(bytes, descriptor.szPath);
    GetField(bytes, descriptor.nRecNo);
    GetField(bytes, descriptor.szName);
    GetField(bytes, descriptor.nWingOffset);
    GetField(bytes, descriptor.dWingOffset);
    GetField(bytes, descriptor.reserved1);
    GetField(bytes, descriptor.reserved2);
    descriptor.szPath[kPathChars - 1] = '\0';
    descriptor.szName[sizeof descriptor.szName - 1] = '\0';
}

CSession::CSession()
{
    Reset();
}

CSession::~CSession()
{
    DeleteLines();
}

// RemoveAll drops only the pointers, so the lines are deleted first. Emptying the array afterwards
// makes a second call harmless, as when Reset is followed by the destructor.
void CSession::DeleteLines()
{
    for (INT_PTR i = 0; i < m_Lines.GetSize(); ++i)
        delete m_Lines[i];
    m_Lines.RemoveAll();
}

// Leaves m_nContents untouched, so the choice of groups for a later store survives a reset.
void CSession::Reset()
{
    m_nSchema = kSchema;
    m_nOptions = 0;
    m_nSequenceNr = 1;
    m_nUniqueCounter = 1;
    m_AutoSurvey.SetDefaults();
    m_FixDef.SetDefaults();
    m_ClosureDef.SetDefaults();
    m_ReplayDef.SetDefaults();
    m_TurningTrack = Vyk::TurningTrack::Settings();
    DeleteLines();
    m_Selection.RemoveAll();
    m_LineFiles.RemoveAll();
    m_MruFiles.RemoveAll();
    m_nMaxWingLineOffset = 100;
    m_AddMainLines.RemoveAll();
    // The slot arrays get their full size here, and LoadLineGroup relies on it: it fills existing
    // slots and never grows these arrays.
    m_AddMainLines.SetSize(kMainLineSlots);
    for (INT_PTR i = 0; i < kMainLineSlots; ++i)
        m_AddMainLines[i] = NewMainLineDescriptor();
    m_MainLines.RemoveAll();
    m_MainLines.SetSize(kMainLineSlots);
    m_Terrains.RemoveAll();
    m_Terrains.SetSize(kTerrainSlots);
    m_strUserFormat = "#V";
    m_nPredefinedStorageName = 3;
    m_CurrentLine.Reset();
}

CSession& CSession::operator=(const CSession& other)
{
    // Without this check, Reset would delete the very lines that are about to be copied.
    if (&other == this)
        return *this;
    Reset();
    m_nSchema = other.m_nSchema;
    m_nOptions = other.m_nOptions;
    m_nSequenceNr = other.m_nSequenceNr;
    m_nUniqueCounter = other.m_nUniqueCounter;
    m_strUserFormat = other.m_strUserFormat;
    m_AutoSurvey.Copy(other.m_AutoSurvey);
    m_FixDef = other.m_FixDef;
    m_ClosureDef.Copy(other.m_ClosureDef);
    m_ReplayDef.Copy(other.m_ReplayDef);
    m_TurningTrack = other.m_TurningTrack;
    for (INT_PTR i = 0; i < other.m_Lines.GetSize(); ++i)
    {
        // The copy is deep, so each session deletes its own lines. The unique_ptr frees the new
        // line if TransformLine throws before the array takes it over.
        auto line = std::make_unique<CSurveyLine>(*other.m_Lines[i]);
        TransformLine(*line);
        m_Lines.Add(line.release());
    }
    m_Selection.Copy(other.m_Selection);
    // The pairs are entered one by one into a map that Reset has just emptied, so no old path
    // survives.
    for (const auto* pair = other.m_LineFiles.PGetFirstAssoc(); pair != nullptr;
         pair = other.m_LineFiles.PGetNextAssoc(pair))
        m_LineFiles[pair->key] = pair->value;
    m_MruFiles.Copy(other.m_MruFiles);
    m_AddMainLines.Copy(other.m_AddMainLines);
    m_MainLines.Copy(other.m_MainLines);
    m_Terrains.Copy(other.m_Terrains);
    m_nMaxWingLineOffset = other.m_nMaxWingLineOffset;
    m_nPredefinedStorageName = other.m_nPredefinedStorageName;
    m_pLineTransformation = other.m_pLineTransformation;
    m_CurrentLine = other.m_CurrentLine;
    return *this;
}

// Returns null for an index out of range. The session keeps ownership, so the pointer is dead
// after a reset, a load or an assignment from another session.
CSurveyLine* CSession::GetLine(int i) const
{
    if (i < 0 || i >= m_Lines.GetSize())
        return nullptr;
    return m_Lines[i];
}

void CSession::Serialize(CArchive& ar)
{
    // Cleared first, so that the flag describes this call alone. Only CException is caught below;
    // other exception types pass through to the caller.
    m_bSerializeFailed = false;
    try
    {
        if (ar.IsStoring())
            StoreBody(ar);
        else
            LoadBody(ar);
    }
    catch (CException* e)
    {
        // A load keeps what it read; a store leaves a truncated archive.
        e->Delete();
        m_bSerializeFailed = true;
    }
}

void CSession::StoreBody(CArchive& ar)
{
    // A session loaded from an older schema is written in the current layout, so its number has to
    // move up before it is stored.
    m_nSchema = kSchema;
    ar << static_cast<std::int32_t>(m_nSchema) << static_cast<std::int32_t>(m_nContents);
    if (m_nContents & CONTENTS_OPTIONS)
    {
        ar << static_cast<std::int32_t>(m_nOptions) << static_cast<std::int32_t>(m_nSequenceNr);
        ar << m_strUserFormat;
        m_AutoSurvey.Serialize(ar);
    }
    if (m_nContents & CONTENTS_FIX_CLOSURE)
    {
        m_FixDef.Serialize(ar);
        m_ClosureDef.Serialize(ar);
    }
    if (m_nContents & CONTENTS_LINES)
        StoreLineGroup(ar);
    if (m_nContents & CONTENTS_REPLAY)
        m_ReplayDef.Serialize(ar);
    // Written whatever the mask says, so these values follow directly after the last group
    // present.
    ar << static_cast<std::int32_t>(m_nPredefinedStorageName) << static_cast<std::int32_t>(m_nUniqueCounter);
    // LoadBody reads and drops the same number of integers from schema 7 on. Changing the count
    // would shift everything that follows in existing archives.
    for (int i = 0; i < kReservedInts; ++i)
        ar << std::int32_t{0};
}

// Items written through the wrapper alternate with items written directly to the same archive, so
// LoadLineGroup has to switch between the two at the same points. Each list is preceded by its
// count.
void CSession::StoreLineGroup(CArchive& ar)
{
    Vyk::MFCArchiveWrapper wrapper(ar);
    ar << static_cast<std::int32_t>(m_Lines.GetSize());
    for (INT_PTR i = 0; i < m_Lines.GetSize(); ++i)
        m_Lines[i]->serialize_to(wrapper);
    ar << static_cast<std::int32_t>(m_Selection.GetSize());
    for (INT_PTR i = 0; i < m_Selection.GetSize(); ++i)
        StorePriority(ar, m_Selection[i]);
    ar << static_cast<std::int32_t>(m_LineFiles.GetCount());
    for (const auto* pair = m_LineFiles.PGetFirstAssoc(); pair != nullptr; pair = m_LineFiles.PGetNextAssoc(pair))
        ar << pair->key << pair->value;
    m_MruFiles.Serialize(ar);
    ar << static_cast<std::int32_t>(m_AddMainLines.GetSize());
    for (INT_PTR i = 0; i < m_AddMainLines.GetSize(); ++i)
        StoreDescriptor(ar, m_AddMainLines[i]);
    ar << static_cast<std::int32_t>(m_nMaxWingLineOffset);
    ar << static_cast<std::int32_t>(m_MainLines.GetSize());
    for (INT_PTR i = 0; i < m_MainLines.GetSize(); ++i)
        m_MainLines[i].serialize_to(wrapper);
    ar << static_cast<std::int32_t>(m_Terrains.GetSize());
    for (INT_PTR i = 0; i < m_Terrains.GetSize(); ++i)
        m_Terrains[i].Serialize(ar);
    m_TurningTrack.serialize_to(wrapper);
    m_CurrentLine.serialize_to(wrapper);
}

void CSession::LoadBody(CArchive& ar)
{
    Reset();
    m_nSchema = ReadInt(ar);
    if (m_nSchema < kOldestSchema || m_nSchema > kSchema)
    {
        ReportUnknownSchema(m_nSchema);
        return;
    }
    // The mask read here stays in the session, so a later store writes the same groups unless the
    // mask is changed.
    m_nContents = ReadInt(ar);
    if (m_nContents & CONTENTS_OPTIONS)
    {
        m_nOptions = ReadInt(ar);
        m_nSequenceNr = ReadInt(ar);
        ar >> m_strUserFormat;
        m_AutoSurvey.Serialize(ar);
        // This failure is reported by a flag and not by an exception, so it has to be passed on by
        // hand, and the rest of the archive is left unread.
        if (m_AutoSurvey.LoadFailed())
        {
            m_bSerializeFailed = true;
            return;
        }
    }
    if (m_nContents & CONTENTS_FIX_CLOSURE)
    {
        m_FixDef.Serialize(ar);
        m_ClosureDef.Serialize(ar);
    }
    if (m_nContents & CONTENTS_LINES)
        LoadLineGroup(ar);
    if (m_nContents & CONTENTS_REPLAY)
        m_ReplayDef.Serialize(ar);
    // A schema 5 archive has neither value, so the storage name stays at 3 and the counter at 1
    // from Reset. Schema 6 brings the storage name, schema 7 also the counter and the reserved
    // integers.
    if (m_nSchema >= 6)
        m_nPredefinedStorageName = ReadInt(ar);
    if (m_nSchema >= 7)
    {
        m_nUniqueCounter = ReadInt(ar);
        for (int i = 0; i < kReservedInts; ++i)
            ReadInt(ar);
    }
}

// Counts come from outside: nothing is sized from them up front, every item
// is read before it is kept, so a short archive leaves only complete items.
void CSession::LoadLineGroup(CArchive& ar)
{
    Vyk::MFCArchiveWrapper wrapper(ar);
    // The count is read once, in the loop's initialiser; zero or a negative count reads no items.
    for (int n = ReadInt(ar), i = 0; i < n; ++i)
    {
        // If reading throws, the unique_ptr frees the half-read line, which has not entered
        // m_Lines yet.
        auto line = std::make_unique<CSurveyLine>();
        line->serialize_from(wrapper);
        TransformLine(*line);
        m_Lines.Add(line.release());
    }
    for (int n = ReadInt(ar), i = 0; i < n; ++i)
        m_Selection.Add(LoadPriority(ar));
    for (int n = ReadInt(ar), i = 0; i < n; ++i)
    {
        CString path;
        CTime time;
        ar >> path >> time;
        // If a path occurs twice, the later time replaces the earlier one.
        m_LineFiles[path] = time;
    }
    m_MruFiles.Serialize(ar);
    for (int n = ReadInt(ar), i = 0; i < n; ++i)
    {
        const sAddMainLine descriptor = LoadDescriptor(ar);
        // A record beyond the last slot is still read and then dropped; skipping the read would
        // leave the archive position wrong for everything after it.
        if (i < m_AddMainLines.GetSize())
            m_AddMainLines[i] = descriptor;
    }
    m_nMaxWingLineOffset = ReadInt(ar);
    for (int n = ReadInt(ar), i = 0; i < n; ++i)
    {
        CSurveyLine line;
        line.serialize_from(wrapper);
        if (i < m_MainLines.GetSize())
            m_MainLines[i] = line;
    }
    // Runs once the main lines are in place. Older archives carry no current line, so what this
    // call leaves stands; with the current schema the stored line is read over it below.
    UpdateCurrentLine();
    for (int n = ReadInt(ar), i = 0; i < n; ++i)
        m_Terrains.GetAt(i).Serialize(ar);  // an eleventh terrain ends the load
    // Only the current schema has these two at the end of the group; reading them from an older
    // archive would consume the data that follows.
    if (m_nSchema == kSchema)
    {
        m_TurningTrack.serialize_from(wrapper);
        m_CurrentLine.serialize_from(wrapper);
    }
}
