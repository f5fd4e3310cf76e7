/*
 * Passes whole sessions through the shared session buffer: WriteSession archives a CSession into
 * it, and ReadSession loads it through a second SessionBuffer, once even in another process.
 * ReadSession reports two things, whether the publication could be read and, through its flag,
 * whether it was a new one. The flag often starts with the opposite of the expected value, so that
 * a call which fails to set it is noticed.
 */
#include "ipc/suite/session_buffer_io.h"

#include "ipc/tests/ipc_test_support.h"

#include <gtest/gtest.h>

namespace {

using SessionBufferIoTest = Vyk::testing::FreshNamespace;

// The readers compare these values with literals of their own, so a change here needs the same
// change in the tests below.
void FillSession(CSession& session)
{
    session.m_nSequenceNr = 21;
    session.m_strUserFormat = "#L";
    session.m_nUniqueCounter = 7;
    CSurveyLine line("C:\\lines\\a.zkf", "L1", CSurveyLine::KIND_LINE, 5, Vyk::color{0, 0, 0, 1});
    line.SetSingleSection(0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    session.AddLine(line, 0);
    session.m_MruFiles.Add("C:\\old.zkf");
}

}  // namespace

TEST_F(SessionBufferIoTest, SessionWrittenByOneProcessIsReadByAnother)
{
    CSession written;
    FillSession(written);
    SessionBuffer owner;
    ASSERT_EQ(WriteSession(owner, written), 1);
    EXPECT_EQ(written.m_nContents, CSession::CONTENTS_ALL);

    // The child reports through its exit code, as a failed expectation there would not reach the
    // parent: 1 means no new session was read, 2 that a field differs, 3 that a repeated read was
    // not a no-op.
    const pid_t child = Vyk::testing::Fork([&] {
        SessionBuffer reader;
        CSession read;
        bool changed = false;
        if (!ReadSession(reader, read, &changed) || !changed)
            return 1;
        const bool equal = read.m_nSequenceNr == 21 && read.m_strUserFormat == "#L" &&
                           read.m_nUniqueCounter == 7 && read.GetLineCount() == 1 &&
                           *read.GetLine(0) == *written.GetLine(0) && read.GetSelectionCount() == 1 &&
                           read.GetActiveLine() == read.GetLine(0) && read.m_MruFiles.GetSize() == 1;
        if (!equal)
            return 2;
        // Nothing new: the session is left alone.
        read.m_nSequenceNr = 99;
        if (!ReadSession(reader, read, &changed) || changed || read.m_nSequenceNr != 99)
            return 3;
        return 0;
    });
    EXPECT_EQ(Vyk::testing::Join(child), 0);
}

TEST_F(SessionBufferIoTest, ReaderWithoutPublicationReadsNothing)
{
    SessionBuffer reader;
    CSession session;
    bool changed = true;
    EXPECT_FALSE(ReadSession(reader, session, &changed));
    EXPECT_FALSE(changed);
}

// A published session whose archive fails part-way (here a fix definition
// of an unknown schema) is no new session: before, the reader said it had
// read one.
TEST_F(SessionBufferIoTest, SessionThatFailsToLoadIsNoNewSession)
{
    const std::int32_t archive[] = {CSession::kSchema, CSession::CONTENTS_FIX_CLOSURE, 2};
    SessionBuffer owner;
    ASSERT_TRUE(owner.WriteBytes(archive, sizeof archive));

    SessionBuffer reader;
    CSession session;
    bool changed = true;
    EXPECT_FALSE(ReadSession(reader, session, &changed));
    EXPECT_FALSE(changed);
    // The same publication is not taken up again.
    EXPECT_TRUE(ReadSession(reader, session, &changed));
    EXPECT_FALSE(changed);

    CSession good;
    FillSession(good);
    // The failed publication must not block the reader: the same reader object takes up the next
    // one as new.
    ASSERT_EQ(WriteSession(owner, good), 1);
    EXPECT_TRUE(ReadSession(reader, session, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(session.m_nSequenceNr, 21);
}
