#include "core/mfc_archive_wrapper.h"

#include "core/memory_files.h"

namespace Vyk {

IArchive& MFCArchiveWrapper::WriteString(const std::string& value)
{
    // MFC strings end at the first zero byte.
    *m_archive << CString(value.c_str());
    return *this;
}

void MFCArchiveWrapper::WriteBytes(const void* data, std::int32_t count)
{
    if (data == nullptr || count <= 0)
        return;
    m_archive->Write(data, static_cast<UINT>(count));
}

IArchive& MFCArchiveWrapper::ReadString(std::string& value)
{
    CString text;
    *m_archive >> text;
    value = text.GetString();
    return *this;
}

void MFCArchiveWrapper::ReadBytes(void* buffer, std::int32_t count)
{
    if (buffer == nullptr || count <= 0)
        return;
    // A short raw read would leave stale bytes in the caller's buffer.
    if (m_archive->Read(buffer, static_cast<UINT>(count)) < static_cast<UINT>(count)) {
        const CFile* file = m_archive->GetFile();
        AfxThrowArchiveException(CArchiveException::endOfFile,
                                 file ? file->GetFilePath().GetString() : nullptr);
    }
}

} // namespace Vyk

namespace {

bool Serialize(CObject& object, CByteArrayFile& file, UINT mode)
{
    try {
        CArchive archive(&file, mode, 4096);
        object.Serialize(archive);
        archive.Close();
        return true;
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return false;
}

} // namespace

bool StoreObjectToByteArray(CByteArray& array, CObject& object, UINT growBytes)
{
    CByteArrayFile file(&array, growBytes);
    const bool stored = Serialize(object, file, CArchive::store);
    // Trims the array to the bytes written.
    file.Detach();
    return stored;
}

bool LoadObjectFromByteArray(CObject& object, CByteArray& array)
{
    if (array.GetSize() == 0)
        return true;
    CByteArrayFile file(4096);
    file.Attach(&array, TRUE);
    const bool loaded = Serialize(object, file, CArchive::load);
    // Gives the array back unchanged, also after a failure.
    file.Detach();
    return loaded;
}
