#pragma once
// The settings classes refuse an archive schema they do not know with MFC's
// bad-schema exception, naming the archive's file and the class.
#include "platform/mfc/carchive.h"

// Throws CArchiveException* (badSchema) with "File <path>: (<className> class)".
[[noreturn]] void ThrowClassSchemaError(const CArchive& ar, const char* className);
