/*
 * Formats the archive's file name and the class into the exception's text.
 */
#include "core/class_schema_error.h"

void ThrowClassSchemaError(const CArchive& ar, const char* className)
{
    CString text;
    text.Format("File %s: (%s class)", ar.m_strFileName.GetString(), className);
    AfxThrowArchiveException(CArchiveException::badSchema, text);
}
