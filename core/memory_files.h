#pragma once
// Memory files that keep their bytes directly in a caller's CByteArray or
// byte vector, so a CArchive can serialise into and out of them. Use:
// construct (grow step 4096), Attach(container, TRUE), archive, close the
// archive, Detach(). Destroying an attached file empties the container.
#include "platform/mfc/carray.h"
#include "platform/mfc/cmemfile.h"

#include <cstdint>
#include <vector>

// The container operations the memory file's allocation is redirected to.
template <class Container>
class CContainerMemFile : public CMemFile
{
public:
    explicit CContainerMemFile(UINT growBytes) : CMemFile(growBytes) {}
    CContainerMemFile(Container* container, UINT growBytes) : CMemFile(growBytes), m_container(container)
    {
    }
    ~CContainerMemFile() override
    {
        if (m_lpBuffer != nullptr)
            Close();
    }

    void Attach(Container* container, BOOL growable)
    {
        m_container = container;
        m_growable = growable;
        m_lpBuffer = Data();
        m_nBufferSize = Size();
        m_nFileSize = m_nBufferSize;
        // Closing gives the buffer back through Free, which empties the container.
        m_bAutoDelete = TRUE;
    }

    Container* Detach()
    {
        Container* container = m_container;
        if (container != nullptr)
            Resize(m_nFileSize);
        m_container = nullptr;
        m_lpBuffer = nullptr;
        m_nBufferSize = 0;
        m_nFileSize = 0;
        return container;
    }

    BOOL IsGrowable() const { return m_growable; }

protected:
    BYTE* Alloc(size_t nBytes) override
    {
        Resize(nBytes);
        return Data();
    }
    BYTE* Realloc(BYTE* /*lpMem*/, size_t nBytes) override
    {
        if (!m_growable)
            return nullptr;
        Resize(nBytes);
        return Data();
    }
    void Free(BYTE* /*lpMem*/) override
    {
        if (m_container != nullptr)
            Resize(0);
    }

private:
    BYTE* Data();
    size_t Size() const;
    void Resize(size_t nBytes);

    BOOL m_growable = TRUE;
    Container* m_container = nullptr;
};

template <>
inline BYTE* CContainerMemFile<CByteArray>::Data()
{
    return m_container ? m_container->GetData() : nullptr;
}
template <>
inline size_t CContainerMemFile<CByteArray>::Size() const
{
    return m_container ? static_cast<size_t>(m_container->GetSize()) : 0;
}
template <>
inline void CContainerMemFile<CByteArray>::Resize(size_t nBytes)
{
    m_container->SetSize(static_cast<INT_PTR>(nBytes));
}

template <>
inline BYTE* CContainerMemFile<std::vector<std::uint8_t>>::Data()
{
    return m_container && !m_container->empty() ? m_container->data() : nullptr;
}
template <>
inline size_t CContainerMemFile<std::vector<std::uint8_t>>::Size() const
{
    return m_container ? m_container->size() : 0;
}
template <>
inline void CContainerMemFile<std::vector<std::uint8_t>>::Resize(size_t nBytes)
{
    m_container->resize(nBytes);
}

class CByteArrayFile : public CContainerMemFile<CByteArray>
{
    DECLARE_DYNAMIC(CByteArrayFile)
public:
    explicit CByteArrayFile(UINT growBytes = 4096) : CContainerMemFile(growBytes) {}
    CByteArrayFile(CByteArray* array, UINT growBytes) : CContainerMemFile(array, growBytes) {}
};

class ByteVectorFile : public CContainerMemFile<std::vector<std::uint8_t>>
{
public:
    explicit ByteVectorFile(UINT growBytes = 4096) : CContainerMemFile(growBytes) {}
    ByteVectorFile(std::vector<std::uint8_t>* vector, UINT growBytes)
        : CContainerMemFile(vector, growBytes)
    {
    }
};
