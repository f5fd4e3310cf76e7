/*
 * Builds the bytes of small surface grid files from plain layout structs. DataRegion computes
 * where each group of records starts, writes the fields with Put and PutText, and links the
 * records through offsets counted from the start of the region. WritePlain saves that region as it
 * is, while WriteContainer places it as object 1500 among the objects listed in container_layout.
 * Values are copied in the byte order of the machine, though the metadata object can be written
 * with swapped bytes. Changing a record size means changing the offsets derived from it.
 */
#pragma once
// Writers of small surface grid files for the tests and the fuzz seeds: the
// data region laid out by hand, wrapped in a container through XbcContainer's
// writer or saved alone as a plain file.
#include "cad/xbc/xbc_container.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace statgrid_test_writer {

struct property_layout
{
    std::int32_t id = 1;
    std::string name = "z";
    std::int32_t type = 10;
};

struct configuration_layout
{
    std::int32_t id = 1;
    std::int32_t kept = 0;
    std::string name = "depth";
    std::vector<property_layout> properties{property_layout{}};
};

struct layer_layout
{
    std::int32_t id = 1;
    std::string name = "Depth";
    std::int32_t kept = 0;
};

// dataOffset -1: a data block written for the entry; 0 ends the block.
struct entry_layout
{
    std::int32_t column = 32768;
    std::int32_t row = 32768;
    std::int32_t layer = 1;
    std::uint8_t level = 0;
    std::int32_t configuration = 1;
    std::int64_t dataOffset = -1;
    std::int32_t keptFirst = 0;
    std::int32_t keptSecond = 0;
    double keptDouble = 1.0;
};

// The defaults give one configuration, one layer and one index entry, with the extent 32768 to
// 32768 enclosing that entry's column and row. An outer element of indexBlocks is one block in the
// file.
struct grid_layout
{
    double x0 = 0.0;
    double y0 = 0.0;
    double cellSize = 1.0;
    std::int32_t minColumn = 32768;
    std::int32_t maxColumn = 32768;
    std::int32_t minRow = 32768;
    std::int32_t maxRow = 32768;
    std::uint8_t flag = 0;
    std::uint8_t extentValid = 1;
    std::vector<configuration_layout> configurations{configuration_layout{}};
    std::vector<layer_layout> layers{layer_layout{}};
    std::vector<std::vector<entry_layout>> indexBlocks{{entry_layout{}}};
};

// Grows the buffer with zero bytes if the value would not fit, so gaps read as zero. memcpy is
// used because fields can be unaligned, such as the double at offset 17 of an index entry.
template <typename T>
void Put(std::vector<std::uint8_t>& bytes, std::size_t offset, T value)
{
    if (bytes.size() < offset + sizeof value)
        bytes.resize(offset + sizeof value);
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// The caller must make sure that sizeof(T) bytes are present at the offset; the buffer is not
// grown here.
template <typename T>
T ValueAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Text longer than width is cut, and a text that fills the width gets no terminating zero. A
// shorter one leaves the bytes after it as they were, which is zero in a new record.
inline void PutText(std::vector<std::uint8_t>& bytes, std::size_t offset, const std::string& text, std::size_t width)
{
    if (bytes.size() < offset + width)
        bytes.resize(offset + width);
    std::memcpy(bytes.data() + offset, text.data(), std::min(text.size(), width));
}

// Table header, geometry, chained records, index blocks, then data blocks.
inline std::vector<std::uint8_t> DataRegion(const grid_layout& g)
{
    std::vector<std::uint8_t> b(162, 0);
    Put<std::int32_t>(b, 0, 20190221);
    Put<std::int32_t>(b, 4, 4);
    Put<std::int32_t>(b, 8, 20190221);
    // Records of a group have a fixed size, so the starts follow from the counts. With the default
    // layout they are 162, 162 + 1348 = 1510, 1510 + 120 = 1630 and, for the data blocks, 1630 +
    // 41024 = 42654.
    const std::size_t configStart = 162;
    const std::size_t layerStart = configStart + 1348 * g.configurations.size();
    const std::size_t indexStart = layerStart + 120 * g.layers.size();
    std::size_t dataAt = indexStart + 41024 * g.indexBlocks.size();
    const std::int64_t counts[4] = {static_cast<std::int64_t>(g.configurations.size()),
                                    static_cast<std::int64_t>(g.layers.size()),
                                    static_cast<std::int64_t>(g.indexBlocks.size()), 0};
    const std::size_t firsts[4] = {configStart, layerStart, indexStart, 0};
    // A table entry takes 24 bytes: kind, count and the offset of the first record, or 0 if there
    // is none. Kind 3 keeps count 0 and offset 0 although data blocks are written; the index
    // entries lead to those.
    for (int k = 0; k < 4; ++k) {
        Put<std::int32_t>(b, 12 + 24 * k, k);
        Put<std::int32_t>(b, 16 + 24 * k, static_cast<std::int32_t>(counts[k]));
        Put<std::int64_t>(b, 20 + 24 * k, counts[k] != 0 ? static_cast<std::int64_t>(firsts[k]) : 0);
    }
    Put<std::int32_t>(b, 108, 20190221);
    Put<double>(b, 112, g.x0);
    Put<double>(b, 120, g.y0);
    Put<double>(b, 128, g.cellSize);
    Put<double>(b, 136, 128.0);
    Put<std::int32_t>(b, 144, g.minColumn);
    Put<std::int32_t>(b, 148, g.maxColumn);
    Put<std::int32_t>(b, 152, g.minRow);
    Put<std::int32_t>(b, 156, g.maxRow);
    Put<std::uint8_t>(b, 160, g.flag);
    Put<std::uint8_t>(b, 161, g.extentValid);

    // Sizes the buffer for the whole record before filling in its header, so fields left out stay
    // zero. A next offset of 0 ends the chain.
    const auto recordStart = [&](std::size_t at, std::int32_t kind, std::int32_t length, std::size_t next) {
        b.resize(std::max(b.size(), at + static_cast<std::size_t>(length)));
        Put<std::int32_t>(b, at, kind);
        Put<std::int32_t>(b, at + 4, length);
        Put<std::int64_t>(b, at + 8, static_cast<std::int64_t>(next));
    };
    for (std::size_t i = 0; i < g.configurations.size(); ++i) {
        const std::size_t at = configStart + 1348 * i;
        const configuration_layout& c = g.configurations[i];
        recordStart(at, 0, 1348, i + 1 < g.configurations.size() ? at + 1348 : 0);
        Put<std::int32_t>(b, at + 24, c.id);
        Put<std::int32_t>(b, at + 28, c.kept);
        PutText(b, at + 32, c.name, 32);
        // The full number of properties is stored, while the loop stops at the 32 slots the record
        // holds: 33 properties give a count of 33 and 32 filled slots.
        Put<std::int32_t>(b, at + 64, static_cast<std::int32_t>(c.properties.size()));
        for (std::size_t p = 0; p < c.properties.size() && p < 32; ++p) {
            Put<std::int32_t>(b, at + 68 + 40 * p, c.properties[p].id);
            PutText(b, at + 72 + 40 * p, c.properties[p].name, 32);
            Put<std::int32_t>(b, at + 104 + 40 * p, c.properties[p].type);
        }
    }
    for (std::size_t i = 0; i < g.layers.size(); ++i) {
        const std::size_t at = layerStart + 120 * i;
        recordStart(at, 1, 120, i + 1 < g.layers.size() ? at + 120 : 0);
        Put<std::int32_t>(b, at + 24, g.layers[i].id);
        PutText(b, at + 28, g.layers[i].name, 64);
        Put<std::int32_t>(b, at + 92, g.layers[i].kept);
        Put<double>(b, at + 112, 1.0);
    }
    std::vector<std::size_t> dataBlocks;
    for (std::size_t i = 0; i < g.indexBlocks.size(); ++i) {
        const std::size_t at = indexStart + 41024 * i;
        recordStart(at, 2, 41024, i + 1 < g.indexBlocks.size() ? at + 41024 : 0);
        for (std::size_t j = 0; j < g.indexBlocks[i].size() && j < 1000; ++j) {
            const entry_layout& e = g.indexBlocks[i][j];
            const std::size_t at2 = at + 24 + 41 * j;
            std::int64_t offset = e.dataOffset;
            // A negative offset reserves 44 bytes behind the index blocks and stores their
            // position. Other values are written unchanged, so a test can point an entry wherever
            // it likes.
            if (offset < 0) {
                offset = static_cast<std::int64_t>(dataAt);
                dataBlocks.push_back(dataAt);
                dataAt += 28 + 16;
            }
            Put<std::int32_t>(b, at2, e.keptFirst);
            Put<std::int32_t>(b, at2 + 4, e.column);
            Put<std::int32_t>(b, at2 + 8, e.row);
            Put<std::int32_t>(b, at2 + 12, e.layer);
            Put<std::uint8_t>(b, at2 + 16, e.level);
            Put<double>(b, at2 + 17, e.keptDouble);
            Put<std::int32_t>(b, at2 + 25, e.configuration);
            Put<std::int32_t>(b, at2 + 29, e.keptSecond);
            Put<std::int64_t>(b, at2 + 33, offset);
        }
    }
    // The data blocks are filled in once the entries have claimed their places. The length field
    // holds 28, and the 16 bytes after that stay zero.
    for (std::size_t at : dataBlocks) {
        b.resize(std::max(b.size(), at + 28 + 16));
        Put<std::int32_t>(b, at, 3);
        Put<std::int32_t>(b, at + 4, 28);
        Put<std::int32_t>(b, at + 24, 1);
    }
    return b;
}

inline const char* const kLayerOneProperties = R"({"Version":20230101,"Layers":{"1":{"type":0}}})";

struct container_layout
{
    // Object ids in file order; 10635, 10645 and 10650 wrap the object that
    // follows them.
    std::vector<int> objects{1500, 1501, 15000, 999999999};
    std::string properties = kLayerOneProperties;
    std::int32_t area = 4096; // metadata area length; the text is cut or padded to it
    bool bigEndianMetadata = false;
    std::string georefText = "LOCAL_CS[\"grid\"]";
    std::uint16_t georefVersion = 2;
};

// The payload is two words, area length and text length, then the area itself. The text length is
// that of the uncut text, so it can exceed a small area. The area must not be negative.
inline std::vector<std::uint8_t> MetadataPayload(const container_layout& c)
{
    std::vector<std::uint8_t> p(8 + static_cast<std::size_t>(c.area), 0);
    std::int32_t words[2] = {c.area, static_cast<std::int32_t>(c.properties.size())};
    if (c.bigEndianMetadata)
        for (std::int32_t& w : words)
            w = static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(w)));
    std::memcpy(p.data(), words, 8);
    std::memcpy(p.data() + 8, c.properties.data(), std::min<std::size_t>(c.properties.size(), c.area));
    return p;
}

// Payload of a georeference object of version 2 with an empty box.
inline std::vector<std::uint8_t> GeorefPayload(const std::string& text)
{
    std::vector<std::uint8_t> p(158 + text.size(), 0);
    for (std::size_t i : {0, 2, 4, 10, 12, 14})
        Put<double>(p, 8 * i, 1.7976931348623157e308);
    for (std::size_t i : {1, 3, 5, 11, 13, 15})
        Put<double>(p, 8 * i, -1.7976931348623157e308);
    Put<std::int32_t>(p, 154, static_cast<std::int32_t>(text.size()));
    std::memcpy(p.data() + 158, text.data(), text.size());
    return p;
}

// A big-endian extended record header written by hand.
inline std::vector<std::uint8_t> BigEndianHeader(std::int32_t id, std::int64_t size, std::uint16_t version)
{
    std::vector<std::uint8_t> h(32, 0);
    // Copies the value's bytes in reverse, which gives big-endian on a little-endian machine. The
    // size is written twice, in 32 bits at offset 4 and in 64 bits at 15.
    const auto put = [&](std::size_t at, const void* v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            h[at + i] = static_cast<const std::uint8_t*>(v)[n - 1 - i];
    };
    const std::int32_t size32 = static_cast<std::int32_t>(size);
    put(0, &id, 4);
    put(4, &size32, 4);
    h[10] = 1;
    h[11] = 1;
    h[12] = 0;
    put(13, &version, 2);
    put(15, &size, 8);
    return h;
}

inline void WriteContainer(const boost::filesystem::path& path, const grid_layout& g, const container_layout& c = {})
{
    Vyk::XbcContainer x;
    x.OpenFile(path, "wb");
    const std::string head = "%% KRV 2.1 Binary\n%%\f\n";
    x.Write(head.data(), 1, head.size());
    std::vector<std::int64_t> wrappers;
    for (int id : c.objects) {
        std::vector<std::uint8_t> payload;
        std::uint16_t version = 1;
        // A wrapper starts with size 0, as its content is not written yet; its payload position is
        // kept so that the header can be rewritten once the data object has ended.
        if (id == 10635 || id == 10645 || id == 10650) {
            x.BeginObject(id, 1, 0);
            wrappers.push_back(x.PayloadStart());
            continue;
        }
        if (id == 1500) {
            payload = DataRegion(g);
        } else if (id == 1501) {
            payload = MetadataPayload(c);
            // The hand-written header takes the place of BeginObject and EndObject, hence the
            // continue.
            if (c.bigEndianMetadata) {
                const std::vector<std::uint8_t> h = BigEndianHeader(1501, static_cast<std::int64_t>(payload.size()), 1);
                x.Write(h.data(), 1, h.size());
                x.Write(payload.data(), 1, payload.size());
                continue;
            }
        } else if (id == 15000) {
            payload = GeorefPayload(c.georefText);
            // The payload keeps the layout of version 2 whatever number is announced here.
            version = c.georefVersion;
        }
        x.BeginObject(id, version, static_cast<std::int64_t>(payload.size()));
        if (!payload.empty())
            x.Write(payload.data(), 1, payload.size());
        if (id != 999999999)
            x.EndObject();
        // Object 1500 completes the wrapper begun last. This comes after EndObject, when the data
        // object is finished.
        if (id == 1500 && !wrappers.empty()) {
            // The wrapper holds the data object.
            x.RewriteObjectHeader(wrappers.back());
            wrappers.pop_back();
        }
    }
    x.Close();
}

inline void WritePlain(const boost::filesystem::path& path, const grid_layout& g)
{
    const std::vector<std::uint8_t> bytes = DataRegion(g);
    std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<std::uint8_t> ReadFileBytes(const boost::filesystem::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace statgrid_test_writer
