/*
 * Reads a whole file into a byte array and writes one back, turning file exceptions into a false
 * result.
 */
#include "survey/byte_array_file_io.h"

#include "platform/mfc/cexception.h"
#include "platform/mfc/cfile.h"

#include <cstdint>
#include <limits>

bool ReadFileIntoByteArray(CByteArray& array, const CString& fileName)
{
    CFile file;
    if (!file.Open(fileName, CFile::modeRead | CFile::shareCompat))
        return false;
    const ULONGLONG length = file.GetLength();
    // The array's count is a signed 32-bit number.
    if (length > static_cast<ULONGLONG>(std::numeric_limits<std::int32_t>::max()))
        return false;
    // Sizing comes before reading, so a failed read leaves the array at the file's length and its
    // old content is gone.
    array.SetSize(static_cast<INT_PTR>(length));
    UINT read = 0;
    try {
        read = file.Read(array.GetData(), static_cast<UINT>(length));
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    file.Close();
    return length > 0 && read == length;
}

bool WriteByteArrayToFile(const CString& fileName, const CByteArray& array)
{
    if (array.GetSize() == 0)
        return false;
    CFile file;
    if (!file.Open(fileName, CFile::modeCreate | CFile::modeWrite | CFile::shareCompat))
        return false;
    try {
        file.Write(array.GetData(), static_cast<UINT>(array.GetSize()));
    } catch (CException* e) {
        e->Delete();
        // Abort closes the file without throwing. The file was truncated on opening, so its former
        // content is lost even when writing fails.
        file.Abort();
        return false;
    }
    file.Close();
    return true;
}
