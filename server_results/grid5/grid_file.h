#pragma once
// The file access object of a surface grid: an XBC container whose data
// object is the data region, or a plain file that is the data region alone.
// Positions are 64-bit; grid files may pass 4 GiB.
#include "cad/xbc/xbc_container.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace Vyk::Grid5 {

class grid_file
{
public:
    grid_file() = default;
    virtual ~grid_file();
    grid_file(const grid_file&) = delete;
    grid_file& operator=(const grid_file&) = delete;

    // Opens the file as a container, or as a plain file when it has no
    // container header (region 0..0). Returns false when the file cannot be
    // opened (missing, empty path, no access). Never throws.
    bool Open(const std::u16string& path, bool readOnly);
    // Flushes and closes; does nothing when nothing is open. Never fails.
    void Close();

    // Reads at the current position; false when no stream is open or fewer
    // than length bytes arrive. Never throws.
    bool Read(void* buffer, std::size_t length);
    // False when no stream is open, the file is read-only or the write fails.
    bool Write(const void* buffer, std::size_t length);
    // Mode 0 from the region start, 1 from the current position, 2 from the
    // end of the file; returns the new position minus the region start (-1
    // region-relative when the position cannot be read). Never throws.
    std::int64_t Seek(std::int64_t position, int mode);
    void SeekStart();
    // Seeks to the region end; returns end minus start.
    std::int64_t SeekEnd();
    void SetRange(std::int64_t start, std::int64_t end);
    void Flush();

    // Absolute position in the file; -1 when unknown or nothing is open.
    std::int64_t Tell();
    // Absolute seek; false when nothing is open or the seek fails.
    bool SeekAbsolute(std::int64_t position);
    // Size of the file as last known (grown by writes). 0 when nothing is open.
    std::int64_t FileSize() const { return m_fileSize; }
    // Notes that the file reaches at least to the position. Never fails.
    void ExtendFileSize(std::int64_t position);

    bool IsOpen() const;
    bool IsReadOnly() const { return IsOpen() && m_readOnly; }
    bool IsModified() const { return IsOpen() && m_modified; }
    bool IsContainer() const { return IsOpen() && m_isContainer; }
    std::int64_t RegionStart() const { return m_regionStart; }
    std::int64_t RegionEnd() const { return m_regionEnd; }

    // The container of a container-form file, else null.
    XbcContainer* Container() { return m_isContainer ? m_container.get() : nullptr; }

private:
    std::unique_ptr<std::fstream> m_plain;
    std::unique_ptr<XbcContainer> m_container;
    std::int64_t m_regionStart = 0;
    std::int64_t m_regionEnd = 0;
    std::int64_t m_fileSize = 0;
    std::uint8_t m_valid = 1;
    bool m_readOnly = true;
    bool m_modified = false;
    bool m_isContainer = false;
};

} // namespace Vyk::Grid5
