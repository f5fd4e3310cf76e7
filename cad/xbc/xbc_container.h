#pragma once
// XBC object container: a text header, then binary object records.
//
//   "%% <type> <version> <mode>\n"   header line (mode "ASCII": no records)
//   comment lines, each ended by "\n"
//   "%%" line                        separator; written as "%%", form feed, newline
//   records                          32-byte header + payload, to the end of the file
//
// Record header, extended layout (byte 10 != 0; the only one written here):
//   0 id i32 | 4 size i32 (-1: use the 64-bit size) | 8 tag word i16 | 10 extended flag
//   | 11 object byte | 12 byte order (!= 0 little-endian, 0 big-endian) | 13 payload
//   version u16 | 15 size i64 (unaligned) | 23 reserved[9]
// Old layout (byte 10 == 0): big-endian id, size and tag word, reserved bytes
// at 15, no payload version and no 64-bit size.
// Objects nest: the first child's record starts at its parent's payload.
#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

namespace Vyk {

inline constexpr int xbc_end_record_id = 999999999;
inline constexpr int xbc_zkf_object_id = 10640;
inline constexpr int xbc_zkf_data_id = 1600;
inline constexpr std::size_t xbc_record_header_size = 32;
// Files above this size get the version word "3.0" when closed.
inline constexpr std::int64_t xbc_large_file_size = 0x79C00000;

// A header status other than 1 (not a container) and 2 (unknown version).
// Never fails.
bool XbcStatusUsable(int status);

class XbcContainer
{
public:
    XbcContainer() = default;
    // Closes the file as Close does.
    ~XbcContainer();
    XbcContainer(const XbcContainer&) = delete;
    XbcContainer& operator=(const XbcContainer&) = delete;

    // Mode letters anywhere, any case: "r" reading, "w" writing (created or
    // emptied), with "+" both; "a" appending (created when missing). Always
    // binary. Returns 0, or -1 when the mode has none of r, w, a or the open
    // fails; never throws.
    int OpenFile(const boost::filesystem::path& path, const std::string& mode);
    // Returns -1 for an empty path, for reading flags when the file is missing
    // or a folder, or when the open fails; else 0. Never throws.
    int OpenWithFlags(const boost::filesystem::path& path, std::ios_base::openmode flags);
    bool IsOpen() const { return m_file.is_open(); }

    // Reads the header and scans up to 1000 records for a terminating one.
    // Returns 0 usable; 1 the first line lacks "%%", or no "%%" line ends the
    // comments (position restored to where it was); 2 the version word starts
    // with neither "2" nor "3" (kept even when no record terminates); 3 no
    // terminating record among the first 1000 (or the records run into the end
    // of the file). Afterwards the position is the data start.
    // Never throws.
    int ReadHeader();
    int HeaderStatus() const { return m_status; }

    // Reads the record header at the current position and leaves the position
    // at its payload. Returns the object id; -1 in an ASCII container (nothing
    // read) or when fewer than 32 bytes remain. payloadSize, when given, gets
    // the payload size in force: the 32-bit size, or the 64-bit one when the
    // 32-bit size is negative (0 in the old layout). Never throws.
    int ReadObjectHeader(std::int64_t* payloadSize = nullptr);

    // The name of an id into name (at most 50 characters); returns the id, or
    // 3 for an id without a name ("UNKNOWN TAG ID: <id>"). Never fails.
    static int ObjectName(int id, std::string& name);

    // Writes the record header of a new object and takes the position after
    // it as the payload start. Never throws; a failed write sets the stream's
    // fail state.
    void BeginObject(int id, std::uint16_t payloadVersion, std::int64_t payloadSize, std::int16_t tagWord = 0,
                     std::uint8_t objectByte = 1);
    // Patches the current object's sizes to the bytes written since its
    // payload start. Does nothing when that start is unknown (-1) or the
    // container is ASCII.
    void EndObject();
    // Patches the sizes of an object written earlier, measured from its
    // payload start to the current position. In a container open for writing
    // only, whose headers cannot be read back, only the two size fields are
    // patched, little-endian as every object written here.
    void RewriteObjectHeader(std::int64_t payloadStart);
    // The current record header, in the extended layout; only when binary.
    void WriteObjectHeader();

    // -1 when the position cannot be read.
    std::int64_t Tell();
    // Clears an end-of-file state first; false when the seek fails.
    bool Seek(std::int64_t position);
    // Element counts moved (fewer at the end of the file or on failure).
    std::size_t Read(void* buffer, std::size_t elementSize, std::size_t count);
    std::size_t Write(const void* data, std::size_t elementSize, std::size_t count);

    // Returns -1 when no file is open, else 0 after closing it. A file above
    // xbc_large_file_size whose version word is not "3.0" gets "3.0"; its
    // header line is rewritten in place only when the file is open for writing
    // and the new line has exactly the old line's length (else a warning is
    // logged and the file keeps its header).
    int Close();

    // The current record.
    int ObjectId() const { return m_id; }
    std::int32_t Size32() const { return m_size32; }
    std::int64_t Size64() const { return m_size64; }
    std::int64_t PayloadSize() const { return m_size32 >= 0 ? m_size32 : m_size64; }
    std::int16_t TagWord() const { return m_tagWord; }
    std::uint8_t ExtendedFlag() const { return m_extended; }
    std::uint8_t ObjectByte() const { return m_objectByte; }
    std::uint16_t PayloadVersion() const { return m_payloadVersion; }
    bool IsNativeByteOrder() const { return m_byteOrder != 0; }
    const std::string& CurrentObjectName() const { return m_name; }
    std::int64_t PayloadStart() const { return m_payloadStart; }

    const std::string& TypeWord() const { return m_type; }
    const std::string& VersionWord() const { return m_version; }
    bool IsBinary() const { return m_binary; }
    // Kept comment lines as read, each with its newline (a line cut at 126
    // characters has none).
    const std::vector<std::string>& CommentLines() const { return m_comments; }
    std::int64_t DataStart() const { return m_dataStart; }

private:
    enum class LineRead { line, end_of_file };
    LineRead ReadLine(std::string& line);
    std::string HeaderLine(const std::string& version) const;
    void WriteSizes(std::int64_t payloadStart);
    bool RewriteHeaderLine();
    void MarkUnterminated();

    std::fstream m_file;
    boost::filesystem::path m_path;
    bool m_writable = false; // writes land where the position is (not appending)
    bool m_readable = false;

    std::string m_type = "KRV";
    std::string m_version = "2.1";
    bool m_binary = true;
    std::vector<std::string> m_comments;
    int m_status = 0;
    std::int64_t m_dataStart = -1;

    int m_id = 0;
    std::int32_t m_size32 = 0;
    std::int16_t m_tagWord = 0;
    std::uint8_t m_extended = 1;
    std::uint8_t m_objectByte = 1;
    std::uint8_t m_byteOrder = 1;
    std::uint16_t m_payloadVersion = 1;
    std::int64_t m_size64 = 0;
    std::uint8_t m_reserved[9] = {};
    std::string m_name;
    std::int64_t m_payloadStart = -1;
    bool m_recordRead = false; // the last ReadObjectHeader got all 32 bytes
};

} // namespace Vyk
