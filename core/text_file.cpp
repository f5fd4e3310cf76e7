/*
 * Reads text as UTF-8, moves binary elements in either byte order, compares and converts paths,
 * and creates temporary files. A text read goes from read_text_file, which opens the file, to
 * read_text, which finds the encoding from the first four bytes and the mark table and then
 * converts the rest. Wide paths pass through to_system_path before a file is opened. The text and
 * whole-file readers throw on failure, while the functions around C streams answer with null, -1
 * or a count.
 */
#include "core/text_file.h"

#include "core/file_open_error.h"
#include "core/unicode.h"

#include <boost/filesystem/operations.hpp>

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace Vyk {

namespace {

// Only a to z change, whatever the locale; accented letters stay distinct from their capitals.
char16_t UpperAscii(char16_t c) {
  return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool EqualsNoCase(const std::u16string& a, const std::u16string& b) {
  // The sizes must be compared first, because std::equal reads as many units from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return UpperAscii(x) == UpperAscii(y); });
}

struct EncodingMark {
  text_encoding encoding;
  std::vector<unsigned char> mark;
};

// Searched in this order: UTF-32 LE before UTF-16 LE, whose mark begins the same.
const std::array<EncodingMark, 6>& EncodingMarks() {
  // An empty mark matches any head, so the row for none has to stay last; placed earlier, it would
  // hide the rows after it.
  static const std::array<EncodingMark, 6> marks = {{
      {text_encoding::utf8, {0xEF, 0xBB, 0xBF}},
      {text_encoding::utf32_be, {0x00, 0x00, 0xFE, 0xFF}},
      {text_encoding::utf32_le, {0xFF, 0xFE, 0x00, 0x00}},
      {text_encoding::utf16_be, {0xFE, 0xFF}},
      {text_encoding::utf16_le, {0xFF, 0xFE}},
      {text_encoding::none, {}},
  }};
  return marks;
}

std::string Utf16BytesToUtf8(const std::string& bytes, bool bigEndian) {
  std::u16string units(bytes.size() / 2, u'\0');  // an odd last byte is ignored
  for (std::size_t i = 0; i < units.size(); ++i) {
    // Without the casts a char above 0x7F could be negative and spoil the other byte when
    // combined. The bytes AC 20 give 0x20AC in little-endian order and 0xAC20 in big-endian order.
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = bigEndian ? static_cast<char16_t>(first << 8 | second) : static_cast<char16_t>(second << 8 | first);
  }
  return Utf16ToUtf8(units);
}

}  // namespace

bool path_iequals(const std::u16string& a, const std::u16string& b) {
  return EqualsNoCase(to_generic_slashes(a), to_generic_slashes(b));
}

bool has_extension(const boost::filesystem::path& path, const std::u16string& extension) {
  // An empty wanted text becomes ".", which a file name without a dot does not match, since its
  // extension is empty.
  std::u16string wanted = extension;
  if (wanted.empty() || wanted.front() != u'.')
    wanted.insert(wanted.begin(), u'.');
  return EqualsNoCase(Utf8ToUtf16(path.extension().string()), wanted);
}

bool file_exists(const boost::filesystem::path& path) noexcept {
  // The error_code form turns a failed query into false instead of an exception, which noexcept
  // could not let out. Folders count as existing too.
  boost::system::error_code error;
  const auto status = boost::filesystem::status(path, error);
  return !error && boost::filesystem::exists(status);
}

boost::filesystem::path to_system_path(const std::u16string& path) {
  return boost::filesystem::path(to_generic_slashes(Utf16ToUtf8(path)));
}

std::FILE* open_file(const std::u16string& path, const std::string& mode) {
  Utf8ToUtf16(mode);  // a malformed mode text is refused as the UTF-8 decoder refuses it
  // Only the path is guarded: a malformed one gives null, like a file that cannot be opened, while
  // a malformed mode has already thrown.
  try {
    return std::fopen(to_system_path(path).c_str(), mode.c_str());
  } catch (const utf_encoding_error&) {
    return nullptr;
  }
}

std::string to_utf8(const std::u16string& text) {
  return Utf16ToUtf8(text);
}

std::u16string from_utf8(const std::string& text) {
  return Utf8ToUtf16(text);
}

std::string to_generic_slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::u16string to_generic_slashes(std::u16string text) {
  std::replace(text.begin(), text.end(), u'\\', u'/');
  return text;
}

boost::filesystem::path absolute_path(const boost::filesystem::path& path, const boost::filesystem::path& base) {
  return boost::filesystem::absolute(path, base);
}

boost::filesystem::path make_relative_path(const boost::filesystem::path& from, const boost::filesystem::path& to) {
  // Both paths are made absolute against the same folder, so a relative and an absolute one can be
  // compared.
  const auto current = boost::filesystem::current_path();
  const auto absFrom = absolute_path(from, current);
  const auto absTo = absolute_path(to, current);
  auto f = absFrom.begin();
  auto t = absTo.begin();
  // The shared leading elements are skipped by comparing text alone, so case matters and symbolic
  // links are not followed. From /a/b to /a/c/d, "/" and "a" are shared, "b" becomes ".." and the
  // result is "../c/d".
  while (f != absFrom.end() && t != absTo.end() && *f == *t) {
    ++f;
    ++t;
  }
  boost::filesystem::path result;
  for (; f != absFrom.end(); ++f) {
    // A "." element is no folder level, so there is nothing to climb out of.
    if (*f != ".")
      result /= "..";
  }
  for (; t != absTo.end(); ++t)
    result /= *t;
  return result;
}

std::string read_text_file(const std::u16string& path) {
  const auto systemPath = to_system_path(path);
  std::ifstream stream(systemPath.string(), std::ios::in | std::ios::binary);
  if (!stream)
    throw file_open_error(systemPath);
  return read_text(stream);
}

std::size_t read_whole_file(const boost::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  boost::system::error_code error;
  // Through the error_code form a path that cannot be queried also ends in file_open_error rather
  // than in Boost's own exception.
  if (!boost::filesystem::is_regular_file(path, error))
    throw file_open_error(path);
  std::ifstream stream(path.string(), std::ios::in | std::ios::binary);
  if (!stream)
    throw file_open_error(path);
  stream.seekg(0, std::ios::end);
  const std::streamoff size = stream.tellg();
  stream.seekg(0, std::ios::beg);
  // tellg gives -1 on failure, which must be caught before the cast below would make a huge size
  // of it.
  if (size < 0 || !stream)
    throw file_read_error(path);
  bytes.resize(static_cast<std::size_t>(size));
  if (size > 0)
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (stream.gcount() != static_cast<std::streamsize>(size)) {
    // After a short read the caller gets an empty vector, not part of a file.
    bytes.clear();
    throw file_read_error(path);
  }
  return bytes.size();
}

std::string read_text(std::istream& stream) {
  if (!stream)
    throw std::runtime_error("cannot read text from stream");
  const auto start = stream.tellg();
  stream.seekg(0, std::ios::end);
  // Measured from the current position, so text already consumed is left out; the stream must be
  // able to seek.
  const auto length = static_cast<std::size_t>(stream.tellg() - start);
  stream.seekg(start);

  // Bytes missing at the end of a short stream stay 0x01 and never complete a mark.
  unsigned char head[4] = {1, 1, 1, 1};
  const std::size_t headLength = std::min<std::size_t>(4, length);
  stream.read(reinterpret_cast<char*>(head), static_cast<std::streamsize>(headLength));

  const text_encoding encoding = detect_text_encoding(head);
  const std::size_t markLength = bom_length(encoding);
  const std::size_t textLength = length - markLength;
  // Covers an empty text and one that is only a mark; a bare UTF-32 mark therefore gives an empty
  // text and does not reach the throw below.
  if (textLength == 0)
    return {};

  std::string bytes(textLength, '\0');
  // Head bytes after the mark already belong to the text. For EF BB BF "AB" the length is 5, the
  // mark 3 and the text 2: one byte comes from the head and one from the stream.
  const std::size_t fromHead = std::min(headLength - markLength, textLength);
  std::memcpy(bytes.data(), head + markLength, fromHead);
  stream.read(bytes.data() + fromHead, static_cast<std::streamsize>(textLength - fromHead));

  switch (encoding) {
    case text_encoding::utf32_le:
    case text_encoding::utf32_be:
      throw std::runtime_error("UTF32 is not supported yet");
    case text_encoding::utf16_le:
      return Utf16BytesToUtf8(bytes, false);
    case text_encoding::utf16_be:
      return Utf16BytesToUtf8(bytes, true);
    default:
      return bytes;  // UTF-8, or unmarked text taken as UTF-8 unchecked
  }
}

// The parameter takes exactly four bytes, the length of the longest mark, so the comparison cannot
// run past the head.
text_encoding detect_text_encoding(const unsigned char (&head)[4]) {
  for (const auto& row : EncodingMarks()) {
    if (std::equal(row.mark.begin(), row.mark.end(), head))
      return row.encoding;
  }
  return text_encoding::none;
}

std::size_t bom_length(text_encoding encoding) {
  for (const auto& row : EncodingMarks()) {
    if (row.encoding == encoding)
      return row.mark.size();
  }
  return 0;
}

std::int64_t seek64(std::FILE* file, std::int64_t offset, int origin) {
  return fseeko(file, static_cast<off_t>(offset), origin) == 0 ? 0 : -1;
}

std::int64_t tell64(std::FILE* file) {
  return static_cast<std::int64_t>(ftello(file));
}

std::size_t read_elements(void* buffer, std::size_t size, std::size_t count, std::FILE* file, int mode) {
  // Checked before the read, so an unknown mode leaves the file position alone.
  if (mode != 0 && mode != 1)
    return 0;
  const std::size_t read = std::fread(buffer, size, count, file);
  if (mode == 0)
    ReverseByteOrder(buffer, size, count);
  return read;
}

std::size_t write_elements(const void* data, std::size_t size, std::size_t count, std::FILE* file, int mode) {
  if (mode == 1)
    return std::fwrite(data, size, count, file);
  if (mode != 0)
    return 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  // The caller's data is const, so the bytes are reversed in a copy, which needs as much memory
  // again.
  std::vector<unsigned char> copy(bytes, bytes + size * count);
  ReverseByteOrder(copy.data(), size, count);
  return std::fwrite(copy.data(), size, count, file);
}

namespace {

const char* const kTempVariables[] = {"OWTTMP", "TMP", "TEMP", "TMPDIR"};

// Gives the variable's name, not its value. The name is a constant, so temp_variable_name
// duplicates it for a caller who will free it.
const char* FirstSetTempVariable() {
  for (const char* name : kTempVariables) {
    if (std::getenv(name) != nullptr)
      return name;
  }
  return nullptr;
}

}  // namespace

char* temp_variable_name() {
  const char* name = FirstSetTempVariable();
  return name ? strdup(name) : nullptr;
}

std::string make_temp_file_name(const char* prefix) {
  // The first set variable decides, even when empty; empty or none means the system's folder.
  const char* name = FirstSetTempVariable();
  std::string folder = name ? std::getenv(name) : "";
  if (folder.empty())
    folder = P_tmpdir;
  std::string pattern = (boost::filesystem::path(folder) / ((prefix ? prefix : "") + std::string("XXXXXX"))).string();
  // mkstemp writes the unique name over the six X's in place and creates the file in the same
  // step, so no other process can take the name in between.
  const int fd = mkstemp(pattern.data());
  if (fd < 0)
    return {};
  // Only the descriptor is closed; the empty file stays to hold the name, and removing it is left
  // to the caller.
  close(fd);
  return pattern;
}

int compare_no_case(const char* a, const char* b) {
  // The first text is tested first, so two nulls give -1 and not 0.
  if (a == nullptr)
    return -1;
  if (b == nullptr)
    return 1;
  return strcasecmp(a, b);
}

}  // namespace Vyk

void ReverseByteOrder(void* data, std::size_t size, std::size_t count) {
  if (size < 2)
    return;
  auto* bytes = static_cast<unsigned char*>(data);
  // Each element is reversed within its own bytes and the elements keep their order: with size 2
  // and count 2, 1 2 3 4 becomes 2 1 4 3.
  for (std::size_t i = 0; i < count; ++i)
    std::reverse(bytes + i * size, bytes + (i + 1) * size);
}
