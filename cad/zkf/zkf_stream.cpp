/*
 * Gives the readers one seekable view of bytes, whether they lie in memory or in a file.
 * read_exact builds on the read_some of each stream and turns a short read into an error; both
 * streams keep their own position, which seek sets without checking it against the end.
 * open_input_stream chooses between them by size and fills the memory copy through a file_stream
 * that it then drops.
 */
#include "cad/zkf/zkf_stream.h"

#include "cad/zkf/zkf_errors.h"
#include "core/file_open_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vyk::zkf {

void input_stream::read_exact(void* buffer, std::size_t count)
{
    const std::int64_t at = tell();
    // A position past the end counts as nothing left; without that, the negative difference would
    // become a huge number in the unsigned comparison. With size 100, a read of 8 at 96 has 4 left
    // and throws.
    const std::int64_t left = at < size() ? size() - at : 0;
    if (static_cast<std::uint64_t>(left) < count)
        throw unexpected_eof_error();
    auto* out = static_cast<char*>(buffer);
    while (count != 0) {
        const std::size_t got = read_some(out, count);
        if (got == 0)
            throw unexpected_eof_error(); // the file shrank under us
        out += got;
        count -= got;
    }
}

std::size_t memory_stream::read_some(void* buffer, std::size_t count)
{
    const auto size = static_cast<std::int64_t>(m_bytes.size());
    if (m_position >= size)
        return 0;
    const std::size_t n = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(size - m_position));
    std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += static_cast<std::int64_t>(n);
    return n;
}

void memory_stream::seek(std::int64_t position)
{
    if (position < 0)
        throw unexpected_eof_error();
    m_position = position;
}

file_stream::file_stream(const boost::filesystem::path& path) : m_path(path)
{
    // Names come from payloads: a FIFO or a device must fail at once, not
    // block the reader, so open without waiting and take regular files only.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info
    {
    };
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // The destructor does not run when a constructor throws, so a descriptor that is already
        // open has to be closed here.
        if (m_fd >= 0)
            ::close(m_fd);
        throw file_open_error(path);
    }
    m_size = info.st_size;
}

file_stream::~file_stream()
{
    ::close(m_fd);
}

std::size_t file_stream::read_some(void* buffer, std::size_t count)
{
    for (;;) {
        // pread takes its offset from m_position and leaves the descriptor's own offset alone. The
        // position moves only after a successful read, so a call interrupted by a signal is
        // repeated at the same place.
        const ssize_t got = ::pread(m_fd, buffer, count, m_position);
        if (got >= 0) {
            m_position += got;
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR)
            throw file_read_error(m_path);
    }
}

void file_stream::seek(std::int64_t position)
{
    if (position < 0)
        throw unexpected_eof_error();
    m_position = position;
}

namespace {

// The first min(size, limit) bytes of an open file.
std::string ZkfStreamReadHead(file_stream& file, const boost::filesystem::path& path, std::int64_t limit)
{
    const std::int64_t wanted = std::min(file.size(), std::max<std::int64_t>(limit, 0));
    std::string bytes(static_cast<std::size_t>(wanted), '\0');
    file.seek(0);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t got = file.read_some(bytes.data() + done, bytes.size() - done);
        if (got == 0)
            throw file_read_error(path); // shorter than its size said
        done += got;
    }
    return bytes;
}

} // namespace

bool read_file_to_string(const boost::filesystem::path& path, std::string& text, std::int64_t limit)
{
    file_stream file(path);
    text = ZkfStreamReadHead(file, path, limit);
    // Compares the file's size, not whether text was cut off: a file of exactly limit bytes gives
    // true although all of it was read.
    return file.size() >= limit;
}

std::unique_ptr<input_stream> open_input_stream(const boost::filesystem::path& path)
{
    auto file = std::make_unique<file_stream>(path);
    if (file->size() >= memory_copy_limit)
        return file;
    return std::make_unique<memory_stream>(ZkfStreamReadHead(*file, path, memory_copy_limit));
}

} // namespace Vyk::zkf
