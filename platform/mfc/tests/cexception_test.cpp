/*
 * Checks how the exception classes are thrown, identified, described and freed. The AfxThrow
 * helpers throw pointers, so whoever catches one must call Delete once it is done with the object.
 * Runtime class checks tell the kinds apart behind a CException pointer, and further tests cover
 * the message buffer and the mapping from errno values to file causes.
 */
#include "platform/mfc/cexception.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(CException, ThrownAsPointersAndCaughtAsTheBase)
{
    struct Case
    {
        // Lambdas without captures convert to this plain function pointer.
        void (*thrower)();
        const CRuntimeClass* pClass;
    };
    const Case cases[] = {
        {[] { AfxThrowArchiveException(CArchiveException::badSchema, "File x: (CFixDef class)"); },
         RUNTIME_CLASS(CArchiveException)},
        {[] { AfxThrowFileException(CFileException::diskFull, 28, "a.bin"); }, RUNTIME_CLASS(CFileException)},
        {[] { AfxThrowMemoryException(); }, RUNTIME_CLASS(CMemoryException)},
        {[] { AfxThrowInvalidArgException(); }, RUNTIME_CLASS(CInvalidArgException)},
    };
    for (const Case& c : cases)
    {
        // Without the flag, a helper that returned normally would skip all the checks in the
        // handler and still pass.
        bool caught = false;
        try
        {
            c.thrower();
        }
        catch (CException* e)
        {
            caught = true;
            EXPECT_TRUE(e->IsKindOf(c.pClass)) << c.pClass->m_lpszClassName;
            EXPECT_FALSE(e->GetErrorMessage().IsEmpty());
            e->Delete();  // the sanitizer reports a leak if this does not free it
        }
        EXPECT_TRUE(caught);
    }
}

TEST(CException, ArchiveExceptionKeepsCauseAndText)
{
    try
    {
        AfxThrowArchiveException(CArchiveException::badSchema, "File x: (CFixDef class)");
    }
    catch (CArchiveException* e)
    {
        // The literal 7 pins the numeric value of badSchema, not just its name.
        EXPECT_EQ(e->m_cause, 7);
        EXPECT_EQ(e->m_strFileName, "File x: (CFixDef class)");
        EXPECT_NE(e->GetErrorMessage().Find("File x: (CFixDef class)"), -1);
        e->Delete();
    }
}

TEST(CException, GetErrorMessageIntoABuffer)
{
    CFileException e(CFileException::fileNotFound, 2, "missing.txt");
    // Room for seven characters and the terminator, so the message has to be cut.
    char buf[8];
    UINT help = 99;
    EXPECT_TRUE(e.GetErrorMessage(buf, sizeof buf, &help));
    EXPECT_EQ(std::strlen(buf), 7u) << "cut to the buffer";
    EXPECT_EQ(help, 0u);
    // Size 0 leaves no room even for a terminator, so the call must report failure.
    EXPECT_FALSE(e.GetErrorMessage(buf, 0));
    e.Delete();  // not built with new: Delete must leave it alone
}

TEST(CFileException, CausesForOsErrors)
{
    EXPECT_EQ(CFileException::OsErrorToException(0), CFileException::none);
    EXPECT_EQ(CFileException::OsErrorToException(ENOENT), CFileException::fileNotFound);
    EXPECT_EQ(CFileException::OsErrorToException(EACCES), CFileException::accessDenied);
    EXPECT_EQ(CFileException::OsErrorToException(ENOSPC), CFileException::diskFull);
    EXPECT_EQ(CFileException::OsErrorToException(EMFILE), CFileException::tooManyOpenFiles);
    // EXDEV stands for errors without a cause of their own, which fall back to genericException.
    EXPECT_EQ(CFileException::OsErrorToException(EXDEV), CFileException::genericException);
}
} // namespace
