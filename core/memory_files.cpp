/*
 * Defines CByteArrayFile's MFC runtime class, passing over the template base that declares none.
 */
#include "core/memory_files.h"

IMPLEMENT_DYNAMIC(CByteArrayFile, CMemFile)
