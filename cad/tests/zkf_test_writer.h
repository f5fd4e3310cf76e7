#pragma once
// Test-only ZKF writer (nothing in the system writes ZKF). Builds a file image
// in memory: the 8-byte header, then short and long blocks, with groups that
// nest and get their lengths patched when they close.
//
//     Vyk::zkf::test::zkf_writer w;
//     w.begin(Vyk::zkf::tag("grup"));
//     w.block(Vyk::zkf::tag("layr"), "Layer 1");
//     w.begin(Vyk::zkf::tag("line"));
//     w.block(Vyk::zkf::tag("glin"), Vyk::zkf::test::payload().put(0.0).put(1.0).bytes());
//     w.end();
//     w.end();
//     w.save(path);
#include "cad/zkf/zkf_tags.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace Vyk::zkf::test {

// Little-endian payload bytes, built value by value (host is little-endian).
class payload
{
public:
    template <typename T>
    payload& put(T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const char*>(&value);
        m_bytes.append(p, sizeof(T));
        return *this;
    }
    payload& put_u8(std::uint8_t v) { return put(v); }
    payload& put_u16(std::uint16_t v) { return put(v); }
    payload& put_u32(std::uint32_t v) { return put(v); }
    payload& put_double(double v) { return put(v); }
    payload& put_float(float v) { return put(v); }
    payload& put_bytes(const std::string& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    // A u32 length and the bytes, as in the custom attribute pairs.
    payload& put_counted(const std::string& bytes)
    {
        put_u32(static_cast<std::uint32_t>(bytes.size()));
        return put_bytes(bytes);
    }
    const std::string& bytes() const { return m_bytes; }
    operator const std::string&() const { return m_bytes; }

private:
    std::string m_bytes;
};

class zkf_writer
{
public:
    // Writes the header: version_byte (bit 7 is the marker) and the signature.
    explicit zkf_writer(std::uint8_t version_byte = 0x80, bool with_header = true)
    {
        if (with_header) {
            m_bytes.push_back(static_cast<char>(version_byte));
            m_bytes.append("ZKF\r\n\x1A\n", 7);
        }
    }

    // A long block: tag, flags, length, payload.
    zkf_writer& block(std::uint32_t tag, const std::string& payload_bytes, std::uint16_t flags = 0)
    {
        return block_with_length(tag, payload_bytes, static_cast<std::uint32_t>(payload_bytes.size()), flags);
    }
    // A long block whose length field says length whatever the payload holds
    // (for damaged files).
    zkf_writer& block_with_length(std::uint32_t tag, const std::string& payload_bytes, std::uint32_t length,
                                  std::uint16_t flags = 0)
    {
        put(tag);
        put(flags);
        put(length);
        m_bytes += payload_bytes;
        return *this;
    }
    // A short block: the tag alone, then its payload (the reader knows its length).
    zkf_writer& short_block(std::uint32_t tag, const std::string& payload_bytes)
    {
        put(tag);
        m_bytes += payload_bytes;
        return *this;
    }
    // Opens a long block whose payload is the blocks written until end();
    // flags default to the hierarchical bit.
    zkf_writer& begin(std::uint32_t tag, std::uint16_t flags = 1)
    {
        put(tag);
        put(flags);
        m_open.push_back(m_bytes.size());
        put(std::uint32_t{0});
        return *this;
    }
    zkf_writer& end()
    {
        if (m_open.empty())
            throw std::logic_error("zkf_writer: end without begin");
        const std::size_t at = m_open.back();
        m_open.pop_back();
        const auto length = static_cast<std::uint32_t>(m_bytes.size() - at - 4);
        std::memcpy(m_bytes.data() + at, &length, 4);
        return *this;
    }
    // Raw bytes, for damage.
    zkf_writer& raw(const std::string& bytes)
    {
        m_bytes += bytes;
        return *this;
    }

    const std::string& bytes() const { return m_bytes; }
    void save(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(m_bytes.data(), static_cast<std::streamsize>(m_bytes.size()));
        if (!out)
            throw std::runtime_error("zkf_writer: cannot write " + path);
    }

private:
    template <typename T>
    void put(T value)
    {
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof(T));
    }

    std::string m_bytes;
    std::vector<std::size_t> m_open;
};

} // namespace Vyk::zkf::test
