#pragma once
// The byte streams the ZKF readers walk: a seekable input over a file, or over
// an in-memory copy of one. Files below memory_copy_limit are read whole and
// parsed from memory; larger ones straight from the file.
#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace Vyk::zkf {

inline constexpr std::int64_t memory_copy_limit = 0x3200000; // 52,428,800 bytes

class input_stream
{
public:
    virtual ~input_stream() = default;

    // Reads up to count bytes at the current position and moves past them;
    // returns how many were read, fewer only at the end of the stream.
    // Throws file_read_error when the underlying file cannot be read.
    virtual std::size_t read_some(void* buffer, std::size_t count) = 0;
    // Moves to an absolute position; a position past the end is allowed (reads
    // there give nothing). Throws unexpected_eof_error for a negative position.
    virtual void seek(std::int64_t position) = 0;
    // Never fails.
    virtual std::int64_t tell() const = 0;
    // The stream's length in bytes, fixed when it was opened. Never fails.
    virtual std::int64_t size() const = 0;

    // Moves by offset from the current position; throws as seek.
    void skip(std::int64_t offset) { seek(tell() + offset); }
    // Reads exactly count bytes; throws unexpected_eof_error, before reading
    // anything, when the stream ends first (reading on past the end of a block
    // is allowed, past the end of the stream is not).
    void read_exact(void* buffer, std::size_t count);
    template <typename T>
    T read_value()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        read_exact(&value, sizeof(T));
        return value;
    }
};

// A stream over bytes it owns. Never fails.
class memory_stream final : public input_stream
{
public:
    explicit memory_stream(std::string bytes) : m_bytes(std::move(bytes)) {}

    std::size_t read_some(void* buffer, std::size_t count) override;
    void seek(std::int64_t position) override;
    std::int64_t tell() const override { return m_position; }
    std::int64_t size() const override { return static_cast<std::int64_t>(m_bytes.size()); }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    std::int64_t m_position = 0;
};

// A stream reading a file through positioned reads. Opened for reading only;
// other processes may go on reading and writing the file.
class file_stream final : public input_stream
{
public:
    // Throws file_open_error when the file cannot be opened or is a folder.
    explicit file_stream(const boost::filesystem::path& path);
    ~file_stream() override;
    file_stream(const file_stream&) = delete;
    file_stream& operator=(const file_stream&) = delete;

    std::size_t read_some(void* buffer, std::size_t count) override;
    void seek(std::int64_t position) override;
    std::int64_t tell() const override { return m_position; }
    std::int64_t size() const override { return m_size; }

private:
    boost::filesystem::path m_path;
    int m_fd = -1;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
};

// Reads min(file size, limit) bytes from the start of the file into text
// (resized to that). Returns true when the file holds at least limit bytes.
// Throws file_open_error when the file cannot be opened, file_read_error when
// the read fails.
bool read_file_to_string(const boost::filesystem::path& path, std::string& text, std::int64_t limit);

// The stream a whole-file load walks: a memory copy when the file is smaller
// than memory_copy_limit, else the file itself. Offsets are the same in both.
// Throws file_open_error or file_read_error.
std::unique_ptr<input_stream> open_input_stream(const boost::filesystem::path& path);

} // namespace Vyk::zkf
