/*
 * Turns a ProjectModel into one checksummed byte image and back, and moves such images to and from
 * disk. Writing appends chunks to a ProjectWriter, which patches in their lengths once the
 * contents are known, and ends with a CRC. Reading checks the header and CRC, splits the body into
 * one bounded ProjectReader per chunk, and parses them so that layers, names and records exist
 * before whatever refers to them. A bad count, index or length throws DamagedFile, which
 * ReadProjectBytes turns into a status. Fields carry no tags inside a chunk, so a Write function
 * and its Read partner must change together.
 */
#include "cad/engine/project_file.h"

#include "cad/engine/engine_status.h"

#include <boost/crc.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vyk::drawing_engine {
namespace {

// Listed as single characters so that sizeof is exactly 8, with no terminating zero; the header
// code relies on that for the version's offset.
constexpr char kMagic[8] = {'V', 'Y', 'K', 'D', 'R', 'A', 'W', '\x1a'};
// The 8 magic bytes plus two u16 version numbers.
constexpr std::size_t kHeaderSize = 12;
// A u32 tag plus a u64 length, the same 12 bytes that BeginChunk writes.
constexpr std::size_t kChunkHeaderSize = 12;
constexpr std::size_t kCrcSize = 4;

// The array reference of size 5 accepts a four-letter literal and its terminator, so a tag of
// another length does not compile.
constexpr std::uint32_t Tag(const char (&t)[5])
{
    // The first letter goes in the lowest byte, so the tag reads as text in a little-endian file:
    // "SETT" becomes 0x54544553 and is stored as 53 45 54 54.
    return std::uint32_t(std::uint8_t(t[0])) | std::uint32_t(std::uint8_t(t[1])) << 8 |
           std::uint32_t(std::uint8_t(t[2])) << 16 | std::uint32_t(std::uint8_t(t[3])) << 24;
}
constexpr std::uint32_t kTagSettings = Tag("SETT");
constexpr std::uint32_t kTagLayers = Tag("LAYR");
constexpr std::uint32_t kTagSchema = Tag("ASCH");
constexpr std::uint32_t kTagPoints = Tag("PNTS");
constexpr std::uint32_t kTagRecords = Tag("RECS");
constexpr std::uint32_t kTagValues = Tag("AVAL");
constexpr std::uint32_t kTagImages = Tag("IMGS");

// Thrown inside the reader only; turned into kProjectFileDamaged.
struct DamagedFile
{
};

// An open descriptor that closes itself.
struct FileDescriptor
{
    int fd = -1;
    explicit FileDescriptor(int f) : fd(f) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Compares bits, not values: -0.0 equals 0.0 but has its sign bit set, so PutTrimmed keeps it and
// it survives a round trip.
template <class T>
bool IsZeroBits(const T& value)
{
    const T zero{};
    return std::memcmp(&value, &zero, sizeof(T)) == 0;
}

// Grows one byte buffer. Positions are handed out as offsets rather than pointers, because an
// append may reallocate the vector.
class ProjectWriter
{
public:
    std::vector<std::uint8_t> bytes;

    // Copies the value's bytes as they lie in memory. The width comes from the argument's type, so
    // changing the type of a model field also changes the file format.
    template <class T>
    void Put(T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void PutCount(std::size_t n) { Put(static_cast<std::uint32_t>(n)); }
    void PutText(const std::string& text)
    {
        PutCount(text.size());
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    // Writes no count, as N is part of the format; ReadSettings and the others must read into an
    // array of the same size.
    template <class T, std::size_t N>
    void PutArray(const std::array<T, N>& values)
    {
        for (const T& v : values) {
            if constexpr (std::is_same_v<T, std::string>)
                PutText(v);
            else
                Put(v);
        }
    }
    // The values up to the last one whose bits are not all zero: a u8 count, then they.
    template <class T, std::size_t N>
    void PutTrimmed(const std::array<T, N>& values)
    {
        // The count is stored in one byte, so 255 elements is the limit.
        static_assert(N < 256);
        // Scans back from the end, so zeros between values are kept: {5, 0, 3, 0, 0, 0} gives n =
        // 3 and writes 5, 0, 3.
        std::size_t n = N;
        while (n > 0 && IsZeroBits(values[n - 1]))
            --n;
        Put(static_cast<std::uint8_t>(n));
        for (std::size_t i = 0; i < n; ++i)
            Put(values[i]);
    }
    // Writes the tag and a zero placeholder length, then returns the offset where the contents
    // start. After the 12-byte file header the first chunk returns 24, with its length at bytes 16
    // to 23.
    std::size_t BeginChunk(std::uint32_t tag)
    {
        Put(tag);
        Put(std::uint64_t{0});
        return bytes.size();
    }
    // Takes the offset from BeginChunk and overwrites the 8 bytes just before it. Call it once the
    // contents are complete, since bytes appended later would not be counted.
    void EndChunk(std::size_t start)
    {
        const std::uint64_t length = bytes.size() - start;
        std::memcpy(bytes.data() + start - sizeof(length), &length, sizeof(length));
    }
};

// A bounded cursor over bytes it does not own, so the buffer must outlive it. A copy has its own
// position and does not move the original.
class ProjectReader
{
public:
    ProjectReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_left(size) {}

    template <class T>
    T Get()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Need(sizeof(T));
        // Copied out with memcpy because m_data may not be aligned for T: texts and u8 counts put
        // later fields at odd offsets.
        T value;
        std::memcpy(&value, m_data, sizeof(T));
        Skip(sizeof(T));
        return value;
    }
    // A count of elements of at least minSize bytes each that must fit in what is left.
    std::size_t GetCount(std::size_t minSize)
    {
        const std::size_t n = Get<std::uint32_t>();
        // Dividing avoids the overflow that n * minSize could have. With 100 bytes left and a
        // minimum of 8, a count of 12 passes and 13 throws, so callers can resize to the result
        // without a tiny file asking for a huge allocation.
        if (minSize != 0 && n > m_left / minSize)
            throw DamagedFile{};
        return n;
    }
    std::string GetText(std::size_t maxSize)
    {
        // With a minimum of 1 this also proves that the n text bytes are there, so the string can
        // be built and skipped without a further Need.
        const std::size_t n = GetCount(1);
        if (n > maxSize)
            throw DamagedFile{};
        std::string text(reinterpret_cast<const char*>(m_data), n);
        Skip(n);
        return text;
    }
    // For string arrays maxText must be given: with the default of 0 a non-empty text counts as
    // damage.
    template <class T, std::size_t N>
    void GetArray(std::array<T, N>& values, std::size_t maxText = 0)
    {
        for (T& v : values) {
            if constexpr (std::is_same_v<T, std::string>)
                v = GetText(maxText);
            else
                v = Get<T>();
        }
    }
    template <class T, std::size_t N>
    void GetTrimmed(std::array<T, N>& values)
    {
        const std::size_t n = Get<std::uint8_t>();
        if (n > N)
            throw DamagedFile{};
        // Clears the whole array first, so elements past the stored count read as zero, which is
        // what PutTrimmed left out.
        values = {};
        for (std::size_t i = 0; i < n; ++i)
            values[i] = Get<T>();
    }
    // Both bounds are inclusive. When high is below low, as for an index into an empty list (0 to
    // -1), no value passes.
    std::int32_t GetIndex(std::int32_t low, std::int32_t high)
    {
        const auto v = Get<std::int32_t>();
        if (v < low || v > high)
            throw DamagedFile{};
        return v;
    }
    // Splits off the next n bytes as a reader of their own and moves this one past them, so
    // parsing a chunk cannot run into its neighbour.
    ProjectReader Sub(std::size_t n)
    {
        Need(n);
        ProjectReader sub(m_data, n);
        Skip(n);
        return sub;
    }
    std::size_t Left() const { return m_left; }
    void Need(std::size_t n) const
    {
        if (n > m_left)
            throw DamagedFile{};
    }

private:
    // Does no check itself; callers must have established with Need or GetCount that n bytes are
    // left.
    void Skip(std::size_t n)
    {
        m_data += n;
        m_left -= n;
    }

    const std::uint8_t* m_data;
    std::size_t m_left;
};

// The order of these calls is the layout of the SETT chunk. Moving one without the matching move
// in ReadSettings shifts the fields after it.
void WriteSettings(ProjectWriter& w, const Settings& s)
{
    w.PutArray(s.unitReals);
    w.PutArray(s.unitInts);
    w.PutArray(s.unitTexts);
    w.PutCount(s.userSettings.size());
    for (const auto& [which, value] : s.userSettings) {
        w.Put(which);
        w.Put(value);
    }
    w.PutArray(s.maxObjects);
    w.PutArray(s.appVersion);
    w.PutArray(s.linkReals);
    w.PutArray(s.linkInts);
    w.PutArray(s.linkTexts);
    w.PutArray(s.contourReals);
    w.PutArray(s.contourInts);
    w.PutArray(s.contourTexts);
    w.Put(s.displayReal);
    w.PutArray(s.displayInts);
    for (const GridSettings& g : s.grids) {
        w.PutArray(g.values);
        w.Put(g.state);
    }
    w.Put(s.currentLayer);
    w.Put(s.isolateOn);
    w.Put(s.isolateLayer);
}

Settings ReadSettings(ProjectReader& r)
{
    Settings s;
    r.GetArray(s.unitReals);
    r.GetArray(s.unitInts);
    r.GetArray(s.unitTexts, kMaxPath);
    // A user setting takes 8 bytes, two i32 values.
    const std::size_t n = r.GetCount(8);
    for (std::size_t i = 0; i < n; ++i) {
        const auto which = r.Get<std::int32_t>();
        s.userSettings[which] = r.Get<std::int32_t>();
    }
    r.GetArray(s.maxObjects);
    r.GetArray(s.appVersion);
    r.GetArray(s.linkReals);
    r.GetArray(s.linkInts);
    r.GetArray(s.linkTexts, kMaxPath);
    r.GetArray(s.contourReals);
    r.GetArray(s.contourInts);
    r.GetArray(s.contourTexts, kMaxPath);
    s.displayReal = r.Get<double>();
    r.GetArray(s.displayInts);
    for (GridSettings& g : s.grids) {
        r.GetArray(g.values);
        g.state = r.Get<std::int32_t>();
    }
    // Taken unchecked here because the layers are not read yet; ReadProjectBytes checks both layer
    // indexes at the end.
    s.currentLayer = r.Get<std::int32_t>();
    s.isolateOn = r.Get<std::int32_t>();
    s.isolateLayer = r.Get<std::int32_t>();
    return s;
}

void WriteLayers(ProjectWriter& w, const std::vector<Layer>& layers)
{
    w.PutCount(layers.size());
    for (const Layer& l : layers) {
        w.PutText(l.name);
        w.Put(l.value1);
        w.Put(l.value2);
        w.PutArray(l.values);
    }
}

std::vector<Layer> ReadLayers(ProjectReader& r)
{
    // The smallest layer: an empty name's length (4), two doubles (16) and nine i32 values (36),
    // 56 bytes in all.
    constexpr std::size_t kMinLayer = 4 + 16 + 36;
    const std::size_t n = r.GetCount(kMinLayer);
    // Record layers and the current layer are indexes into this list, so a model needs at least
    // one layer.
    if (n == 0)
        throw DamagedFile{};
    std::vector<Layer> layers(n);
    for (Layer& l : layers) {
        l.name = r.GetText(kMaxLayerName);
        l.value1 = r.Get<double>();
        l.value2 = r.Get<double>();
        r.GetArray(l.values);
    }
    return layers;
}

void WriteSchema(ProjectWriter& w, const ProjectModel& m)
{
    w.PutCount(m.attributeSets.size());
    for (const AttributeSet& set : m.attributeSets) {
        w.PutText(set.name);
        w.PutCount(set.attributes.size());
        for (const AttributeDefinition& a : set.attributes) {
            w.PutText(a.name);
            w.Put(static_cast<std::int32_t>(a.type));
            w.Put(a.size);
        }
    }
    w.PutCount(m.attributeNames.size());
    for (const std::string& name : m.attributeNames)
        w.PutText(name);
}

// Accepts 0 up to the value of Buffer, so a type added after Buffer is refused until this bound
// moves. The check also keeps unknown types out of the switch in ReadValues.
AttributeType ReadType(ProjectReader& r)
{
    return static_cast<AttributeType>(r.GetIndex(0, static_cast<std::int32_t>(AttributeType::Buffer)));
}

void ReadSchema(ProjectReader& r, ProjectModel& m)
{
    // An empty set takes 8 bytes, its name length and its attribute count. An attribute below
    // takes at least 12: name length, type and size.
    const std::size_t sets = r.GetCount(8);
    m.attributeSets.resize(sets);
    for (AttributeSet& set : m.attributeSets) {
        set.name = r.GetText(kMaxAttributeName);
        set.attributes.resize(r.GetCount(12));
        for (AttributeDefinition& a : set.attributes) {
            a.name = r.GetText(kMaxAttributeName);
            a.type = ReadType(r);
            a.size = r.GetIndex(1, kMaxAttributeSize);
        }
    }
    m.attributeNames.resize(r.GetCount(4));
    for (std::string& name : m.attributeNames)
        name = r.GetText(kMaxAttributeName);
}

void WritePoints(ProjectWriter& w, const ProjectModel& m)
{
    w.Put(m.highestPoint);
    // The count comes before the pairs, so the used slots are counted in a first pass. With
    // pointRecords {0, 4, 0, 9} the chunk holds count 2, then (1, 4) and (3, 9).
    std::size_t n = 0;
    for (std::int32_t record : m.pointRecords)
        n += record != 0;
    w.PutCount(n);
    for (std::size_t p = 0; p < m.pointRecords.size(); ++p) {
        if (m.pointRecords[p] != 0) {
            w.Put(static_cast<std::int32_t>(p));
            w.Put(m.pointRecords[p]);
        }
    }
}

void WriteRecords(ProjectWriter& w, const std::vector<Record>& records)
{
    w.PutCount(records.size());
    for (const Record& r : records) {
        // The order in this list is the order on disk and must match the assignments in
        // ReadRecords.
        for (std::int32_t v :
             {r.kind, r.layer, r.colour, r.info4, r.link, r.info6, r.info7, r.flags, r.view, r.pointNumber})
            w.Put(v);
        w.PutText(r.name);
        w.PutText(r.text);
        w.PutCount(r.coords.size());
        for (double c : r.coords)
            w.Put(c);
        w.PutCount(r.elements.size());
        for (std::int32_t e : r.elements)
            w.Put(e);
        w.PutTrimmed(r.reals);
        w.PutTrimmed(r.ints);
    }
}

// A new record kind must be added here too, or files that contain it are reported as damaged.
bool KnownKind(std::int32_t kind)
{
    switch (kind) {
    case kDeleted:
    case kPoint:
    case kPline:
    case kText:
    case kSet:
    case kTable:
    case kAttribute:
    case kBlock: return true;
    default: return false;
    }
}

// Needs m.layers filled in already, as the layer index of a record is checked against it.
void ReadRecords(ProjectReader& r, ProjectModel& m)
{
    // Ten i32 fields (40), four u32 counts for name, text, coords and elements (16) and two u8
    // counts (2): 58 bytes for a record with nothing in it.
    constexpr std::size_t kMinRecord = 40 + 16 + 2;
    const auto layers = static_cast<std::int32_t>(m.layers.size());
    m.records.resize(r.GetCount(kMinRecord));
    for (Record& rec : m.records) {
        rec.kind = r.Get<std::int32_t>();
        if (!KnownKind(rec.kind))
            throw DamagedFile{};
        rec.layer = r.GetIndex(0, layers - 1);
        rec.colour = r.Get<std::int32_t>();
        rec.info4 = r.Get<std::int32_t>();
        rec.link = r.Get<std::int32_t>();
        rec.info6 = r.Get<std::int32_t>();
        rec.info7 = r.Get<std::int32_t>();
        // Bit 0x80 is dropped on loading, so it is not carried over from the file even though
        // WriteRecords stores flags as they are.
        rec.flags = r.Get<std::int32_t>() & ~0x80;
        rec.view = r.GetIndex(0, kViewCount - 1);
        rec.pointNumber = r.Get<std::int32_t>();
        rec.name = r.GetText(kMaxRecordName);
        rec.text = r.GetText(kMaxText);
        rec.coords.resize(r.GetCount(8));
        for (double& c : rec.coords)
            c = r.Get<double>();
        rec.elements.resize(r.GetCount(4));
        for (std::int32_t& e : rec.elements)
            e = r.Get<std::int32_t>();
        r.GetTrimmed(rec.reals);
        r.GetTrimmed(rec.ints);
        // Coordinate counts are checked by kind: a point has exactly three, a pline an even
        // number.
        if (rec.kind == kPoint && rec.coords.size() != 3)
            throw DamagedFile{};
        if (rec.kind == kPline && rec.coords.size() % 2 != 0)
            throw DamagedFile{};
    }
}

// Point numbers never exceed the records ever made (each point is a record).
void ReadPoints(ProjectReader& r, ProjectModel& m)
{
    const auto recordCount = static_cast<std::int32_t>(m.records.size());
    m.highestPoint = r.GetIndex(0, recordCount);
    // Slot 0 is unused, so a point number is its own index. The bound on highestPoint also limits
    // this allocation.
    m.pointRecords.assign(static_cast<std::size_t>(m.highestPoint) + 1, 0);
    const std::size_t n = r.GetCount(8);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t point = r.GetIndex(1, m.highestPoint);
        const std::int32_t record = r.GetIndex(1, recordCount);
        // Record numbers start at 1 and 0 marks a free slot, so record 1 is m.records[0].
        const Record& rec = m.records[record - 1];
        if (m.pointRecords[point] != 0 || rec.kind != kPoint || rec.pointNumber != point)
            throw DamagedFile{};
        m.pointRecords[point] = record;
    }
    // The loop above proves that table entries lead to matching points; this one proves that no
    // point record is left out of the table. The range test must come first, as it guards the
    // index into pointRecords.
    for (std::size_t i = 0; i < m.records.size(); ++i) {
        const Record& rec = m.records[i];
        if (rec.kind == kPoint && (rec.pointNumber < 1 || rec.pointNumber > m.highestPoint ||
                                   m.pointRecords[rec.pointNumber] != static_cast<std::int32_t>(i + 1)))
            throw DamagedFile{};
    }
}

void WriteValues(ProjectWriter& w, const ProjectModel& m)
{
    w.PutCount(m.attributeValues.size());
    for (const auto& [key, value] : m.attributeValues) {
        w.Put(key.set);
        w.Put(key.record);
        w.Put(key.attribute);
        w.Put(key.element);
        w.Put(static_cast<std::int32_t>(value.type));
        switch (value.type) {
        case AttributeType::Double: w.Put(value.number); break;
        case AttributeType::Int32: w.Put(value.integer); break;
        case AttributeType::Text:
        case AttributeType::Buffer: w.PutText(value.bytes); break;
        }
    }
}

// Needs the names from ReadSchema and the records from ReadRecords. Without names the upper bound
// is -1, so a value is refused.
void ReadValues(ProjectReader& r, ProjectModel& m)
{
    const auto names = static_cast<std::int32_t>(m.attributeNames.size());
    const auto recordCount = static_cast<std::int32_t>(m.records.size());
    // Five i32 fields plus at least 4 bytes of value, an i32 or the length of an empty text, make
    // 24.
    const std::size_t n = r.GetCount(24);
    for (std::size_t i = 0; i < n; ++i) {
        AttributeKey key;
        key.set = r.GetIndex(0, names - 1);
        key.record = r.GetIndex(1, recordCount);
        key.attribute = r.GetIndex(0, names - 1);
        key.element = r.Get<std::int32_t>();
        AttributeValue value;
        value.type = ReadType(r);
        switch (value.type) {
        case AttributeType::Double: value.number = r.Get<double>(); break;
        case AttributeType::Int32: value.integer = r.Get<std::int32_t>(); break;
        case AttributeType::Text:
        case AttributeType::Buffer: value.bytes = r.GetText(kMaxAttributeSize); break;
        }
        // Written in key order: each goes at the end, and a repeated or
        // misordered key marks a damaged file.
        if (!m.attributeValues.empty() && !(std::prev(m.attributeValues.end())->first < key))
            throw DamagedFile{};
        m.attributeValues.emplace_hint(m.attributeValues.end(), key, std::move(value));
    }
}

void WriteImages(ProjectWriter& w, const std::vector<Image>& images)
{
    w.PutCount(images.size());
    for (const Image& image : images) {
        w.PutText(image.path);
        w.PutArray(image.values);
        w.Put(image.mode);
        w.Put(image.view);
    }
}

std::vector<Image> ReadImages(ProjectReader& r)
{
    // An empty path's length (4), four doubles (32) and two i32 values (8).
    std::vector<Image> images(r.GetCount(4 + 32 + 8));
    for (Image& image : images) {
        image.path = r.GetText(kMaxPath);
        r.GetArray(image.values);
        image.mode = r.Get<std::int32_t>();
        image.view = r.Get<std::int32_t>();
    }
    return images;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    boost::crc_32_type crc;
    crc.process_bytes(data, size);
    return crc.checksum();
}

} // namespace

bool detail::ReadRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t maxSize)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the S_ISREG
    // test then turns it away. Using fstat on the descriptor tests the same file that is read.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st
    {
    };
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    bytes.clear();
    std::uint8_t buffer[65536];
    // Reads until end of file instead of relying on st_size, which is 0 for files under /proc such
    // as the one ProcessUmask reads.
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // Checked before the insert, so the buffer does not grow past maxSize.
        if (bytes.size() + static_cast<std::size_t>(n) > maxSize)
            return false;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

namespace {

// A write may take fewer bytes than asked, so the loop continues from where it stopped. A result
// of 0 counts as failure, which keeps it from spinning.
bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Read from /proc: setting and restoring umask() would change it for a
// moment for every thread of the process.
mode_t ProcessUmask()
{
    std::vector<std::uint8_t> status;
    if (detail::ReadRegularFile("/proc/self/status", status, 1 << 16)) {
        const std::string text(status.begin(), status.end());
        const std::size_t at = text.find("Umask:");
        // Skips the six characters of "Umask:"; strtoul passes over the white space and reads
        // octal, so "0022" gives 022.
        if (at != std::string::npos)
            return static_cast<mode_t>(std::strtoul(text.c_str() + at + 6, nullptr, 8) & 0777);
    }
    // The usual default, taken when the status file cannot be read or has no such line.
    return 022;
}

// Sets major even when it returns kNewerFormat, so a caller can report the version; on
// kNotProjectFile it is left alone. The minor version is not tested.
std::int32_t CheckHeader(std::span<const std::uint8_t> bytes, std::int32_t& major)
{
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return kNotProjectFile;
    std::uint16_t version[2];
    std::memcpy(version, bytes.data() + sizeof kMagic, sizeof version);
    major = version[0];
    return major > kFormatMajor ? kNewerFormat : kOk;
}

} // namespace

std::vector<std::uint8_t> WriteProjectBytes(const ProjectModel& model)
{
    ProjectWriter w;
    w.bytes.insert(w.bytes.end(), std::begin(kMagic), std::end(kMagic));
    w.Put(kFormatMajor);
    w.Put(kFormatMinor);
    std::size_t c = w.BeginChunk(kTagSettings);
    WriteSettings(w, model.settings);
    w.EndChunk(c);
    c = w.BeginChunk(kTagLayers);
    WriteLayers(w, model.layers);
    w.EndChunk(c);
    c = w.BeginChunk(kTagSchema);
    WriteSchema(w, model);
    w.EndChunk(c);
    c = w.BeginChunk(kTagPoints);
    WritePoints(w, model);
    w.EndChunk(c);
    c = w.BeginChunk(kTagRecords);
    WriteRecords(w, model.records);
    w.EndChunk(c);
    c = w.BeginChunk(kTagValues);
    WriteValues(w, model);
    w.EndChunk(c);
    c = w.BeginChunk(kTagImages);
    WriteImages(w, model.images);
    w.EndChunk(c);
    // The checksum is computed before Put appends it, so it covers the magic, the version and the
    // chunks but not itself.
    w.Put(Crc32(w.bytes.data(), w.bytes.size()));
    // A member of a local object is not moved implicitly on return, so without std::move the whole
    // image would be copied.
    return std::move(w.bytes);
}

std::int32_t ReadProjectBytes(std::span<const std::uint8_t> bytes, ProjectModel& out)
{
    std::int32_t major = 0;
    if (const std::int32_t status = CheckHeader(bytes, major); status != kOk)
        return status;
    // A valid header with fewer than 16 bytes in total has no room for the CRC; this also keeps
    // the subtractions below from wrapping.
    if (bytes.size() < kHeaderSize + kCrcSize)
        return kProjectFileDamaged;
    const std::size_t body = bytes.size() - kCrcSize;
    std::uint32_t crc = 0;
    std::memcpy(&crc, bytes.data() + body, sizeof crc);
    if (crc != Crc32(bytes.data(), body))
        return kProjectFileDamaged;
    try {
        ProjectModel m;
        ProjectReader r(bytes.data() + kHeaderSize, body - kHeaderSize);
        // Chunks are read in the order the reader needs them (references are
        // checked against what came before), whatever their order in the file;
        // unknown chunks (a newer minor version) are skipped.
        std::map<std::uint32_t, ProjectReader> chunks;
        while (r.Left() != 0) {
            const auto tag = r.Get<std::uint32_t>();
            const auto length = r.Get<std::uint64_t>();
            // Compared as 64 bits before the cast, so a length too large for size_t cannot be cut
            // down to one that fits.
            if (length > r.Left())
                throw DamagedFile{};
            ProjectReader chunk = r.Sub(static_cast<std::size_t>(length));
            // emplace refuses a tag already in the map, so a repeated chunk counts as damage.
            if (!chunks.emplace(tag, chunk).second)
                throw DamagedFile{};
        }
        // Returns a reference to the reader in the map and throws when a required chunk is absent.
        // An empty chunk is still present, and fails later on its first Get.
        const auto need = [&](std::uint32_t tag) -> ProjectReader& {
            auto it = chunks.find(tag);
            if (it == chunks.end())
                throw DamagedFile{};
            return it->second;
        };
        m.settings = ReadSettings(need(kTagSettings));
        m.layers = ReadLayers(need(kTagLayers));
        ReadSchema(need(kTagSchema), m);
        ReadRecords(need(kTagRecords), m);
        ReadPoints(need(kTagPoints), m);
        ReadValues(need(kTagValues), m);
        m.images = ReadImages(need(kTagImages));
        // isolateLayer may also be -1, while currentLayer must name an existing layer.
        const auto layers = static_cast<std::int32_t>(m.layers.size());
        if (m.settings.currentLayer < 0 || m.settings.currentLayer >= layers || m.settings.isolateLayer < -1 ||
            m.settings.isolateLayer >= layers)
            throw DamagedFile{};
        out = std::move(m);
        return kOk;
    } catch (const DamagedFile&) {
        return kProjectFileDamaged;
    }
}

std::int32_t ReadProjectFile(const std::string& systemPath, ProjectModel& out)
{
    std::vector<std::uint8_t> bytes;
    if (!detail::ReadRegularFile(systemPath, bytes, SIZE_MAX))
        return kFileCannotBeOpened;
    return ReadProjectBytes(bytes, out);
}

std::int32_t WriteProjectFile(const std::string& systemPath, const ProjectModel& model)
{
    const std::vector<std::uint8_t> bytes = WriteProjectBytes(model);
    const std::size_t slash = systemPath.rfind('/');
    // Keeps the slash: "/a/b.pro" gives "/a/", and a bare "b.pro" gives an empty folder, so the
    // temporary lands in the working directory. Sharing the target's folder lets rename replace it
    // in one step, which does not work across file systems.
    const std::string folder = slash == std::string::npos ? std::string() : systemPath.substr(0, slash + 1);
    std::string temp = folder + ".vyk-project-XXXXXX";
    // mkstemp replaces the X characters in temp itself, so temp holds the real name for the rename
    // and unlink below.
    FileDescriptor file(::mkstemp(temp.data()));
    if (file.fd < 0)
        return kFileCannotBeWritten;
    struct stat st
    {
    };
    mode_t mode = 0;
    if (::stat(systemPath.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // mkstemp creates the file for its owner alone and fchmod ignores the umask, so a new
        // file's mode is worked out by hand: 0666 with umask 022 gives 0644.
        mode = 0666 & ~ProcessUmask();
    }
    // The data is synced before the rename, so a crash should not leave the target name on a file
    // whose contents were not yet stored.
    const bool written = ::fchmod(file.fd, mode) == 0 && WriteAll(file.fd, bytes) && ::fsync(file.fd) == 0;
    // Closed by hand because close can report a write error that the destructor would drop.
    // Setting fd to -1 then stops the destructor from closing the number again, when another
    // thread may have reused it.
    const bool closed = ::close(file.fd) == 0;
    file.fd = -1;
    if (!written || !closed || ::rename(temp.c_str(), systemPath.c_str()) != 0) {
        ::unlink(temp.c_str());
        return kFileCannotBeWritten;
    }
    return kOk;
}

// Walks the chunk headers and seeks past the contents, so its cost does not grow with the
// drawing's size. The CRC is not checked, so kOk here does not mean that ReadProjectBytes will
// accept the file.
std::int32_t ReadProjectFileHeader(const std::string& systemPath, std::int32_t& major, std::int32_t& records,
                                   std::int32_t& points)
{
    FileDescriptor file(::open(systemPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st
    {
    };
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return kFileCannotBeOpened;
    // A short read counts as failure, so callers get the full size or false.
    const auto readAt = [&](std::uint64_t offset, void* to, std::size_t size) {
        return ::pread(file.fd, to, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
    };
    std::uint8_t header[kHeaderSize];
    if (!readAt(0, header, sizeof header))
        return kNotProjectFile;
    if (const std::int32_t status = CheckHeader(header, major); status != kOk)
        return status;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size < kHeaderSize + kCrcSize)
        return kProjectFileDamaged;
    const std::uint64_t end = size - kCrcSize;
    records = points = 0;
    for (std::uint64_t at = kHeaderSize; at < end;) {
        std::uint8_t chunk[kChunkHeaderSize];
        if (end - at < kChunkHeaderSize || !readAt(at, chunk, sizeof chunk))
            return kProjectFileDamaged;
        std::uint32_t tag = 0;
        std::uint64_t length = 0;
        std::memcpy(&tag, chunk, 4);
        std::memcpy(&length, chunk + 4, 8);
        at += kChunkHeaderSize;
        // at cannot exceed end here, and comparing with the difference avoids the wrap that at +
        // length could have with a huge length.
        if (length > end - at)
            return kProjectFileDamaged;
        if (tag == kTagRecords || tag == kTagPoints) {
            // RECS starts with its count; PNTS with the highest number, then its count.
            std::uint32_t values[2] = {0, 0};
            // PNTS needs 8 bytes because its count is the second value; points is therefore the
            // number of points in the table, not the highest number given.
            const std::size_t need = tag == kTagRecords ? 4 : 8;
            if (length < need || !readAt(at, values, need))
                return kProjectFileDamaged;
            (tag == kTagRecords ? records : points) =
                static_cast<std::int32_t>(tag == kTagRecords ? values[0] : values[1]);
        }
        at += length;
    }
    return kOk;
}

} // namespace Vyk::drawing_engine
