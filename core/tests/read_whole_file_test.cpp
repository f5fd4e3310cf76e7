/*
 * Checks that reading a whole file replaces the caller's buffer with exactly the file's bytes, and
 * that paths which are not regular files raise an error carrying the path. Each test works in a
 * randomly named folder that is removed afterwards.
 */
#include "core/file_open_error.h"
#include "core/text_file.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace read_whole_file_test {

class ReadWholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-whole-%%%%-%%%%");
    boost::filesystem::create_directories(folder);
  }
  void TearDown() override { boost::filesystem::remove_all(folder); }
  boost::filesystem::path folder;
};

TEST_F(ReadWholeFile, ReadsEveryByteAndEmptyFiles) {
  const auto file = folder / "data.bin";
  // The explicit length is needed because the content starts with a zero byte. The literal is
  // split because "abc" are hex digits and would otherwise be read as part of \x7F.
  const std::string content("\x00\x01\xFF\x7F" "abc", 7);
  std::ofstream(file.string(), std::ios::binary) << content;
  // Longer than the file on purpose: ten old bytes must shrink to seven, with nothing left at the
  // end.
  std::vector<std::uint8_t> bytes{9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(Vyk::read_whole_file(file, bytes), 7u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);

  const auto empty = folder / "empty.bin";
  // Opening the stream is what creates the file; nothing is written to it.
  std::ofstream(empty.string(), std::ios::binary).flush();
  EXPECT_EQ(Vyk::read_whole_file(empty, bytes), 0u);
  EXPECT_TRUE(bytes.empty());
}

TEST_F(ReadWholeFile, MissingFoldersAndFifosAreNotOpened) {
  const auto fifo = folder / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO without a writer would block for ever; it is refused before that.
  for (const auto& path : {folder / "missing.bin", folder, fifo}) {
    std::vector<std::uint8_t> bytes;
    // An exception of another type is not caught here and fails the test too.
    try {
      Vyk::read_whole_file(path, bytes);
      FAIL() << path << " was read";
    } catch (const Vyk::file_open_error& error) {
      EXPECT_EQ(error.path, path);
    }
  }
}

}  // namespace read_whole_file_test
