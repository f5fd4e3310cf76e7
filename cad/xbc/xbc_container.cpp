/*
 * Reads, writes and patches a container file, a text header followed by a chain of binary records,
 * through one std::fstream. A file is opened first; then ReadHeader finds the first record for
 * ReadObjectHeader, Seek and Read, or new records are laid down with BeginObject, Write and
 * EndObject. The members describing the current record are shared by both paths: reading a header
 * or beginning an object replaces them, and the patching methods write them back. Reading and
 * writing also share one file position, so methods that patch a header note it and return to it.
 * Close may put a new version word into the header line of a large file.
 */
#include "cad/xbc/xbc_container.h"

#include "core/text_file.h"
#include "core/vlog.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

namespace Vyk {

namespace {

// Characters kept of a header line; the next one is consumed and dropped.
constexpr std::size_t XbcMaxLineLength = 126;
constexpr int XbcMaxScannedRecords = 1000;
// The generated text for an unknown id has 16 characters before the number and at most 11 for a
// 32-bit int, so it stays at 27 or fewer and is not cut.
constexpr std::size_t XbcNameLength = 50;

// The ids whose names the container uses; all others are "UNKNOWN TAG ID: <id>".
const std::map<int, const char*>& XbcObjectNames()
{
    static const std::map<int, const char*> names = {
        {1500, "XBC_GRD5_DATA"},
        {1501, "GRD5_METADATA"},
        {1600, "XBC_ZKF_DATA"},
        {1601, "ZKF_METADATA"},
        {10572, "XBC_SCENE_10572"},
        {10592, "XBC_SCENE_10592"},
        {10625, "XBC_SCENE_10625"},
        {10635, "XBC_GRD5_SURFACE"},
        {10640, "XBC_ZKF"},
        {10645, "XBC_GRD5_SCALAR"},
        {10650, "XBC_GRD5_IMAGE"},
        {14000, "XBC_COLOR_MAP"},
        {15000, "GEOREF"},
        {16000, "XBC_HISTOGRAM"},
        {40000, "XBC_TRACKER_PROJECT"},
        {50000, "XBC_ATTRIBUTE_TABLE"},
        {911111111, "XBC_UNIT_TEST"},
        {xbc_end_record_id, "EOF"},
    };
    return names;
}

// Copies through memcpy because fields may lie at unaligned offsets, such as the 64-bit size at
// byte 15, where a cast pointer would be undefined behaviour.
template <typename T>
T XbcGet(const unsigned char* bytes, bool reverse)
{
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    if (reverse)
        ReverseByteOrder(&value, sizeof(T), 1);
    return value;
}

template <typename T>
void XbcPut(unsigned char* bytes, T value, bool reverse)
{
    if (reverse)
        ReverseByteOrder(&value, sizeof(T), 1);
    std::memcpy(bytes, &value, sizeof(T));
}

bool XbcStartsWithMarker(const std::string& line)
{
    return line.size() >= 2 && line[0] == '%' && line[1] == '%';
}

} // namespace

bool XbcStatusUsable(int status)
{
    return status != 1 && status != 2;
}

XbcContainer::~XbcContainer()
{
    Close();
}

int XbcContainer::OpenFile(const boost::filesystem::path& path, const std::string& mode)
{
    std::string lower = mode;
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char may hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool plus = lower.find('+') != std::string::npos;
    std::ios_base::openmode flags = std::ios_base::binary;
    // The letters are tested in the order r, w, a and the first match decides, so "rw" opens for
    // reading alone; writing to an existing file without emptying it takes "r+".
    if (lower.find('r') != std::string::npos)
        flags |= std::ios_base::in | (plus ? std::ios_base::out : std::ios_base::openmode{});
    else if (lower.find('w') != std::string::npos && !plus)
        flags |= std::ios_base::out | std::ios_base::trunc;
    else if (lower.find('w') != std::string::npos) {
        // Created or emptied first, so that the reading open finds it.
        if (!path.empty())
            std::ofstream(path.string(), std::ios_base::binary | std::ios_base::trunc);
        flags |= std::ios_base::in | std::ios_base::out;
    } else if (lower.find('a') != std::string::npos)
        flags |= std::ios_base::out | std::ios_base::app; // creates a missing file
    else
        return -1;
    return OpenWithFlags(path, flags);
}

int XbcContainer::OpenWithFlags(const boost::filesystem::path& path, std::ios_base::openmode flags)
{
    if (path.empty())
        return -1;
    // On some platforms a stream opens a folder without error and fails at the first read;
    // file_size reports an error for a folder as well as for a missing file.
    if (flags & std::ios_base::in) {
        boost::system::error_code error;
        boost::filesystem::file_size(path, error);
        if (error)
            return -1;
    }
    // Runs before m_path changes, since Close may still rewrite the old file's header line and
    // names that file in its warning. The checks above return earlier, so a rejected path leaves
    // the old file open.
    if (m_file.is_open())
        Close();
    m_path = path;
    m_file.clear();
    m_file.open(path.string(), flags | std::ios_base::binary);
    // In append mode writes go to the end wherever the position is, so such a file does not count
    // as writable in place.
    m_writable = (flags & std::ios_base::out) && !(flags & std::ios_base::app);
    m_readable = (flags & std::ios_base::in) != 0;
    return m_file.is_open() ? 0 : -1;
}

// Splits overlong lines instead of skipping their rest. A line of 200 characters plus newline
// comes back as 126 characters, then, with the 127th dropped, as the remaining 73 and the newline.
// A last line without a newline is still returned as a line; the next call reports the end of the
// file.
XbcContainer::LineRead XbcContainer::ReadLine(std::string& line)
{
    line.clear();
    for (;;) {
        const int c = m_file.get();
        if (c == std::char_traits<char>::eof())
            return line.empty() ? LineRead::end_of_file : LineRead::line;
        if (line.size() == XbcMaxLineLength)
            return LineRead::line; // the 127th character is dropped
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            return LineRead::line;
    }
}

int XbcContainer::ReadHeader()
{
    const std::int64_t noted = Tell();
    Seek(0);
    m_status = 0;
    m_comments.clear();

    std::string line;
    if (ReadLine(line) == LineRead::end_of_file || !XbcStartsWithMarker(line)) {
        m_status = 1;
        Seek(noted);
        return m_status;
    }
    // The buffers start with the current words, so a word missing from the line keeps its old
    // value. A missing mode stays empty and counts as binary. The width 9 in the scan leaves room
    // for the terminating null.
    char type[10] = {}, version[10] = {}, mode[10] = {};
    std::snprintf(type, sizeof type, "%s", m_type.c_str());
    std::snprintf(version, sizeof version, "%s", m_version.c_str());
    std::sscanf(line.c_str(), "%%%%%9s %9s %9s", type, version, mode);
    m_type = type;
    m_version = version;
    m_binary = std::strcmp(mode, "ASCII") != 0;
    // An unknown version does not stop the work: the comments, the data start and the record scan
    // still follow.
    if (version[0] != '2' && version[0] != '3')
        m_status = 2;

    for (;;) {
        if (ReadLine(line) == LineRead::end_of_file) {
            // Comments up to the end of the file: not a container.
            m_status = 1;
            Seek(noted);
            return m_status;
        }
        if (XbcStartsWithMarker(line))
            break;
        m_comments.push_back(line);
    }
    m_dataStart = Tell();
    if (!m_binary)
        return m_status; // an ASCII container has no records to scan

    std::int64_t size = 0;
    int id = ReadObjectHeader(&size);
    // Walks sibling records by jumping over whole payloads, so children nested inside a payload
    // are not visited. With the data start at 100 and a size of 40, the payload begins at 132 and
    // the next header is read at 172.
    for (int record = 1;; ++record) {
        if (record > XbcMaxScannedRecords) {
            MarkUnterminated();
            break;
        }
        const bool terminates = id == xbc_end_record_id || (id == 10572 && size == 0) || (id == 10592 && size == 0) ||
                                (id == 10625 && size == 77);
        if (terminates)
            break;
        // m_recordRead comes first because after a short read m_payloadStart still belongs to the
        // previous record. The size is compared with the room left below INT64_MAX so that the
        // addition cannot overflow. A seek past the end may succeed; the next header read then
        // comes up short and ends the scan here.
        if (!m_recordRead || size < 0 || size > INT64_MAX - m_payloadStart || !Seek(m_payloadStart + size)) {
            MarkUnterminated();
            break;
        }
        id = ReadObjectHeader(&size);
        if (id == 1) {
            MarkUnterminated();
            break;
        }
    }
    // Only the position goes back. The current-record members still describe the last header the
    // scan read, so the first record's header must be read again before they are used.
    Seek(m_dataStart);
    return m_status;
}

void XbcContainer::MarkUnterminated()
{
    // An unknown version stays the answer: status 3 would make it usable.
    if (m_status == 0)
        m_status = 3;
}

int XbcContainer::ReadObjectHeader(std::int64_t* payloadSize)
{
    // Lets callers tell a short read from a record whose stored id really is -1, as both return
    // -1.
    m_recordRead = false;
    if (!m_binary)
        return -1;
    unsigned char bytes[xbc_record_header_size];
    m_file.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    if (m_file.gcount() != static_cast<std::streamsize>(sizeof bytes)) {
        if (payloadSize)
            *payloadSize = 0;
        return -1;
    }
    m_recordRead = true;
    // Single bytes, so they can be read before the byte order is known. Byte 12 is consulted in
    // the extended layout alone; the old layout gets order 0, which makes the fields below
    // big-endian.
    m_extended = bytes[10];
    m_byteOrder = m_extended != 0 ? bytes[12] : 0;
    const bool reverse = m_byteOrder == 0;
    m_id = XbcGet<std::int32_t>(bytes, reverse);
    m_size32 = XbcGet<std::int32_t>(bytes + 4, reverse);
    m_tagWord = XbcGet<std::int16_t>(bytes + 8, reverse);
    m_objectByte = bytes[11];
    if (m_extended != 0) {
        m_payloadVersion = XbcGet<std::uint16_t>(bytes + 13, reverse);
        m_size64 = XbcGet<std::int64_t>(bytes + 15, reverse);
        std::memcpy(m_reserved, bytes + 23, sizeof m_reserved);
    } else {
        m_payloadVersion = 0;
        m_size64 = 0; // so that a negative size gives an empty payload
        std::memcpy(m_reserved, bytes + 15, sizeof m_reserved);
    }
    m_payloadStart = Tell();
    ObjectName(m_id, m_name);
    if (payloadSize)
        *payloadSize = PayloadSize();
    return m_id;
}

int XbcContainer::ObjectName(int id, std::string& name)
{
    const auto& names = XbcObjectNames();
    const auto found = names.find(id);
    if (found == names.end()) {
        name = "UNKNOWN TAG ID: " + std::to_string(id);
        name.resize(std::min(name.size(), XbcNameLength));
        // No id in the table is 3, so this result cannot be mistaken for a named id.
        return 3;
    }
    name = found->second;
    return id;
}

// payloadSize may be provisional, as EndObject replaces it with the measured size. Beginning a
// child overwrites m_payloadStart, so a parent's PayloadStart() must be saved before its children
// are written and later passed to RewriteObjectHeader.
void XbcContainer::BeginObject(int id, std::uint16_t payloadVersion, std::int64_t payloadSize, std::int16_t tagWord,
                               std::uint8_t objectByte)
{
    m_id = id;
    m_payloadVersion = payloadVersion;
    m_size64 = payloadSize;
    // Sizes from 0x7FFFFFFF up are stored as -1, which makes PayloadSize fall back on the 64-bit
    // field.
    m_size32 = payloadSize <= 0x7FFFFFFE ? static_cast<std::int32_t>(payloadSize) : -1;
    m_tagWord = tagWord;
    m_objectByte = objectByte;
    m_extended = 1;
    m_byteOrder = 1;
    std::memset(m_reserved, 0, sizeof m_reserved);
    ObjectName(id, m_name);
    WriteObjectHeader();
    m_payloadStart = Tell();
}

// Measures up to the current position, which must therefore be the end of the payload. With the
// payload at 132 and the position at 182, the size is 50 and the header at 100 is rewritten; the
// position then returns to 182. The other header fields are written from the members, which must
// already describe this object.
void XbcContainer::WriteSizes(std::int64_t payloadStart)
{
    const std::int64_t here = Tell();
    const std::int64_t size = here - payloadStart;
    m_size64 = size;
    m_size32 = size <= 0x7FFFFFFE ? static_cast<std::int32_t>(size) : -1;
    m_extended = 1;
    Seek(payloadStart - static_cast<std::int64_t>(xbc_record_header_size));
    WriteObjectHeader();
    Seek(here);
}

void XbcContainer::EndObject()
{
    if (m_payloadStart == -1 || !m_binary)
        return;
    WriteSizes(m_payloadStart);
}

void XbcContainer::RewriteObjectHeader(std::int64_t payloadStart)
{
    if (!m_binary)
        return;
    const std::int64_t here = Tell();
    const std::int64_t headerStart = payloadStart - static_cast<std::int64_t>(xbc_record_header_size);
    Seek(headerStart);
    // Reloads the object's own id, tag word and other fields, which later objects have replaced in
    // the members. Without this the parent's header would be rewritten with its last child's id.
    ReadObjectHeader();
    if (!m_recordRead) {
        // Open for writing only: the object was written here, little-endian in
        // the extended layout, so its two size fields are patched in place.
        const std::int64_t size = here - payloadStart;
        m_size64 = size;
        m_size32 = size <= 0x7FFFFFFE ? static_cast<std::int32_t>(size) : -1;
        unsigned char sizes[8];
        XbcPut(sizes, m_size32, false);
        Seek(headerStart + 4);
        m_file.write(reinterpret_cast<const char*>(sizes), 4);
        XbcPut(sizes, m_size64, false);
        Seek(headerStart + 15);
        m_file.write(reinterpret_cast<const char*>(sizes), 8);
        Seek(here);
        return;
    }
    // WriteSizes measures from the current position, which the header read has moved.
    Seek(here);
    WriteSizes(payloadStart);
}

void XbcContainer::WriteObjectHeader()
{
    if (!m_binary)
        return;
    // Written in the byte order the header says: little-endian for every
    // object made here (flag 1), and a foreign big-endian object stays readable.
    const bool reverse = m_byteOrder == 0;
    unsigned char bytes[xbc_record_header_size] = {};
    XbcPut(bytes, m_id, reverse);
    XbcPut(bytes + 4, m_size32, reverse);
    XbcPut(bytes + 8, m_tagWord, reverse);
    bytes[10] = 1;
    bytes[11] = m_objectByte;
    bytes[12] = m_byteOrder;
    XbcPut(bytes + 13, m_payloadVersion, reverse);
    XbcPut(bytes + 15, m_size64, reverse);
    std::memcpy(bytes + 23, m_reserved, sizeof m_reserved);
    m_file.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::int64_t XbcContainer::Tell()
{
    // The buffer is asked directly because tellg answers -1 while the stream is in a failed state,
    // for instance after a short read.
    if (!m_file.is_open())
        return -1;
    return static_cast<std::int64_t>(m_file.rdbuf()->pubseekoff(0, std::ios_base::cur));
}

bool XbcContainer::Seek(std::int64_t position)
{
    if (!m_file.is_open() || position < 0)
        return false;
    // This drops a failed write's state as well, so a caller that cares must test the write before
    // seeking.
    m_file.clear();
    return m_file.rdbuf()->pubseekpos(position) != std::streampos(-1);
}

std::size_t XbcContainer::Read(void* buffer, std::size_t elementSize, std::size_t count)
{
    if (elementSize == 0 || count == 0)
        return 0;
    m_file.read(static_cast<char*>(buffer), static_cast<std::streamsize>(elementSize * count));
    // A partial element is not counted although its bytes were consumed: with 18 bytes left and
    // 4-byte elements the result is 4.
    return static_cast<std::size_t>(m_file.gcount()) / elementSize;
}

std::size_t XbcContainer::Write(const void* data, std::size_t elementSize, std::size_t count)
{
    if (elementSize == 0 || count == 0)
        return 0;
    m_file.write(static_cast<const char*>(data), static_cast<std::streamsize>(elementSize * count));
    // All or nothing: a failure gives 0 even if part of the data went out, and so does a failure
    // state left from before the call.
    return m_file ? count : 0;
}

// Words taken from a file have at most 9 characters, so the longest line built from them is 30
// characters and fits the buffer.
std::string XbcContainer::HeaderLine(const std::string& version) const
{
    char line[64];
    std::snprintf(line, sizeof line, "%%%% %s %s %s\n", m_type.c_str(), version.c_str(), m_binary ? "Binary" : "Ascii");
    return line;
}

bool XbcContainer::RewriteHeaderLine()
{
    if (!m_writable || !m_readable)
        return false;
    // The old line, as it lies in the file, up to and including its newline.
    char head[128] = {};
    Seek(0);
    m_file.read(head, sizeof head);
    const std::size_t got = static_cast<std::size_t>(m_file.gcount());
    const void* newline = std::memchr(head, '\n', got);
    const std::string line = HeaderLine(m_version);
    // The new line must cover the old one exactly. "%% KRV 2.1 Binary" and its newline take 18
    // bytes, as they do with "3.0"; an old line with "2.10" takes 19 and is refused. The null test
    // comes first, because the pointer subtraction needs a newline that was found.
    if (newline == nullptr || got < 2 || head[0] != '%' || head[1] != '%' ||
        static_cast<const char*>(newline) - head + 1 != static_cast<std::ptrdiff_t>(line.size()))
        return false;
    // Besides returning to the start, this is the repositioning a file stream needs between
    // reading and writing.
    Seek(0);
    m_file.write(line.data(), static_cast<std::streamsize>(line.size()));
    m_file.flush();
    return static_cast<bool>(m_file);
}

int XbcContainer::Close()
{
    if (!m_file.is_open())
        return -1;
    // Buffered output goes out first so that the size measured below includes it. If the
    // measurement fails it gives -1, which is below the limit and leaves the version alone.
    m_file.flush();
    m_file.clear();
    const auto size = static_cast<std::int64_t>(m_file.rdbuf()->pubseekoff(0, std::ios_base::end));
    if (size > xbc_large_file_size && m_version != "3.0") {
        m_version = "3.0";
        // Only the header line changes, and only in place: a line of another
        // length would shift or overwrite what follows it.
        if (!RewriteHeaderLine())
            VLog::Print(VLog::Warning, "XBC container %s keeps its header: it cannot be rewritten in place",
                        m_path.string().c_str());
    }
    m_file.close(); // a failed close leaves the stream's fail state set
    return 0;
}

} // namespace Vyk
