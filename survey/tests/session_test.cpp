/*
 * Checks how a survey session is stored, loaded and copied, and how its list of selected lines is
 * ordered and repaired. Archive tests either send a filled session through the store and load
 * helpers or write the bytes by hand, which gives them old schemas, surplus counts and cut-off
 * data. Small straight lines and points go into the session's list by pointer, and selection
 * entries refer to that list by index, so a line must be added before it is selected. Most
 * selection results are compared as names looked up through those indices.
 */
#include "survey/session.h"

#include "core/byte_vector_archive.h"
#include "core/mfc_archive_wrapper.h"
#include "platform/mfc/cexception.h"
#include "platform/mfc/cmemfile.h"
#include "platform/mfc/tests/archive_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

CSurveyLine MakeLine(const char* path, const char* name, int id, double sx, double sy, double ex, double ey)
{
    CSurveyLine line(path, name, CSurveyLine::KIND_LINE, id, Vyk::color{0, 0, 0, 1});
    // The two arguments after the end point are the KP range. Both are 0, so the line has no range
    // of its own and KP follows the running distance: a line from (0,0) to (100,0) runs from KP 0
    // to KP 100.
    line.SetSingleSection(sx, sy, 0, ex, ey, 0, 0, 0, 0, 0, 0, 0, 0);
    return line;
}

CSurveyLine MakePoint(const char* path, const char* name, int id, double x, double y)
{
    CSurveyLine line(path, name, CSurveyLine::KIND_POINT, id, Vyk::color{0, 0, 0, 1});
    line.SetPoint(x, y, 0, 0, 0);
    return line;
}

// Adds a line as a loaded, unselected line.
void AddLine(CSession& session, const CSurveyLine& line)
{
    // The list holds raw pointers, so each entry needs its own heap object. A test that takes an
    // entry out by hand must delete it as well.
    auto* copy = new CSurveyLine(line);
    // The session's accessors read this flag as "selected". Clearing it on the copy leaves
    // selection to the session's own methods, whatever flags the source line carried.
    copy->flags &= ~static_cast<std::uint32_t>(CSurveyLine::FLAG_ENABLED);
    session.m_Lines.Add(copy);
}

Bytes Store(CSession& session)
{
    return archive_test::StoreOf(session);
}

void Load(CSession& session, const Bytes& bytes)
{
    // Asks for every group, though an archive may hold fewer: the second integer of the stream
    // says which groups follow. Hand-written archives with a mask of 0, or with just lines and
    // replay, load through here too.
    session.m_nContents = CSession::CONTENTS_ALL;
    archive_test::LoadFrom(bytes, session);
}

// Writes an archive by hand, to give the loader counts a session never writes.
template <class Body>
Bytes WriteArchive(Body body)
{
    return archive_test::Store(body);
}

std::vector<std::uint8_t> TurningTrackBytes(const Vyk::TurningTrack::Settings& settings)
{
    // Comparing serialized bytes covers each setting that serialize_to writes, without listing the
    // members here. A setting it does not write would go unnoticed.
    std::vector<std::uint8_t> bytes;
    Vyk::ByteVectorArchive archive(bytes);
    settings.serialize_to(archive);
    return bytes;
}

std::vector<CString> SelectionNames(CSession& session)
{
    std::vector<CString> names;
    // Names come from nIndex, not from the path or record number in the entry. A stale index
    // therefore shows up as a wrong name, and the index must be valid because the returned pointer
    // is used unchecked.
    for (int r = 0; r < session.GetSelectionCount(); ++r)
        names.push_back(session.GetLine(session.m_Selection[r].nIndex)->name.c_str());
    return names;
}

// MFC exceptions are thrown as pointers and must be released with Delete, which a plain
// EXPECT_THROW would not do. Exceptions of other types pass through to the test framework.
template <class Call>
bool ThrowsInvalidArgument(Call call)
{
    try
    {
        call();
    }
    catch (CInvalidArgException* e)
    {
        e->Delete();
        return true;
    }
    return false;
}

// Four lines A..D of one file, selected in that order.
class SelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i)
        {
            // Line i has record number i + 1 and runs due east at y = 100 * i, so list index,
            // record number and position can be told apart: C is index 2, number 3, y 200. The
            // shared direction gives a bearing of 90 degrees.
            AddLine(m_session, MakeLine("C:\\lines\\plan.zkf", names[i], i + 1, 0, 100.0 * i, 1000, 100.0 * i));
            m_session.SelectLineByIndex(i, false);
        }
    }

    CSession m_session;
};

}  // namespace

// Gives members distinctive values, stores the session and compares a fresh one after loading. A
// member added to the archive should get a value here that differs from its default, otherwise a
// lost field would look the same as a kept one.
TEST(SessionArchive, RoundTripKeepsEveryMember)
{
    CSession session;
    session.m_nContents = CSession::CONTENTS_ALL;
    session.m_nOptions = 0x12345 | CSession::OPTION_FLS_RAW;
    session.m_nSequenceNr = 17;
    session.m_strUserFormat = "#L_#V";
    session.m_AutoSurvey.Type = 3;
    session.m_FixDef.Increment = 5;
    session.m_ClosureDef.StartClsFix = 11;
    session.m_ReplayDef.Mode = 2;
    session.m_TurningTrack.MinRadius = 123.5;
    session.m_TurningTrack.NameSpecifier = "turn";
    AddLine(session, MakeLine("C:\\lines\\a.zkf", "L1", 3, 0, 0, 100, 0));
    AddLine(session, MakeLine("C:\\lines\\b.pro", "L2", 4, 0, 0, 0, 100));
    session.SelectLineByIndex(1, false);
    session.m_LineFiles["C:\\lines\\a.zkf"] = CTime(1700000000);
    session.m_LineFiles["C:\\lines\\b.pro"] = CTime(1700000100);
    session.m_MruFiles.Add("C:\\old.zkf");
    CSession::sAddMainLine descriptor = CSession::NewMainLineDescriptor();
    descriptor.nKind = 1;
    CopyToField(descriptor.szPath, CSession::kPathChars, "C:\\lines\\a.zkf");
    descriptor.nRecNo = 3;
    descriptor.nWingOffset = 1;
    descriptor.dWingOffset = -12.25;
    // Reserved bytes are set to non-zero values at one position in each array, to show that they
    // are carried through and not cleared on the way.
    descriptor.reserved1[3] = 7;
    descriptor.reserved2[7] = 9;
    session.SetMainLineDescriptor(2, descriptor);
    session.m_nMaxWingLineOffset = 250;
    session.GetTerrain(4).m_nType = 2;
    session.GetTerrain(4).m_strFileName = "model.dtm";
    session.GetTerrain(4).m_dManual = 1.5;
    session.m_nPredefinedStorageName = 1;
    session.m_nUniqueCounter = 99;
    session.m_CurrentLine = MakeLine("C:\\lines\\b.pro", "L2", 4, 0, 0, 0, 100);
    session.UpdateCurrentLine();

    const Bytes bytes = Store(session);
    ASSERT_FALSE(session.SerializeFailed());
    // Guards the iterator arithmetic on the next line, since end() - 12 is undefined for a shorter
    // vector. The 12 bytes are three 32-bit zeros closing the archive.
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(std::vector<BYTE>(bytes.end() - 12, bytes.end()), std::vector<BYTE>(12, 0)) << "reserved ints";

    CSession loaded;
    Load(loaded, bytes);
    EXPECT_FALSE(loaded.SerializeFailed());
    EXPECT_EQ(loaded.m_nSchema, 8);
    EXPECT_EQ(loaded.m_nOptions, session.m_nOptions);
    EXPECT_EQ(loaded.m_nSequenceNr, 17);
    EXPECT_EQ(loaded.m_strUserFormat, "#L_#V");
    EXPECT_EQ(loaded.m_AutoSurvey.Type, 3);
    EXPECT_FALSE(loaded.m_FixDef != session.m_FixDef);
    EXPECT_FALSE(loaded.m_ClosureDef != session.m_ClosureDef);
    EXPECT_FALSE(loaded.m_ReplayDef != session.m_ReplayDef);
    EXPECT_EQ(TurningTrackBytes(loaded.m_TurningTrack), TurningTrackBytes(session.m_TurningTrack));
    ASSERT_EQ(loaded.GetLineCount(), 2);
    for (int l = 0; l < 2; ++l)
        EXPECT_EQ(*loaded.GetLine(l), *session.GetLine(l));
    ASSERT_EQ(loaded.GetSelectionCount(), 1);
    // memcmp compares the whole entry, including path characters after the terminator and any
    // padding, so the loader has to restore it as a block and not just field by field.
    EXPECT_EQ(std::memcmp(&loaded.m_Selection[0], &session.m_Selection[0], sizeof(CSession::PRIORITY)), 0);
    EXPECT_EQ(loaded.m_LineFiles.GetCount(), 2);
    CTime time;
    ASSERT_TRUE(loaded.m_LineFiles.Lookup("C:\\lines\\b.pro", time));
    EXPECT_EQ(time.GetTime(), 1700000100);
    ASSERT_EQ(loaded.m_MruFiles.GetSize(), 1);
    EXPECT_EQ(loaded.m_MruFiles[0], "C:\\old.zkf");
    const CSession::sAddMainLine& kept = loaded.GetMainLineDescriptor(2);
    EXPECT_EQ(kept.nRecNo, 3);
    EXPECT_EQ(kept.dWingOffset, -12.25);
    EXPECT_EQ(kept.reserved1[3], 7);
    EXPECT_EQ(kept.reserved2[7], 9);
    EXPECT_EQ(loaded.m_nMaxWingLineOffset, 250);
    EXPECT_EQ(loaded.m_MainLines[2], *session.GetLine(0)) << "main lines are rebuilt from their descriptors";
    // Slot 4 was changed and the others were left at their defaults, so this also catches a
    // terrain that lands in the wrong slot.
    for (int t = 0; t < CSession::kTerrainSlots; ++t)
        EXPECT_EQ(loaded.GetTerrain(t), session.GetTerrain(t));
    EXPECT_EQ(loaded.m_nPredefinedStorageName, 1);
    EXPECT_EQ(loaded.m_nUniqueCounter, 99);
    EXPECT_EQ(loaded.m_CurrentLine, session.m_CurrentLine);
}

// Fixes byte positions in the stored descriptor: the kind at 0 and the wing offset at 284. As 284
// is not a multiple of 8, a struct with 8-byte aligned doubles could not have the field there, so
// the descriptor cannot simply be copied as memory. The memcpy calls read the values without
// needing alignment.
TEST(SessionArchive, DescriptorLayoutIsFieldByField)
{
    CSession::sAddMainLine descriptor = CSession::NewMainLineDescriptor();
    descriptor.nKind = 2;
    descriptor.nWingOffset = 1;
    descriptor.dWingOffset = 2.5;
    std::uint8_t bytes[CSession::kMainLineDescriptorSize];
    CSession::DescriptorToBytes(descriptor, bytes);
    double offset = 0;
    std::memcpy(&offset, bytes + 284, sizeof offset);
    EXPECT_EQ(offset, 2.5);
    std::int32_t kind = 0;
    std::memcpy(&kind, bytes, sizeof kind);
    EXPECT_EQ(kind, 2);
}

TEST(SessionArchive, NoContentsCarriesOnlyTheTail)
{
    CSession session;
    session.m_nContents = 0;
    session.m_nPredefinedStorageName = 2;
    session.m_nUniqueCounter = 5;
    // This line must leave no trace in the archive, because the contents mask is 0.
    AddLine(session, MakeLine("a.zkf", "L", 1, 0, 0, 10, 0));
    const Bytes bytes = Store(session);
    // Seven 32-bit integers: schema, contents mask, storage name scheme, unique counter and three
    // reserved zeros, 28 bytes in all.
    EXPECT_EQ(bytes.size(), 7u * 4u);

    CSession loaded;
    // CMemFile works directly on the vector's buffer. The const_cast is acceptable because the
    // archive is opened for loading and just reads, and the vector must outlive the file.
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    loaded.Serialize(ar);
    EXPECT_EQ(loaded.GetLineCount(), 0);
    EXPECT_EQ(loaded.m_nPredefinedStorageName, 2);
    EXPECT_EQ(loaded.m_nUniqueCounter, 5);
}

TEST(SessionArchive, OlderSchemasLackTheLaterFields)
{
    struct Case
    {
        int schema;
        int scheme;
        int counter;
    };
    // Each archive carries 2 and 6 in the tail, and the schema decides how much of it is used.
    // Schema 5 takes neither value and keeps the defaults 3 and 1, schema 6 takes the 2 but keeps
    // counter 1, and schema 7 takes both.
    for (const Case c : {Case{5, 3, 1}, Case{6, 2, 1}, Case{7, 2, 6}})
    {
        const Bytes bytes = WriteArchive([&](CArchive& ar) {
            ar << std::int32_t{c.schema} << std::int32_t{0} << std::int32_t{2} << std::int32_t{6};
            for (int i = 0; i < 3; ++i)
                ar << std::int32_t{0};
        });
        CSession loaded;
        Load(loaded, bytes);
        EXPECT_EQ(loaded.m_nSchema, c.schema);
        EXPECT_EQ(loaded.m_nPredefinedStorageName, c.scheme) << c.schema;
        EXPECT_EQ(loaded.m_nUniqueCounter, c.counter) << c.schema;
    }
}

TEST(SessionArchive, UnknownSchemaLeavesTheSessionReset)
{
    // These are the numbers just outside the accepted range of 5 to 8.
    for (const std::int32_t schema : {4, 9})
    {
        const Bytes bytes = WriteArchive([&](CArchive& ar) {
            ar << schema << std::int32_t{2} << std::int32_t{64} << std::int32_t{3};
        });
        CSession loaded;
        // A value other than the default 1 separates a real reset from a loader that merely
        // returns early. The schema member still reports the number that was read, while the 64
        // and the 3 in the archive must not reach the session.
        loaded.m_nSequenceNr = 40;
        EXPECT_NO_THROW(Load(loaded, bytes));
        EXPECT_EQ(loaded.m_nSchema, schema);
        EXPECT_EQ(loaded.m_nOptions, 0);
        EXPECT_EQ(loaded.m_nSequenceNr, 1);
    }
}

// The line group of a schema-8 archive with the given numbers of descriptors,
// main lines and terrains, followed by the replay definition and the tail.
Bytes LineGroupArchive(int descriptors, int mainLines, int terrains)
{
    // Writes the fields in the order the loader expects. A group missing or out of place would
    // shift everything behind it, so later values such as the replay mode and the counter show
    // whether the loader kept its position.
    return WriteArchive([&](CArchive& ar) {
        Vyk::MFCArchiveWrapper wrapper(ar);
        ar << std::int32_t{8} << std::int32_t{CSession::CONTENTS_LINES | CSession::CONTENTS_REPLAY};
        ar << std::int32_t{0} << std::int32_t{0} << std::int32_t{0};
        // WriteCount is the MFC collection format, which stores a small count in 16 bits.
        // Streaming a 32-bit zero here would put the rest of the archive two bytes out of step.
        ar.WriteCount(0);
        ar << std::int32_t{descriptors};
        for (int i = 0; i < descriptors; ++i)
        {
            CSession::sAddMainLine descriptor = CSession::NewMainLineDescriptor();
            // The offset equals the position, so a test can tell which descriptors were kept. The
            // terrains use m_dManual in the same way.
            descriptor.dWingOffset = i;
            std::uint8_t bytes[CSession::kMainLineDescriptorSize];
            CSession::DescriptorToBytes(descriptor, bytes);
            ar.Write(bytes, sizeof bytes);
        }
        // The maximum wing line offset lies between the descriptors and the main lines, so it
        // reads back as 77 just when all descriptors have been consumed.
        ar << std::int32_t{77};
        ar << std::int32_t{mainLines};
        for (int i = 0; i < mainLines; ++i)
            MakeLine("x.zkf", "M", i + 1, 0, 0, 10, 0).serialize_to(wrapper);
        ar << std::int32_t{terrains};
        for (int i = 0; i < terrains; ++i)
        {
            CTerrainDef terrain;
            terrain.m_nType = 1;
            terrain.m_dManual = i;
            terrain.Serialize(ar);
        }
        Vyk::TurningTrack::Settings().serialize_to(wrapper);
        CSurveyLine().serialize_to(wrapper);
        CReplayDef replay;
        // Mode 1 differs from the default 0, as do the tail's 1 and 42 from their defaults 3 and
        // 1. A load that stops early is therefore visible.
        replay.Mode = 1;
        replay.Serialize(ar);
        ar << std::int32_t{1} << std::int32_t{42} << std::int32_t{0} << std::int32_t{0} << std::int32_t{0};
    });
}

TEST(SessionArchive, ExtraDescriptorsAndMainLinesAreDropped)
{
    CSession loaded;
    // Two entries more than the ten slots in both lists. The surplus has to be read and thrown
    // away, not skipped over, or the 77, the terrains and the tail would be read from the wrong
    // position. Offset 9 in slot 9 shows that the first ten are the ones kept.
    Load(loaded, LineGroupArchive(12, 12, 10));
    EXPECT_FALSE(loaded.SerializeFailed());
    EXPECT_EQ(loaded.m_AddMainLines.GetSize(), 10);
    EXPECT_EQ(loaded.m_MainLines.GetSize(), 10);
    EXPECT_EQ(loaded.GetMainLineDescriptor(9).dWingOffset, 9.0);
    EXPECT_EQ(loaded.m_nMaxWingLineOffset, 77);
    EXPECT_EQ(loaded.GetTerrain(9).m_dManual, 9.0);
    EXPECT_EQ(loaded.m_ReplayDef.Mode, 1);
    EXPECT_EQ(loaded.m_nPredefinedStorageName, 1);
    EXPECT_EQ(loaded.m_nUniqueCounter, 42);
}

TEST(SessionArchive, ElevenTerrainsEndTheLoad)
{
    CSession loaded;
    // Surplus terrains, unlike surplus descriptors, are treated as a failure. The first ten stay
    // loaded, but reading stops before the replay definition and the tail, so those keep their
    // defaults 0, 3 and 1.
    Load(loaded, LineGroupArchive(10, 10, 11));
    EXPECT_TRUE(loaded.SerializeFailed());
    EXPECT_EQ(loaded.GetTerrain(9).m_dManual, 9.0);
    EXPECT_EQ(loaded.m_ReplayDef.Mode, 0);
    EXPECT_EQ(loaded.m_nPredefinedStorageName, 3);
    EXPECT_EQ(loaded.m_nUniqueCounter, 1);
}

TEST(SessionArchive, TruncatedArchiveKeepsOnlyCompleteLines)
{
    auto withLines = [](int n) {
        CSession session;
        session.m_nContents = CSession::CONTENTS_LINES;
        for (int i = 0; i < n; ++i)
            AddLine(session, MakeLine("a.zkf", "L", i + 1, 0, 0, 10.0 + i, 0));
        return Store(session);
    };
    Bytes bytes = withLines(3);
    // The difference between archives of three and two lines is the size of one line. This holds
    // because the lines differ just in numbers of fixed width, while path and name have the same
    // length.
    const std::size_t lineBytes = bytes.size() - withLines(2).size();
    // The first 12 bytes are schema, contents mask and line count. The count still says 3, so the
    // loader starts on the third line and runs out of data halfway through.
    bytes.resize(12 + 2 * lineBytes + lineBytes / 2);  // into the third line

    CSession loaded;
    Load(loaded, bytes);
    EXPECT_TRUE(loaded.SerializeFailed());
    ASSERT_EQ(loaded.GetLineCount(), 2);
    // The line that broke off must not leave an empty pointer in the list, since other code uses
    // entries without checking.
    for (int l = 0; l < 2; ++l)
        EXPECT_NE(loaded.GetLine(l), nullptr);
}

TEST(SessionCopy, CopiesMembersButKeepsContents)
{
    CSession source;
    source.m_nContents = 3;
    source.m_nSequenceNr = 8;
    AddLine(source, MakeLine("a.zkf", "L", 1, 0, 0, 10, 0));
    source.SelectLineByIndex(0, false);
    CSession target;
    // The two masks differ so that the test can see the target keep its own 12 while the other
    // members are taken over.
    target.m_nContents = 12;
    target = source;
    EXPECT_EQ(target.m_nContents, 12);
    EXPECT_EQ(target.m_nSequenceNr, 8);
    ASSERT_EQ(target.GetLineCount(), 1);
    // Different pointers with equal content prove a deep copy. The active line must likewise be
    // the target's own object, or it would dangle once the source is destroyed.
    EXPECT_NE(target.GetLine(0), source.GetLine(0));
    EXPECT_EQ(*target.GetLine(0), *source.GetLine(0));
    EXPECT_EQ(target.GetActiveLine(), target.GetLine(0));
    // Self-assignment through a reference. An operator that emptied its list before copying would
    // lose the line here.
    const CSession& same = target;
    target = same;
    EXPECT_EQ(target.GetLineCount(), 1);
}

TEST_F(SelectionTest, SelectLineRotatesOrSwaps)
{
    CSession swapped;
    swapped = m_session;
    // Path matching ignores case. With true the list is rotated until the line is in front, A B C
    // D to C D A B; with false just the first entry and the match change places, giving C B A D.
    EXPECT_EQ(m_session.SelectLine("c:\\LINES\\plan.zkf", 3, true), 1);
    EXPECT_EQ(SelectionNames(m_session), (std::vector<CString>{"C", "D", "A", "B"}));
    EXPECT_EQ(swapped.SelectLine("C:\\lines\\plan.zkf", 3, false), 1);
    EXPECT_EQ(SelectionNames(swapped), (std::vector<CString>{"C", "B", "A", "D"}));
    EXPECT_EQ(m_session.SelectLine("C:\\lines\\plan.zkf", 99, true), 0);
}

TEST_F(SelectionTest, CycleSelection)
{
    m_session.DeselectLineByIndex(3);
    EXPECT_EQ(m_session.CycleSelection(true), 1);
    EXPECT_EQ(SelectionNames(m_session), (std::vector<CString>{"B", "C", "A"}));
    // Two steps back from B C A pass through A B C and end at C A B, so the last entry moves to
    // the front each time.
    m_session.CycleSelection(false);
    m_session.CycleSelection(false);
    EXPECT_EQ(SelectionNames(m_session), (std::vector<CString>{"C", "A", "B"}));
    m_session.m_AutoSurvey.NextLineSelType = 2;
    EXPECT_EQ(m_session.CycleSelection(true), 0);
}

TEST_F(SelectionTest, SwapAndRotateRejectIndicesOutsideTheList)
{
    EXPECT_TRUE(ThrowsInvalidArgument([&] { m_session.SwapSelection(0, 4); }));
    EXPECT_TRUE(ThrowsInvalidArgument([&] { m_session.RotateSelection(5); }));
    // A negative step is allowed and brings the last entry to the front.
    m_session.RotateSelection(-1);
    EXPECT_EQ(SelectionNames(m_session), (std::vector<CString>{"D", "A", "B", "C"}));
}

TEST_F(SelectionTest, UpdateSelectionDropsDuplicatesAndRepairsIndices)
{
    CSession::PRIORITY duplicate = m_session.GetSelection(1);
    // The copy of B differs just in letter case, so it counts as the same line and must be
    // dropped.
    CopyToField(duplicate.szPath, CSession::kPathChars, "c:\\LINES\\PLAN.ZKF");
    m_session.m_Selection.Add(duplicate);
    // After C is removed, three lines remain and index 3 points past the end. Entry A can be saved
    // just by looking up its path and record number, and D's index has to move from 3 to 2.
    m_session.m_Selection[0].nIndex = 3;  // stale
    delete m_session.m_Lines[2];
    m_session.m_Lines.RemoveAt(2);  // line C goes
    m_session.UpdateSelection();
    EXPECT_EQ(SelectionNames(m_session), (std::vector<CString>{"A", "B", "D"}));
    EXPECT_EQ(m_session.m_Selection[0].nIndex, 0);
}

TEST_F(SelectionTest, AccessorsCheckTheSelectedFlag)
{
    EXPECT_EQ(m_session.GetActiveLineName(), "A");
    EXPECT_EQ(m_session.GetSecondSelectedLine(), m_session.GetLine(1));
    EXPECT_EQ(m_session.GetLastSelectedLine(), m_session.GetLine(3));
    EXPECT_NEAR(m_session.GetActiveLineBearing(), 90.0, 1e-9);
    // The selection entry stays in place, but without the flag the line no longer counts as
    // selected. The accessors then answer with a null pointer, "Noname" and -1.
    m_session.GetLine(0)->flags &= ~static_cast<std::uint32_t>(CSurveyLine::FLAG_ENABLED);
    EXPECT_EQ(m_session.GetActiveLine(), nullptr);
    EXPECT_EQ(m_session.GetActiveLineName(), "Noname");
    EXPECT_EQ(m_session.GetActiveLineKind(), -1);
    m_session.DeselectAll();
    EXPECT_EQ(m_session.GetSelection(0).nIndex, -1);
    // When the current line has the same path and record number as the selected entry,
    // GetActiveLine returns that separate copy instead of the object in the list.
    m_session.m_CurrentLine = *m_session.GetLine(1);
    m_session.SelectLineById(2, "C:\\lines\\plan.zkf", true);
    EXPECT_EQ(m_session.GetActiveLine(), &m_session.m_CurrentLine);
}

TEST(SessionSort, NumberInNameOrder)
{
    CSession session;
    const char* names[] = {"L10", "L2", "Line", "-5 A"};
    for (int i = 0; i < 4; ++i)
    {
        AddLine(session, MakeLine("a.zkf", names[i], i + 1, 0, 0, 10, 0));
        session.SelectLineByIndex(i, false);
    }
    // Mode 3 sorts by the number in the name: -5, 2, 10, and the largest float for "Line", which
    // has none and so goes last. Mode 0 below sorts as text in descending order, where "L2" comes
    // before "L10".
    session.SortSelection(3, true);
    EXPECT_EQ(SelectionNames(session), (std::vector<CString>{"-5 A", "L2", "L10", "Line"}));
    session.SortSelection(0, false);
    EXPECT_EQ(SelectionNames(session), (std::vector<CString>{"Line", "L2", "L10", "-5 A"}));
    EXPECT_EQ(CSession::NumberInName("7"), 7.0);
    // A minus sign without a digit after it is not a number.
    EXPECT_EQ(CSession::NumberInName("a-b"), 3.4028235e38);
}

TEST(SessionBearings, AlternatingDirections)
{
    struct Case
    {
        double secondBearing;
        bool withPoint;
        int expected;
    };
    // The first line has bearing 90, so 270 is its exact opposite and gives 0, while 91 does not
    // alternate. A selected point changes the result in both situations, which is why all four
    // combinations are listed.
    for (const Case c : {Case{270, false, 0}, Case{91, false, 42297}, Case{91, true, 42298}, Case{270, true, 42299}})
    {
        CSession session;
        AddLine(session, MakeLine("a.zkf", "East", 1, 0, 0, 100, 0));
        const double radians = c.secondBearing * 0.017453292519943295;
        // Bearings run clockwise from north, so the sine gives the easting and the cosine the
        // northing: 270 degrees ends at about (-100, 0).
        AddLine(session, MakeLine("a.zkf", "Next", 2, 0, 0, 100 * std::sin(radians), 100 * std::cos(radians)));
        if (c.withPoint)
            AddLine(session, MakePoint("a.zkf", "P", 3, 5, 5));
        session.SelectAll();
        EXPECT_EQ(session.CheckSelectionBearings(), c.expected) << c.secondBearing << " " << c.withPoint;
    }
}

TEST(SessionSelectClosest, LaterOfEqualDistancesWins)
{
    CSession session;
    AddLine(session, MakeLine("a.zkf", "Far", 1, 0, 100, 100, 100));
    AddLine(session, MakeLine("a.zkf", "Below", 2, 0, -10, 100, -10));
    AddLine(session, MakeLine("a.zkf", "Above", 3, 0, 10, 100, 10));
    session.SelectAll();
    // From (50, 0) the distances are 100, 10 and 10. "Above" was selected after "Below", so the
    // tie goes to it and it moves to the front.
    EXPECT_EQ(session.SelectClosestLine(50, 0), 1);
    EXPECT_EQ(SelectionNames(session)[0], "Above");
}

TEST(SessionAutoReverse, ByHeading)
{
    CSession session;
    AddLine(session, MakeLine("a.zkf", "East", 1, 0, 0, 100, 0));
    session.SelectAll();
    session.m_AutoSurvey.LineBearingType = 1;
    EXPECT_EQ(session.AutoReverseActiveLine(0, 0, -999.9), 0);
    // The line bears 90. Heading 120 is 30 degrees off and leaves it alone, whereas 190 is 100
    // degrees off, nearer to the opposite direction 270, so the line is reversed.
    EXPECT_EQ(session.AutoReverseActiveLine(0, 0, 120), 0);
    EXPECT_EQ(session.AutoReverseActiveLine(0, 0, 190), 1);
    EXPECT_NE(session.GetLine(0)->flags & CSurveyLine::FLAG_REVERSED, 0u);
}
