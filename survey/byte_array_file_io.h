#pragma once
// Whole files into byte arrays and back.
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"

// Sizes the array to the file and reads it; false when the file cannot be
// opened (the array is then unchanged), is empty, or delivers fewer bytes.
bool ReadFileIntoByteArray(CByteArray& array, const CString& fileName);

// Creates or truncates the file and writes the array; false for an empty
// array (the file is not touched) or when opening or writing fails.
bool WriteByteArrayToFile(const CString& fileName, const CByteArray& array);
