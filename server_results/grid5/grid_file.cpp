/*
 * Gives byte access to one file through either of two backends, an XbcContainer or a plain binary
 * stream, chosen in Open by whether a container header can be read. A data region, set with
 * SetRange, lies over the file: Seek and SeekEnd return offsets relative to its start, while Tell
 * and SeekAbsolute use absolute positions. Reads and writes start at the current position, so
 * callers seek first. Writing moves the region end and the known file size forward when it passes
 * them.
 */
#include "server_results/grid5/grid_file.h"

#include "core/text_file.h"

#include <boost/filesystem/operations.hpp>

namespace Vyk::Grid5 {

grid_file::~grid_file()
{
    Close();
}

bool grid_file::Open(const std::u16string& path, bool readOnly)
{
    Close();
    const std::ios_base::openmode mode =
        readOnly ? std::ios_base::in | std::ios_base::binary
                 : std::ios_base::in | std::ios_base::out | std::ios_base::binary;
    const boost::filesystem::path systemPath = path.empty() ? boost::filesystem::path() : to_system_path(path);
    auto container = std::make_unique<XbcContainer>();
    if (container->OpenWithFlags(systemPath, mode) != 0)
        return false;
    // The error_code overload keeps a failed size query from throwing; the size then counts as 0.
    boost::system::error_code ec;
    const auto size = boost::filesystem::file_size(systemPath, ec);
    m_fileSize = ec ? 0 : static_cast<std::int64_t>(size);
    m_readOnly = readOnly;
    m_modified = false;
    m_regionStart = m_regionEnd = 0;
    if (container->ReadHeader() != 0) {
        // No usable container header: the whole file is the data region.
        container->Close();
        m_plain = std::make_unique<std::fstream>(systemPath.string(), mode);
        if (!m_plain->is_open()) {
            m_plain.reset();
            return false;
        }
        m_isContainer = false;
        return true;
    }
    // Ownership moves to the member only once the header is read, so earlier returns destroy the
    // local container.
    m_container = std::move(container);
    m_isContainer = true;
    return m_container->IsOpen();
}

void grid_file::Close()
{
    if (m_container) {
        m_container->Close();
        m_container.reset();
    }
    if (m_plain) {
        m_plain->flush();
        m_plain->close();
        m_plain.reset();
    }
    m_isContainer = false;
    m_fileSize = 0;
}

bool grid_file::IsOpen() const
{
    return m_valid != 0 && ((m_isContainer && m_container && m_container->IsOpen()) || (m_plain && m_plain->is_open()));
}

std::int64_t grid_file::Tell()
{
    if (!IsOpen())
        return -1;
    if (m_isContainer)
        return m_container->Tell();
    // After a short read the stream's fail bit is set and tellg would return -1, so the state is
    // cleared first.
    m_plain->clear();
    return static_cast<std::int64_t>(m_plain->tellg());
}

bool grid_file::SeekAbsolute(std::int64_t position)
{
    if (!IsOpen() || position < 0)
        return false;
    if (m_isContainer)
        return m_container->Seek(position);
    m_plain->clear();
    m_plain->seekg(position);
    m_plain->seekp(position);
    return !m_plain->fail();
}

bool grid_file::Read(void* buffer, std::size_t length)
{
    if (!IsOpen())
        return false;
    if (m_isContainer)
        return m_container->Read(buffer, 1, length) == length;
    m_plain->read(static_cast<char*>(buffer), static_cast<std::streamsize>(length));
    // A short read returns false, though the buffer may already hold the bytes that were read.
    return m_plain->good() || (static_cast<std::size_t>(m_plain->gcount()) == length && !m_plain->bad());
}

bool grid_file::Write(const void* buffer, std::size_t length)
{
    if (!IsOpen() || m_readOnly)
        return false;
    bool good = false;
    if (m_isContainer) {
        good = m_container->Write(buffer, 1, length) == length;
    } else {
        // A file stream needs a seek between reading and writing; this one also starts the write
        // where reading stopped.
        m_plain->seekp(m_plain->tellg());
        m_plain->write(static_cast<const char*>(buffer), static_cast<std::streamsize>(length));
        good = m_plain->good();
        m_plain->seekg(m_plain->tellp());
    }
    // Tell clears the plain stream's error state, so the result of the write is taken before this
    // call.
    const std::int64_t reached = Tell();
    if (reached > m_regionEnd)
        m_regionEnd = reached;
    ExtendFileSize(reached);
    return good;
}

std::int64_t grid_file::Seek(std::int64_t position, int mode)
{
    if (!IsOpen())
        return -1;
    // With region start 4096 and file size 6000, position 10 in mode 0 goes to 4106 and returns
    // 10; position -4 in mode 2 goes to 5996 and returns 1900. Mode 2 counts from the file's end,
    // not the region's.
    std::int64_t target = position;
    if (mode == 0)
        target = m_regionStart + position;
    else if (mode == 1)
        target = Tell() + position;
    else if (mode == 2)
        target = m_fileSize + position;
    SeekAbsolute(target);
    return Tell() - m_regionStart;
}

void grid_file::SeekStart()
{
    SeekAbsolute(m_regionStart);
}

std::int64_t grid_file::SeekEnd()
{
    SeekAbsolute(m_regionEnd);
    return m_regionEnd - m_regionStart;
}

void grid_file::SetRange(std::int64_t start, std::int64_t end)
{
    m_regionStart = start;
    m_regionEnd = end;
}

void grid_file::Flush()
{
    if (m_plain)
        m_plain->flush();
}

void grid_file::ExtendFileSize(std::int64_t position)
{
    if (position > m_fileSize)
        m_fileSize = position;
}

} // namespace Vyk::Grid5
