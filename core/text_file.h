#pragma once
// Small file and path helpers of the geodesy and drawing libraries: path
// comparison, extension and existence tests, whole text files read as UTF-8
// whatever their byte-order mark, 64-bit seek and tell, byte-reversed binary
// elements and temporary file names.
#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <cstdio>
#include <istream>
#include <string>
#include <vector>

namespace Vyk {

enum class text_encoding { none = 0, utf8 = 1, utf16_le = 2, utf16_be = 3, utf32_le = 4, utf32_be = 5 };

// Equal after "\" becomes "/", ignoring the case of a to z.
bool path_iequals(const std::u16string& a, const std::u16string& b);
// The extension text may come with or without its leading ".".
bool has_extension(const boost::filesystem::path& path, const std::u16string& extension);
bool file_exists(const boost::filesystem::path& path) noexcept;

// A wide path (either separator) as the file system's UTF-8 path.
boost::filesystem::path to_system_path(const std::u16string& path);
// Null when the file cannot be opened; the caller closes the stream.
std::FILE* open_file(const std::u16string& path, const std::string& mode);

std::string to_utf8(const std::u16string& text);
std::u16string from_utf8(const std::string& text);
std::string to_generic_slashes(std::string text);
std::u16string to_generic_slashes(std::u16string text);

boost::filesystem::path absolute_path(const boost::filesystem::path& path, const boost::filesystem::path& base);
// Empty when both name the same place.
boost::filesystem::path make_relative_path(const boost::filesystem::path& from, const boost::filesystem::path& to);

// Throws file_open_error when the file cannot be opened.
std::string read_text_file(const std::u16string& path);
// The whole file as bytes; returns their count. Only regular files are read
// (a FIFO or a device would block or never end). Throws file_open_error when
// the path is no regular file or cannot be opened, file_read_error when fewer
// bytes arrive than the file's size.
std::size_t read_whole_file(const boost::filesystem::path& path, std::vector<std::uint8_t>& bytes);
// The rest of the stream as UTF-8. Throws std::runtime_error for a failed
// stream or a UTF-32 text, utf_encoding_error for bad UTF-16.
std::string read_text(std::istream& stream);
text_encoding detect_text_encoding(const unsigned char (&head)[4]);
std::size_t bom_length(text_encoding encoding);

std::int64_t seek64(std::FILE* file, std::int64_t offset, int origin);
std::int64_t tell64(std::FILE* file);
// Mode 1 plain, mode 0 with the bytes of each element reversed; any other mode does nothing.
std::size_t read_elements(void* buffer, std::size_t size, std::size_t count, std::FILE* file, int mode);
std::size_t write_elements(const void* data, std::size_t size, std::size_t count, std::FILE* file, int mode);

// The name of the first set variable of "OWTTMP", "TMP", "TEMP", "TMPDIR",
// allocated with malloc (the caller frees it), or null.
char* temp_variable_name();
// Creates a new empty file (mode 0600) in the temporary folder and returns its
// name; empty when it cannot be created.
std::string make_temp_file_name(const char* prefix);
// Null-safe case-insensitive byte comparison: a null first text is less.
int compare_no_case(const char* a, const char* b);

}  // namespace Vyk

void ReverseByteOrder(void* data, std::size_t size, std::size_t count);
