/*
 * Checks how text files are decoded and how files, paths, binary elements and temporary names are
 * handled. read_text picks the encoding from the leading byte order mark and returns UTF-8; small
 * helpers build the raw bytes and feed them through a memory stream. Tests that need real files
 * share a fixture that creates a folder with a random name and removes it afterwards.
 */
#include "core/text_file.h"

#include "core/file_open_error.h"
#include "core/unicode.h"
#include "core/tests/environment_guard.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = boost::filesystem;
using namespace Vyk;

namespace {

// Taking ints lets callers write values such as 0xEF, which would not convert to a signed char
// inside braces. Zero bytes are kept as well, where a plain string literal would end.
std::string FileBytes(std::initializer_list<int> values) {
  std::string text;
  for (int v : values)
    text += static_cast<char>(v);
  return text;
}

std::string ReadBytes(const std::string& bytes) {
  std::istringstream stream(bytes);
  return read_text(stream);
}

TEST(TextFile, PathComparisonAndExtension) {
  // The comparison ignores case and treats both slash styles as equal.
  EXPECT_TRUE(path_iequals(u"C:\\Data\\Grid.gsb", u"c:/data/grid.GSB"));
  EXPECT_FALSE(path_iequals(u"C:\\Data\\Grid.gsb", u"C:\\Data\\Grid.gs"));
  EXPECT_TRUE(has_extension("/grids/grid.GSB", u"gsb"));
  EXPECT_TRUE(has_extension("/grids/grid.GSB", u".GSB"));
  EXPECT_FALSE(has_extension("/grids/grid", u"gsb"));
  // A name made up of nothing but the extension counts as having it.
  EXPECT_TRUE(has_extension("/grids/.gsb", u"gsb"));
}

struct ReadCase {
  std::string input;
  std::string expected;
};

TEST(TextFile, ReadTextDecodesEveryMark) {
  // EF BB BF marks UTF-8, FF FE little-endian UTF-16 and FE FF big-endian. An odd last byte is
  // dropped, so 0x42 vanishes. The units D83D and DE00 form one surrogate pair and become the four
  // bytes F0 9F 98 80.
  const ReadCase cases[] = {
      {"", ""},
      {FileBytes({0xEF, 0xBB, 0xBF, 0x61}), "a"},
      {FileBytes({0xFF, 0xFE, 0x61, 0x00}), "a"},
      {FileBytes({0xFE, 0xFF, 0x00, 0x61}), "a"},
      {FileBytes({0xFF, 0xFE}), ""},
      {FileBytes({0xFF, 0xFE, 0x00, 0x00}), ""},
      {"ab", "ab"},
      {FileBytes({0xFF, 0xFE, 0x41, 0x00, 0x42}), "A"},
      {FileBytes({0xFF, 0xFE, 0xE6, 0x00, 0x3D, 0xD8, 0x00, 0xDE}), "\xC3\xA6\xF0\x9F\x98\x80"},
      {"plain text longer than the mark", "plain text longer than the mark"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadBytes(c.input), c.expected) << testing::PrintToString(c.input);
}

TEST(TextFile, ReadTextErrors) {
  try {
    // FF FE 00 00 with data after it is taken as the UTF-32 mark and refused, while the same four
    // bytes alone give empty text in the table above.
    ReadBytes(FileBytes({0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00}));
    FAIL() << "UTF-32 accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "UTF32 is not supported yet");
  }
  // D83D is the first half of a surrogate pair, and nothing follows it.
  EXPECT_THROW(ReadBytes(FileBytes({0xFF, 0xFE, 0x3D, 0xD8})), utf_encoding_error);
  std::istringstream failed("abc");
  failed.setstate(std::ios::failbit);
  try {
    read_text(failed);
    FAIL() << "failed stream accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "cannot read text from stream");
  }
}

TEST(TextFile, ReadTextStartsAtTheCurrentPosition) {
  std::istringstream stream("skip" + FileBytes({0xEF, 0xBB, 0xBF}) + "rest");
  // The mark is recognised at offset 4, so reading must neither rewind nor look for it at the
  // start of the stream.
  stream.seekg(4);
  EXPECT_EQ(read_text(stream), "rest");
}

class TextFileFolder : public testing::Test {
protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / fs::unique_path("vyk-text-%%%%-%%%%");
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(TextFileFolder, ReadTextFileAndOpenError) {
  const fs::path file = folder / "marked.txt";
  // The unnamed stream closes at the end of the statement, which writes the bytes out before the
  // file is read.
  std::ofstream(file.string(), std::ios::binary) << FileBytes({0xFE, 0xFF, 0x00, 0x61});
  EXPECT_EQ(read_text_file(Utf8ToUtf16(file.string())), "a");

  const std::string missing = (folder / "missing.txt").string();
  try {
    read_text_file(Utf8ToUtf16(missing));
    FAIL() << "missing file opened";
  } catch (const file_open_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot open " + missing);
    EXPECT_EQ(e.path.string(), missing);
  }
}

TEST_F(TextFileFolder, FileExistsAndOpenFile) {
  EXPECT_TRUE(file_exists(folder));
  EXPECT_FALSE(file_exists(folder / "none"));
  // On POSIX a backslash is an ordinary character in a name, so finding new.bin inside the folder
  // shows that open_file converted it.
  std::u16string wide = Utf8ToUtf16(folder.string()) + u"\\new.bin";
  std::FILE* file = open_file(wide, "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_TRUE(fs::exists(folder / "new.bin"));
  EXPECT_EQ(open_file(Utf8ToUtf16((folder / "none" / "x").string()), "rb"), nullptr);
}

TEST(TextFile, RelativePaths) {
  // The path leads from the first argument to the second. A trailing slash adds no step, so /a/b/
  // to /a is one level up.
  EXPECT_EQ(make_relative_path("/a/b", "/a/c/d"), fs::path("../c/d"));
  EXPECT_TRUE(make_relative_path("/a", "/a").empty());
  EXPECT_EQ(make_relative_path("/a/b/", "/a"), fs::path(".."));
}

TEST(TextFile, ReverseByteOrder) {
  unsigned char data[] = {1, 2, 3, 4, 5, 6};
  // Three elements of two bytes are reversed one by one. Sizes 1 and 0 below leave the data as it
  // is.
  ReverseByteOrder(data, 2, 3);
  EXPECT_EQ(std::string(data, data + 6), FileBytes({2, 1, 4, 3, 6, 5}));
  ReverseByteOrder(data, 1, 6);
  ReverseByteOrder(data, 0, 6);
  EXPECT_EQ(std::string(data, data + 6), FileBytes({2, 1, 4, 3, 6, 5}));
}

TEST_F(TextFileFolder, ElementsRoundTripAndSeek) {
  const std::string name = (folder / "elements.bin").string();
  std::FILE* file = std::fopen(name.c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  const std::uint16_t values[] = {0x0102, 0x0304};
  EXPECT_EQ(write_elements(values, 2, 2, file, 0), 2u);
  EXPECT_EQ(values[0], 0x0102);  // the caller's data stays as it was
  EXPECT_EQ(write_elements(values, 2, 2, file, 1), 2u);
  // The last argument selects the byte order. The value 2 is rejected and writes nothing, so the
  // position is 8: two writes of four bytes.
  EXPECT_EQ(write_elements(values, 2, 2, file, 2), 0u);
  EXPECT_EQ(tell64(file), 8);

  // Besides going back to the start, the seek is needed because C requires a reposition between
  // writing and reading on one stream.
  ASSERT_EQ(seek64(file, 0, SEEK_SET), 0);
  std::uint16_t swapped[2] = {};
  EXPECT_EQ(read_elements(swapped, 2, 2, file, 0), 2u);
  EXPECT_EQ(swapped[0], 0x0102);
  EXPECT_EQ(swapped[1], 0x0304);
  std::uint16_t untouched[2] = {7, 7};
  // A rejected order must not consume input: the buffer keeps its sevens and the position stays at
  // 4.
  EXPECT_EQ(read_elements(untouched, 2, 2, file, 2), 0u);
  EXPECT_EQ(untouched[0], 7);
  EXPECT_EQ(tell64(file), 4);
  EXPECT_EQ(seek64(file, -100, SEEK_SET), -1);
  std::fclose(file);
}

TEST_F(TextFileFolder, TempFileNameFollowsTheVariableOrder) {
  EnvironmentGuard env;
  // With OWTTMP and TMP unset, TEMP is next. TMPDIR names a folder that should not exist, so using
  // it first would show.
  env.Set("OWTTMP", nullptr);
  env.Set("TMP", nullptr);
  env.Set("TEMP", folder.c_str());
  env.Set("TMPDIR", "/nonexistent");

  char* variable = temp_variable_name();
  ASSERT_NE(variable, nullptr);
  EXPECT_STREQ(variable, "TEMP");
  // The name is returned in memory that the caller has to release with free.
  std::free(variable);

  const std::string name = make_temp_file_name("grid");
  EXPECT_EQ(fs::path(name).parent_path(), folder);
  EXPECT_EQ(fs::path(name).filename().string().rfind("grid", 0), 0u);
  struct stat info {};
  // The file already exists when its name is returned, readable and writable by its owner alone. A
  // second call must therefore pick another name.
  ASSERT_EQ(stat(name.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(make_temp_file_name("grid"), name);

  // An empty TMP decides before TEMP and means the system's folder.
  env.Set("TMP", "");
  const std::string fallback = make_temp_file_name("vyktest");
  EXPECT_EQ(fs::path(fallback).parent_path(), fs::path(P_tmpdir));
  // This file lies outside the fixture's folder, so TearDown would not remove it.
  fs::remove(fallback);

  env.Set("TMP", (folder / "missing").c_str());
  // A TMP that names a missing folder gives an empty name, even though TEMP is still usable.
  EXPECT_EQ(make_temp_file_name("x"), "");
}

TEST(TextFile, CompareNoCase) {
  // Two null pointers give -1 and not 0, so they do not count as equal.
  EXPECT_EQ(compare_no_case(nullptr, nullptr), -1);
  EXPECT_EQ(compare_no_case("abc", nullptr), 1);
  EXPECT_EQ(compare_no_case("ABC", "abc"), 0);
  EXPECT_LT(compare_no_case("abc", "abd"), 0);
}

}  // namespace
